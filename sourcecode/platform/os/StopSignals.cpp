// The stop request of the signals that end the program, and their handlers.
#include "platform/os/StopSignals.h"

#include <signal.h>

#include <csignal>

namespace platform::os {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM};

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal) { RequestStop(signal); }

}  // namespace

void RequestStop(int signal) {
  if (g_stopSignal == 0) g_stopSignal = signal;
}

int StopRequested() { return g_stopSignal; }

void ClearStopRequest() { g_stopSignal = 0; }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    case SIGALRM: return "SIGALRM";
    default: return "a signal";
  }
}

void InstallStopSignals() {
  ClearStopRequest();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait under way (a write into a stalled pipe) ends with EINTR and asks.
  action.sa_flags = 0;
  for (const int signal : kStopSignals) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0) continue;
    // Ignored by whoever started the program (nohup for the hang-up): it means to stay so.
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace platform::os
