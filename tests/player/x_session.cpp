// Xvfb, xdotool and setxkbmap around the program.
#include "x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "support/ProgramRun.h"

namespace playertest {
namespace {

// The program of the session started last and not yet stopped, whose time and frames Frames counts.
pid_t s_running = -1;
const gpu::st_FrameProbe* s_runningProbe = nullptr;

// A grab reads the whole screen: one each kGrabStepMs of the program's own time, so a busy machine
// that slows the program does not multiply them.
constexpr long kGrabStepMs = 50;

// The frames the program counted in probe; 0 without one.
uint64_t ShownFramesIn(const gpu::st_FrameProbe* probe) {
  return probe ? std::atomic_ref<uint64_t>(const_cast<uint64_t&>(probe->presented)).load(std::memory_order_acquire) : 0;
}

// The processor time of pid's main thread (the frame loop's) in milliseconds; -1 once it has ended.
long MainThreadMs(pid_t pid) {
  if (pid <= 0) return -1;
  const std::string id = std::to_string(pid);
  const std::string stat = testprogram::ReadFile("/proc/" + id + "/task/" + id + "/stat");
  const size_t name = stat.rfind(')');  // the name may hold spaces and parentheses
  if (name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name + 1));
  std::string state, skipped;
  fields >> state;  // field 3
  if (state == "Z" || state == "X") return -1;
  for (int field = 4; field <= 13; ++field) fields >> skipped;
  long user = 0, system = 0;
  if (!(fields >> user >> system)) return -1;  // fields 14 and 15, in clock ticks
  static const long kTicks = sysconf(_SC_CLK_TCK);
  return (user + system) * 1000 / kTicks;
}

// Polls done until it holds (true) or pid has run ms of its own time, ended, or the last guard
// passed (false).
bool UntilInProgramTime(pid_t pid, int ms, const std::function<bool()>& done, int pollMs, testsupport::st_Where where) {
  const long start = MainThreadMs(pid);
  bool held = false;
  testsupport::WaitUntil(
      [&] {
        if ((held = done())) return true;
        const long now = MainThreadMs(pid);
        return now < 0 || now - start >= ms;
      },
      kWaitMs, pollMs, where);
  return held;
}

// Waits while pid runs ms of its own time and, where it has a probe, shows `frames` new frames;
// it sleeps ms when pid is not running.
void WaitForProgramTime(pid_t pid, int ms, const gpu::st_FrameProbe* probe = nullptr, uint64_t frames = 0,
                        testsupport::st_Where where = {}) {
  const long start = MainThreadMs(pid);
  if (start < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  const uint64_t shown = ShownFramesIn(probe);
  testsupport::WaitUntil(
      [&] {
        const long now = MainThreadMs(pid);
        return now < 0 || (now - start >= ms && ShownFramesIn(probe) - shown >= frames);
      },
      kWaitMs, std::min(ms, 10), where);
}

}  // namespace

std::string MissingTools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "setxkbmap"})
    if (testsupport::FindProgram(tool).empty()) missing += std::string(missing.empty() ? "" : ", ") + tool;
  return missing;
}

void Frames(int ms, testsupport::st_Where where) { WaitForProgramTime(s_running, ms, s_runningProbe, 2, where); }

bool cl_XSession::StartEditor(const std::string& userDir, const std::string& log, int width, int height,
                              int startMs) {
  testprogram::WriteUserConfig(
      userDir, {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""},
                {"<DevTools ShowIntroMovies=\"0\"/>", "<DevTools ShowIntroMovies=\"0\" QuickLaunch=\"editor\"/>"}});
  return Start(userDir, log, width, height, "us") && testprogram::WaitForLog(log, "GameFrame: state Editor", startMs);
}

cl_XSession::~cl_XSession() {
  if (m_pid > 0 || m_probe) Stop();
}

bool cl_XSession::Start(const std::string& userDir, const std::string& log, int width, int height,
                        const std::string& layout, const std::vector<std::string>& env) {
  // The layout is set on the server before the program starts, as a player's desktop has it.
  if (!m_server.Start(width, height, 20000) || !X({"setxkbmap", layout})) return false;
  std::vector<std::string> environment = testprogram::WindowEnvironment(m_server);
  // The frame probe beside the log: made here, counted in by the program.
  const std::string probe = log + ".frames";
  const int fd = open(probe.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0 && ftruncate(fd, sizeof(gpu::st_FrameProbe)) == 0) {
    void* mapped = mmap(nullptr, sizeof(gpu::st_FrameProbe), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) m_probe = static_cast<gpu::st_FrameProbe*>(mapped);
  }
  if (fd >= 0) close(fd);
  if (!m_probe) return false;
  environment.push_back(std::string(gpu::kFrameProbeVariable) + "=" + probe);
  environment.insert(environment.end(), env.begin(), env.end());
  m_pid = testprogram::StartProgram(environment, userDir, log);
  if (m_pid > 0) s_running = m_pid, s_runningProbe = m_probe;
  return m_pid > 0;
}

int cl_XSession::Stop() {
  int status = -1;
  Resume();  // a held program would not hear the request to end
  if (m_pid > 0) testprogram::StopProgram(m_pid, &status);
  if (s_running == m_pid) s_running = -1, s_runningProbe = nullptr;
  m_pid = -1;
  if (m_probe) munmap(m_probe, sizeof(gpu::st_FrameProbe));
  m_probe = nullptr;
  m_server.Stop();
  return status;
}

