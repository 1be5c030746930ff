/*
 * Shared set-up for the sound library tests. SetUp sends library log lines into a process-wide
 * list, makes a scratch folder and starts the library in pull output at 44100 Hz; TearDown closes
 * it, detaches the sink and deletes the folder. Helpers write byte images to files, load samples
 * from memory and pull mixed interleaved 16-bit stereo. Free functions measure one channel of such
 * a buffer over a frame range.
 */
#include "AudioFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/audio/Log.h"
#include "support/ScratchFolder.h"

namespace audiotest {
namespace {

void Capture(const char* text) { LoggedLines().emplace_back(text); }

}  // namespace

// A function-local static, so it exists before first use. It is shared by every test and cleared
// in SetUp.
std::vector<std::string>& LoggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Frame i of channel c is at i*2+c. Samples are scaled by 32768, so a constant 16384 gives 0.5. An
// empty range gives 0 instead of dividing by zero.
double Rms(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) {
    const double v = stereo[i * 2 + channel] / 32768.0;
    sum += v * v;
  }
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Counts sign changes between neighbouring frames, with zero counted as non-negative. A 1 s sine
// at f Hz gives about 2f.
int ZeroCrossings(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to) {
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    const int a = stereo[(i - 1) * 2 + channel], b = stereo[i * 2 + channel];
    if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) ++crossings;
  }
  return crossings;
}

int Peak(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to) {
  int peak = 0;
  // Widening to int before abs lets -32768 give 32768.
  for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(stereo[i * 2 + channel])));
  return peak;
}

void AudioTest::SetUp() {
  LoggedLines().clear();
  platform::audio::SetLogSink(Capture);
  m_folder = testsupport::MakeScratchFolder("quillane_audio").string();
  // The output mode is chosen before Init; Pull then has the tests fetch mixed frames through Mix.
  ASSERT_TRUE(m_lib.SetOutput(platform::audio::Output::Pull));
  ASSERT_TRUE(m_lib.Init(44100, 32, 0));
}

void AudioTest::TearDown() {
  m_lib.Close();
  platform::audio::SetLogSink(nullptr);
  // The error_code overload keeps a failed removal from throwing during teardown.
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

std::string AudioTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = m_folder + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

platform::audio::SampleId AudioTest::LoadBytes(const std::vector<uint8_t>& bytes, uint32_t mode) {
  return m_lib.LoadSampleFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), mode, "test bytes");
}

std::vector<int16_t> AudioTest::Pull(size_t frames) {
  // Two int16 values per frame, one for each stereo channel.
  std::vector<int16_t> out(frames * 2);
  m_lib.Mix(out.data(), static_cast<uint32_t>(frames));
  return out;
}

std::vector<std::string> AudioTest::Errors() const {
  std::vector<std::string> errors;
  for (const std::string& line : LoggedLines())
    if (line.rfind("ERROR:", 0) == 0) errors.push_back(line);
  return errors;
}

}  // namespace audiotest
