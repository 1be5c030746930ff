// Sound files as the tools modders use write them (sox, oggenc): every sample format, channel count
// and rate the library reads decodes to the samples sox itself reads from the file, files of more
// than two channels are heard on both sides by the formats' own channel orders, and the lengths
// that streaming writers leave in a file are taken as those tools take them.
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AudioFixture.h"
#include "platform/audio/Decoder.h"
#include "support/ChildProcess.h"

namespace pa = platform::audio;
using audiotest::AudioTest;
using audiotest::MakeOgg;
using audiotest::MakeWav;
using audiotest::Rms;

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ToolFiles : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    if (testsupport::FindProgram("sox").empty()) GTEST_SKIP() << "sox is not installed (scripts/install-deps.sh adds it)";
  }
  // Runs a tool to its end; false (with its output in the failure) when it did not exit with 0.
  static bool Run(std::vector<std::string> args, const std::string& out = {}) {
    int status = 0;
    const std::string said = testsupport::Capture({.args = args, .out = out}, testsupport::en_Capture::Err, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0] << ": " << said;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Every frame the library's decoder reads from a file, channels as the file keeps them.
  static std::vector<float> DecodeAll(const std::vector<uint8_t>& bytes, uint32_t* channels, std::string* problem) {
    std::unique_ptr<pa::Decoder> decoder = pa::OpenDecoder(pa::ByteSource::FromMemory(bytes.data(), bytes.size()), *problem);
    std::vector<float> all;
    if (!decoder) return all;
    *channels = decoder->Channels();
    std::vector<float> block(size_t{4096} * decoder->Channels());
    for (long got; (got = decoder->Read(block.data(), 4096)) > 0;)
      all.insert(all.end(), block.begin(), block.begin() + got * decoder->Channels());
    return all;
  }
  // What sox reads from a file, as interleaved 32-bit floats.
  std::vector<float> SoxSamples(const std::string& path) {
    const std::string raw = path + ".f32";
    std::vector<float> samples;
    if (!Run({"sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", raw})) return samples;
    const std::vector<uint8_t> bytes = ReadBytes(raw);
    samples.resize(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
  }
  // Each channel of a sox file a tone of its own, so that a channel read in the wrong place shows.
  static std::vector<std::string> Tones(int channels) {
    std::vector<std::string> args{"synth", "0.05"};
    for (int c = 0; c < channels; ++c) args.insert(args.end(), {"sine", std::to_string(220 + 110 * c)});
    return args;
  }
};

// ---- sample formats

TEST_F(ToolFiles, EveryWavSampleFormatSoxWritesReadsAsSoxReadsIt) {
  struct Format {
    const char* encoding;
    int bits;
  };
  const Format formats[] = {{"unsigned-integer", 8}, {"signed-integer", 16}, {"signed-integer", 24},
                            {"signed-integer", 32}, {"floating-point", 32}, {"floating-point", 64}};
  const int channelCounts[] = {1, 2, 3, 6, 8};
  const int rates[] = {8000, 22050, 44100, 48000, 96000};
  int n = 0;
  for (const Format& f : formats)
    for (const int channels : channelCounts) {
      const int rate = rates[n++ % 5];
      const std::string name = std::to_string(f.bits) + f.encoding + "_" + std::to_string(channels) + "ch_" +
                               std::to_string(rate);
      const std::string path = m_folder + "/" + name + ".wav";
      std::vector<std::string> args{"sox", "-V1", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels),
                                    "-b", std::to_string(f.bits), "-e", f.encoding, path};
      for (const std::string& a : Tones(channels)) args.push_back(a);
      args.insert(args.end(), {"vol", "0.7"});
      ASSERT_TRUE(Run(args)) << name;
      const std::vector<float> expected = SoxSamples(path);
      uint32_t gotChannels = 0;
      std::string problem;
      const std::vector<float> got = DecodeAll(ReadBytes(path), &gotChannels, &problem);
      ASSERT_EQ(gotChannels, static_cast<uint32_t>(channels)) << name << ": " << problem;
      ASSERT_EQ(got.size(), expected.size()) << name;
      ASSERT_GT(expected.size(), 0u) << name;
      double worst = 0;
      for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(double{got[i]} - expected[i]));
      EXPECT_LT(worst, 1e-6) << name;
    }
}