bool cl_XSession::X(const std::vector<std::string>& args) const {
  const int status =
      testsupport::Run({.args = args, .env = m_server.ClientEnvironment(), .out = "/dev/null", .err = "/dev/null"});
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void cl_XSession::MoveTo(int x, int y) { X({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}); }
void cl_XSession::Press() { X({"xdotool", "mousedown", "1"}); }
void cl_XSession::Release() { X({"xdotool", "mouseup", "1"}); }

void cl_XSession::Click(int x, int y) {
  MoveTo(x, y);
  WaitForProgramTime(m_pid, 100);  // the hover first, as a hand would
  X({"xdotool", "click", "1"});
}

void cl_XSession::ClickTwice(int delayMs) {
  X({"xdotool", "click", "--repeat", "2", "--delay", std::to_string(delayMs), "1"});
}

void cl_XSession::RightClick(int x, int y) {
  MoveTo(x, y);
  WaitForProgramTime(m_pid, 100);
  X({"xdotool", "click", "3"});
}

void cl_XSession::Key(const std::string& name) { X({"xdotool", "key", name}); }
void cl_XSession::KeyDown(const std::string& name) { X({"xdotool", "keydown", name}); }
void cl_XSession::KeyUp(const std::string& name) { X({"xdotool", "keyup", name}); }
void cl_XSession::Type(const std::string& text) { X({"xdotool", "type", "--delay", "60", text}); }

st_Screen cl_XSession::Grab() const { return ReadScreen(m_server.Display()); }

st_Screen cl_XSession::GrabUntil(const std::function<bool(const st_Screen&)>& shows, int programMs,
                                 testsupport::st_Where where) const {
  return GrabShownUntil([&](const st_Screen& screen, uint64_t) { return shows(screen); }, programMs, where);
}

st_Screen cl_XSession::GrabShownUntil(const std::function<bool(const st_Screen&, uint64_t)>& shows, int programMs,
                                      testsupport::st_Where where) const {
  st_Screen screen;
  long grabbedAt = -1;
  UntilInProgramTime(
      m_pid, programMs,
      [&] {
        const long now = ProgramMs();
        if (grabbedAt >= 0 && now >= 0 && now - grabbedAt < kGrabStepMs) return false;
        grabbedAt = now;
        const uint64_t shown = ShownFrames();  // before the grab, which shows at least these
        screen = Grab();
        return shows(screen, shown);
      },
      20, where);
  return screen;
}

bool cl_XSession::LogShows(const std::string& log, const std::string& text, int programMs,
                           testsupport::st_Where where) const {
  return LogShowsTimes(log, text, 1, programMs, where);
}

bool cl_XSession::LogShowsTimes(const std::string& log, const std::string& text, int times, int programMs,
                                testsupport::st_Where where) const {
  auto count = [&] {
    const std::string all = testprogram::ReadFile(log);
    int seen = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++seen;
    return seen;
  };
  return UntilInProgramTime(m_pid, programMs, [&] { return count() >= times; }, 20, where);
}

bool cl_XSession::DragTopicUntil(std::pair<int, int> topic, std::pair<int, int> partner, const std::string& log,
                                 const std::string& line) {
  const auto [tx, ty] = topic;
  const auto [px, py] = partner;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Frames(1000);
    MoveTo(tx, ty);
    Frames(300);
    Press();
    Frames(100);
    for (int step = 1; step <= 8; ++step) {
      MoveTo(tx + (px - tx) * step / 8, ty + (py - ty) * step / 8);
      Frames(60);
    }
    Frames(200);
    Release();
    if (LogShows(log, line, 3000)) return true;
  }
  return false;
}

st_Screen cl_XSession::Settled(const std::function<bool(const st_Screen&, const st_Screen&)>& still, int forMs,
                               testsupport::st_Where where) const {
  uint64_t shownSince = ShownFrames();
  st_Screen last = Grab();
  long stillSince = ProgramMs();
  // A stretch is still while each grab is `still` against the one before; it counts once it has
  // lasted forMs of the program's time and the program showed new frames meanwhile. Two grabs of a
  // window nothing new was shown on agree however long the program works on its next frame.
  return GrabShownUntil(
      [&](const st_Screen& now, uint64_t shown) {
        const long ms = ProgramMs();
        if (!still(last, now)) stillSince = ms, shownSince = shown;
        last = now;
        return ms < 0 || (ms - stillSince >= forMs && shown - shownSince >= kSettledFrames);
      },
      kWaitMs, where);
}

long cl_XSession::ProgramMs() const { return MainThreadMs(m_pid); }

uint64_t cl_XSession::ShownFrames() const { return ShownFramesIn(m_probe); }

void cl_XSession::HoldFrames(int frames, int ms) {
  if (!m_probe) return;
  std::atomic_ref<uint32_t>(m_probe->holdMs).store(static_cast<uint32_t>(ms), std::memory_order_release);
  std::atomic_ref<uint32_t>(m_probe->holdFrames).store(static_cast<uint32_t>(frames), std::memory_order_release);
}

void cl_XSession::Hold() {
  if (m_pid > 0) kill(m_pid, SIGSTOP);
}

void cl_XSession::Resume() {
  if (m_pid > 0) kill(m_pid, SIGCONT);
}

}  // namespace playertest
