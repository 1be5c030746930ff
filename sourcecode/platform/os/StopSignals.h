// The signals that would end the program by their default action and that it ends by itself
// instead, with its usual lines: SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2 and SIGALRM. The handler
// only notes the signal; the frame loop, and whatever runs long (loading, compiling, generating, a
// write waiting for a reader that stopped reading), asks between its steps and ends. A signal
// ignored when the program started (nohup) stays ignored. SIGQUIT keeps the system's default: an
// end at once with a core dump, the way out of a program that hangs.
#pragma once

namespace platform::os {

// Notes signal as the request to stop; the first one noted is kept. Safe in a signal handler.
void RequestStop(int signal);
// The signal that asked the program to stop, 0 while none did.
int StopRequested();
void ClearStopRequest();
// "SIGTERM" and the like for the signals above; "a signal" for any other.
const char* StopSignalName(int signal);

// Installs RequestStop for the signals above, each unless it is ignored (as it was when the
// program started: nohup), and clears the stop request. The handlers stay for the rest of the
// process: a signal that comes while the game ends, after its frame loop, still leaves it to end
// with its lines and exit code, not by the signal's default action.
void InstallStopSignals();

}  // namespace platform::os