TEST_F(ToolFiles, EveryOggChannelCountSoxWritesReadsAsSoxReadsIt) {
  for (int channels = 1; channels <= 8; ++channels) {
    const int rate = channels % 2 ? 22050 : 44100;
    const std::string path = m_folder + "/tones" + std::to_string(channels) + ".ogg";
    std::vector<std::string> args{"sox", "-V1", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), path};
    for (const std::string& a : Tones(channels)) args.push_back(a);
    args.insert(args.end(), {"vol", "0.5"});
    ASSERT_TRUE(Run(args));
    const std::vector<float> expected = SoxSamples(path);
    uint32_t gotChannels = 0;
    std::string problem;
    const std::vector<float> got = DecodeAll(ReadBytes(path), &gotChannels, &problem);
    ASSERT_EQ(gotChannels, static_cast<uint32_t>(channels)) << problem;
    ASSERT_EQ(got.size(), expected.size()) << channels << " channels";
    // sox reads Vorbis as 16-bit integers.
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(double{got[i]} - expected[i]));
    EXPECT_LT(worst, 2.0 / 32768) << channels << " channels";
  }
}

// ---- lengths streaming writers leave

TEST_F(ToolFiles, AWavWrittenToAPipeIsReadToItsEndAndACutOneIsStillRefused) {
  // sox writing to a pipe cannot go back to fill in the lengths.
  const std::string piped = m_folder + "/piped.wav";
  ASSERT_TRUE(Run({"sox", "-V1", "-n", "-r", "22050", "-c", "2", "-b", "16", "-t", "wav", "-", "synth", "0.5", "sine", "300"},
                  piped));
  uint32_t channels = 0;
  std::string problem;
  EXPECT_EQ(DecodeAll(ReadBytes(piped), &channels, &problem).size(), 22050u / 2 * 2) << problem;

  // The length 0xFFFFFFFF other writers leave there.
  std::vector<uint8_t> wav = MakeWav(22050, 1, 16, audiotest::Sine(22050, 1, 0.25, 400.0, 0.5));
  const auto setData = [](std::vector<uint8_t> bytes, uint32_t size) {
    std::memcpy(bytes.data() + 4, "\xff\xff\xff\xff", 4);
    std::memcpy(bytes.data() + 40, &size, 4);
    return bytes;
  };
  EXPECT_EQ(DecodeAll(setData(wav, 0xFFFFFFFFu), &channels, &problem).size(), wav.size() / 2 - 22) << problem;

  // A file cut short of the length it states is damaged, not streamed, whatever that length is
  // but the two pipes' own.
  for (const uint32_t length : {static_cast<uint32_t>(wav.size() - 44 + 1000), 0x7FFFEFFFu, 0x7FFFF001u, 0x7FFFFFFFu,
                                0x80000000u, 0xFFFFFFFEu}) {
    problem.clear();
    EXPECT_TRUE(DecodeAll(setData(wav, length), &channels, &problem).empty()) << length;
    EXPECT_NE(problem.find("runs past the end"), std::string::npos) << problem;
  }
}

// An Ogg's last page says where the sound ends; the decoder's last packet may hold more samples.
TEST_F(ToolFiles, AnOggEndsWhereItsLastPageSays) {
  // A long sound, and one short enough for a single page of audio.
  for (const double seconds : {1.0, 1600.0 / 44100}) {
    const std::vector<uint8_t> ogg = MakeOgg(44100, 1, audiotest::Sine(44100, 1, seconds, 441.0, 0.5));
    // The last page's granule position less some frames (more than its last packet holds, too).
    const int64_t granule = audiotest::LastGranule(ogg);
    for (const int64_t less : {108, 500, 1500})
    for (const bool endOfStream : {true, false}) {
      const int64_t cut = granule - less;
      const std::vector<uint8_t> bytes = audiotest::WithLastGranule(ogg, cut, endOfStream);
      uint32_t channels = 0;
      std::string problem;
      EXPECT_EQ(DecodeAll(bytes, &channels, &problem).size(), static_cast<size_t>(cut))
          << granule << " frames made " << cut << ", " << (endOfStream ? "with" : "without")
          << " the end-of-stream flag " << problem;
    }
  }
}

// ---- more than two channels

// Empty when a stereo mix is heard on side ('L' the left only, 'R' the right only, 'B' both
// alike), else the two levels.
std::string Misheard(const std::vector<int16_t>& out, char side) {
  const double left = Rms(out, 0, 2000, 20000), right = Rms(out, 1, 2000, 20000);
  const bool heard = side == 'L'   ? left > 0.02 && right < 0.001
                     : side == 'R' ? right > 0.02 && left < 0.001
                                   : left > 0.02 && std::fabs(left - right) < 0.002;
  return heard ? "" : "left " + std::to_string(left) + ", right " + std::to_string(right);
}

// Where each channel of a file should be heard: 'L' on the left only, 'R' on the right only, 'B'
// on both alike; one letter a channel, in the file's own order.
struct Layout {
  const char* format;  // "ogg" or "wav"
  const char* sides;
};

