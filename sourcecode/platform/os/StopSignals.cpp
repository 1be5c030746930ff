// The stop request of the signals that end the program, and their handlers.
#include "platform/os/StopSignals.h"

#include <csignal>

namespace platform::os {
namespace {

constexpr int kStopSignals[cl_StopSignals::kCount] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM};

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

cl_StopSignals::cl_StopSignals() {
  ClearStopRequest();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait under way (a write into a stalled pipe) ends with EINTR and asks.
  action.sa_flags = 0;
  for (int i = 0; i < kCount; ++i) {
    if (sigaction(kStopSignals[i], nullptr, &m_previous[i]) != 0) continue;
    // Ignored by whoever started the program (nohup for the hang-up): it means to stay so.
    if (m_previous[i].sa_handler == SIG_IGN && !(m_previous[i].sa_flags & SA_SIGINFO)) continue;
    m_installed[i] = sigaction(kStopSignals[i], &action, nullptr) == 0;
  }
}

cl_StopSignals::~cl_StopSignals() {
  for (int i = 0; i < kCount; ++i)
    if (m_installed[i]) sigaction(kStopSignals[i], &m_previous[i], nullptr);
}

}  // namespace platform::os
