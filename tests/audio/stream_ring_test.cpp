// The stream threads against the device that drains their rings, in the device's own time: the
// test plays the device's callback on a clock that stands still while a stream thread waits for a
// processor. A busy machine then stretches the run but never empties a ring; a thread that sleeps
// past its ring's end, or a ring too shallow for how seldom its thread wakes, runs dry in any case.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AudioFixture.h"
#include "platform/os/ThreadSchedule.h"
#include "support/TimeScale.h"

namespace pa = platform::audio;

namespace {

// The library's stream threads (they name themselves), by thread id.
std::vector<pid_t> StreamThreadIds() {
  std::vector<pid_t> ids;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return ids;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "sound-stream") ids.push_back(pid_t(std::atoi(e->d_name)));
  }
  closedir(tasks);
  return ids;
}

// The device's clock as the stream threads meet it: the wall clock, less every stretch in which
// one of them waited for a processor. A stretch that ends with a thread runnable counts nothing
// (the kernel counts its wait only once it runs); a later one loses the wait it shows then.
class cl_DeviceClock {
 public:
  explicit cl_DeviceClock(std::vector<pid_t> threads) : m_threads(std::move(threads)), m_queued(m_threads.size()) {
    Advance();
  }

  // Seconds of device time since the last call.
  double Advance() {
    const auto now = std::chrono::steady_clock::now();
    const double wall = std::chrono::duration<double>(now - m_last).count();
    m_last = now;
    bool runnable = false;
    uint64_t waited = 0;
    for (size_t i = 0; i < m_threads.size(); ++i) {
      platform::os::st_ThreadSchedule schedule;
      if (!platform::os::ReadThreadSchedule(getpid(), m_threads[i], &schedule)) continue;
      runnable = runnable || schedule.runnable;
      waited = std::max(waited, schedule.queuedNs - std::min(schedule.queuedNs, m_queued[i]));
      m_queued[i] = schedule.queuedNs;
    }
    if (runnable) return 0.0;
    return std::max(0.0, wall - static_cast<double>(waited) * 1e-9);
  }

 private:
  std::vector<pid_t> m_threads;
  std::vector<uint64_t> m_queued;
  std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

constexpr uint32_t kDeviceChunk = 1024;  // frames per callback, as the device is opened
constexpr double kPlaySeconds = 12.0;    // three lengths of the game's ring

class StreamRings : public audiotest::AudioTest {};

// The game's ring (4 s, a tune at 22 kHz mono converted as it is decoded) and the library's
// default (0.5 s, at the mix rate), both looping on tunes shorter than the run: every callback
// finds its frames, so each voice has played exactly what was mixed and no dry spell is told.
TEST_F(StreamRings, TheStreamThreadsKeepEveryRingFullEnoughForTheDeviceInItsOwnTime) {
  m_lib.Close();
  ASSERT_TRUE(m_lib.SetOutput(pa::Output::Callback));
  ASSERT_TRUE(m_lib.Init(pa::kMixRate, 32, 0));
  struct st_Tune {
    const char* name;
    int rate, channels, bufferMs;
  };
  const st_Tune tunes[] = {{"office.ogg", 22050, 1, 4000}, {"quay.ogg", 44100, 2, 500}};
  std::vector<pa::StreamId> streams;
  for (const st_Tune& tune : tunes) {
    const std::string path = WriteFile(
        tune.name,
        audiotest::MakeOgg(tune.rate, tune.channels, audiotest::Sine(tune.rate, tune.channels, 2.5, 300.0, 0.3)));
    ASSERT_TRUE(m_lib.SetStreamBufferMs(tune.bufferMs));
    streams.push_back(m_lib.OpenStreamFrom(audiotest::OpenSound(path), pa::mode::NonBlocking | pa::mode::Loop));
  }
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        for (pa::StreamId stream : streams)
          if (m_lib.StreamOpenState(stream) == pa::openstate::Opening) return false;
        return true;
      },
      30000));
  std::vector<int> voices;
  for (pa::StreamId stream : streams) {
    ASSERT_EQ(m_lib.StreamOpenState(stream), pa::openstate::Ready);
    voices.push_back(m_lib.PlayStream(pa::kAnyVoice, stream));
    ASSERT_GE(voices.back(), 0);
  }
  const std::vector<pid_t> threads = StreamThreadIds();
  ASSERT_EQ(threads.size(), std::size(tunes));

  cl_DeviceClock clock(threads);
  std::vector<int16_t> out(size_t{kDeviceChunk} * 2);
  const uint64_t total = static_cast<uint64_t>(kPlaySeconds * pa::kMixRate);
  uint64_t mixed = 0, updated = 0;
  double due = 0.0;
  while (mixed < total) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    due += clock.Advance() * pa::kMixRate;
    for (; due >= kDeviceChunk && mixed < total; due -= kDeviceChunk) {
      m_lib.Mix(out.data(), kDeviceChunk);
      mixed += kDeviceChunk;
    }
    if (mixed >= updated + pa::kMixRate / 10) {  // the update thread's step, ten times a second
      m_lib.Update();
      updated = mixed;
    }
  }
  m_lib.Update();
  for (int voice : voices) EXPECT_EQ(m_lib.CurrentPosition(voice), mixed);
  EXPECT_EQ(m_lib.Underruns(), 0u);
  for (const std::string& line : audiotest::LoggedLines()) ADD_FAILURE() << line;
}

}  // namespace