class Surround : public ToolFiles, public ::testing::WithParamInterface<Layout> {
 protected:
  // A file of the layout's channel count with a tone on channel k alone; a low one, which the Vorbis
  // encoder keeps on a low-frequency channel too.
  std::vector<uint8_t> ToneOn(size_t k) {
    const int channels = static_cast<int>(std::strlen(GetParam().sides));
    // One second at 22,050 Hz: libvorbisenc's own set-up for six channels at 44.1 kHz leaks.
    std::vector<float> frames(size_t{22050} * channels);
    for (size_t i = 0; i < 22050; ++i) frames[i * channels + k] = static_cast<float>(0.5 * std::sin(2 * M_PI * 80.0 * i / 22050));
    if (std::strcmp(GetParam().format, "ogg") == 0) return MakeOgg(22050, channels, frames);
    // The WAV in sox's extensible form: its mask names the first speakers in order.
    const std::string raw = m_folder + "/tone.f32", wav = m_folder + "/tone.wav";
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(frames.data()), std::streamsize(frames.size() * 4));
    Run({"sox", "-V1", "-t", "raw", "-r", "22050", "-c", std::to_string(channels), "-e", "floating-point", "-b", "32",
         raw, "-b", "16", wav});
    return ReadBytes(wav);
  }
  // The sound's side as the sample road and the stream road each play it.
  void ExpectHeard(const std::vector<uint8_t>& bytes, char side, const std::string& what) {
    const pa::SampleId sample = LoadBytes(bytes);
    ASSERT_NE(sample, pa::SampleId::None) << what;
    m_lib.Play(pa::kAnyVoice, sample, false);
    EXPECT_EQ(Misheard(Pull(22050), side), "") << what << ", played as a sample";
    m_lib.FreeSample(sample);

    const std::string path = WriteFile("stream.bin", bytes);
    const pa::StreamId stream = m_lib.OpenStreamFrom(audiotest::OpenSound(path), pa::mode::NonBlocking | pa::mode::TwoD);
    m_lib.Update();
    ASSERT_EQ(m_lib.StreamOpenState(stream), pa::openstate::Ready) << what;
    m_lib.PlayStream(pa::kAnyVoice, stream);
    std::vector<int16_t> out;
    while (out.size() < 2 * 22050) {
      m_lib.Update();
      const auto part = Pull(2205);
      out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_EQ(Misheard(out, side), "") << what << ", played as a stream";
    m_lib.CloseStream(stream);
  }
};

TEST_P(Surround, EveryChannelIsHeardOnItsOwnSide) {
  const std::string sides = GetParam().sides;
  for (size_t k = 0; k < sides.size(); ++k)
    ExpectHeard(ToneOn(k), sides[k], std::string(GetParam().format) + " " + sides + ", channel " + std::to_string(k));
  EXPECT_TRUE(Errors().empty());
}

// Vorbis keeps front left, centre, front right, then the rear or side pairs, back centre and the
// low-frequency channel last; WAV keeps front left, front right, centre, low frequency, back left,
// back right, front left and right of centre, back centre, side left and right.
INSTANTIATE_TEST_SUITE_P(Layouts, Surround,
                         ::testing::Values(Layout{"ogg", "LBR"}, Layout{"ogg", "LRLR"}, Layout{"ogg", "LBRLR"},
                                           Layout{"ogg", "LBRLRB"}, Layout{"ogg", "LBRLRBB"},
                                           Layout{"ogg", "LBRLRLRB"}, Layout{"wav", "LRB"},
                                           Layout{"wav", "LRBBLR"}, Layout{"wav", "LRBBLRLR"}));

// oggenc takes a WAV in WAV's order and writes Vorbis's: a surround WAV made Ogg by the modder's
// encoder is heard on the same sides as the WAV.
TEST_F(ToolFiles, AWavMadeOggByOggencIsHeardOnTheSameSides) {
  if (testsupport::FindProgram("oggenc").empty()) GTEST_SKIP() << "oggenc is not installed (scripts/install-deps.sh adds it)";
  const char* sides = "LRBBLR";  // 5.1 in WAV's order
  for (int k = 0; k < 6; ++k) {
    const std::string mono = m_folder + "/mono.wav", six = m_folder + "/six.wav", ogg = m_folder + "/six.ogg";
    ASSERT_TRUE(Run({"sox", "-V1", "-n", "-r", "44100", "-c", "1", "-b", "16", mono, "synth", "0.5", "sine", "80", "vol", "0.5"}));
    std::vector<std::string> remix{"sox", "-V1", mono, "-c", "6", six, "remix"};
    for (int c = 0; c < 6; ++c) remix.push_back(c == k ? "1" : "0");
    ASSERT_TRUE(Run(remix));
    ASSERT_TRUE(Run({"oggenc", "-Q", "-o", ogg, six}));
    const pa::SampleId sample = LoadBytes(ReadBytes(ogg));
    ASSERT_NE(sample, pa::SampleId::None);
    m_lib.Play(pa::kAnyVoice, sample, false);
    EXPECT_EQ(Misheard(Pull(22050), sides[k]), "") << "WAV channel " << k;
    m_lib.FreeSample(sample);
  }
}

}  // namespace
