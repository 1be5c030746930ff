// Chained Oggs (logical streams one after another, as two files put end to end make): each link is
// heard to its end, as it is heard alone, by the decoder over memory and over a file, after a
// rewind, as a sample and as a stream; a link that holds less than its last page claims is named.
#include <algorithm>
#include <cstdio>

#include "AudioFixture.h"
#include "platform/audio/Decoder.h"

namespace pa = platform::audio;
using audiotest::AudioTest;
using audiotest::MakeOgg;
using audiotest::Sine;

namespace {

// Every frame a decoder reads, and what it says once read to its end.
struct Decoded {
  std::vector<float> frames;
  uint64_t length = 0;  // Frames() at the end
  std::string warning;
};

Decoded ReadAll(pa::Decoder& decoder) {
  Decoded d;
  std::vector<float> block(4096);
  for (long got; (got = decoder.Read(block.data(), 4096)) > 0;) d.frames.insert(d.frames.end(), block.begin(), block.begin() + got);
  d.length = decoder.Frames();
  d.warning = decoder.Warning();
  return d;
}

Decoded DecodeMono(const std::vector<uint8_t>& bytes) {
  std::string problem;
  std::unique_ptr<pa::Decoder> decoder = pa::OpenDecoder(pa::ByteSource::FromMemory(bytes.data(), bytes.size()), problem);
  EXPECT_TRUE(decoder) << problem;
  return decoder ? ReadAll(*decoder) : Decoded{};
}

// A link of a tone of its own, numbered after it. One whose last page claims more (or less) is
// noisy: its sound on several pages, as a single page's granule position also gives its start.
std::vector<uint8_t> Link(int frames, int serial, int64_t claimMore = 0) {
  const double seconds = (frames + 0.5) / 44100;
  if (claimMore == 0) return MakeOgg(44100, 1, Sine(44100, 1, seconds, 220.0 * serial, 0.4), serial);
  const std::vector<uint8_t> ogg = MakeOgg(44100, 1, audiotest::NoisySine(44100, 1, seconds, 220.0 * serial, 0.4, 5), serial);
  return audiotest::WithLastGranule(ogg, audiotest::LastGranule(ogg) + claimMore);
}

struct ChainCase {
  const char* name;
  std::vector<std::vector<uint8_t>> links;
};

class ChainedOgg : public AudioTest {};

TEST_F(ChainedOgg, EveryLinkIsHeardToItsEndOnEveryRoad) {
  // A short link's sound is all on one page, the first link's of which libvorbisfile passes over.
  const ChainCase cases[] = {
      {"short then long", {Link(30870, 1), Link(57330, 2)}},
      {"long then short", {Link(200000, 1), Link(30870, 2)}},
      {"three short", {Link(1000, 1), Link(30870, 2), Link(5000, 3)}},
      {"the first claiming more", {Link(30870, 1, 3000), Link(57330, 2)}},
      {"the first claiming less", {Link(30870, 1, -1500), Link(57330, 2)}},
      {"the last claiming more", {Link(30870, 1), Link(57330, 2, 3000), Link(5000, 3, 3000)}},
  };
  std::vector<uint8_t> shortFirst;  // the first case's chain
  for (const ChainCase& c : cases) {
    std::vector<uint8_t> chain;
    std::vector<float> expected;
    std::string warning;  // the first a link says alone, with its place in the chain
    for (size_t k = 0; k < c.links.size(); ++k) {
      chain.insert(chain.end(), c.links[k].begin(), c.links[k].end());
      const Decoded alone = DecodeMono(c.links[k]);
      expected.insert(expected.end(), alone.frames.begin(), alone.frames.end());
      if (warning.empty() && !alone.warning.empty())
        warning = "link " + std::to_string(k + 1) + " of " + std::to_string(c.links.size()) + ": " + alone.warning;
    }
    std::string problem;
    std::FILE* file = std::fopen(WriteFile("chain.ogg", chain).c_str(), "rb");
    ASSERT_TRUE(file);
    std::unique_ptr<pa::Decoder> fromFile = pa::OpenDecoder(pa::ByteSource::FromFile(file), problem);
    ASSERT_TRUE(fromFile) << c.name << ": " << problem;
    for (const Decoded& d : {DecodeMono(chain), ReadAll(*fromFile), (fromFile->Rewind(), ReadAll(*fromFile))}) {
      EXPECT_EQ(d.frames.size(), expected.size()) << c.name;
      EXPECT_TRUE(d.frames == expected) << c.name;
      EXPECT_EQ(d.length, expected.size()) << c.name;
      EXPECT_EQ(d.warning, warning) << c.name;
    }
    if (shortFirst.empty()) shortFirst = chain;
  }

  // A short link first, as a sample and as a stream (the mix runs at the file's rate).
  const pa::SampleId sample = LoadBytes(shortFirst);
  ASSERT_NE(sample, pa::SampleId::None);
  EXPECT_EQ(m_lib.SampleLength(sample), 88200u);

  // A 100 ms buffer, which each update refills with what the 100 ms of mix between them took.
  ASSERT_TRUE(m_lib.SetStreamBufferMs(100));
  const pa::StreamId stream = m_lib.OpenStream(WriteFile("stream.ogg", shortFirst).c_str(), pa::mode::NonBlocking | pa::mode::TwoD);
  m_lib.Update();
  ASSERT_EQ(m_lib.StreamOpenState(stream), pa::openstate::Ready);
  ASSERT_GE(m_lib.PlayStream(pa::kAnyVoice, stream), 0);
  std::vector<int16_t> out;
  while (out.size() < 2 * 3 * 44100) {
    m_lib.Update();
    const std::vector<int16_t> part = Pull(4410);
    out.insert(out.end(), part.begin(), part.end());
  }
  // The frames from the first heard to the last (each link's tone begins at 0).
  size_t first = out.size(), last = 0;
  for (size_t i = 0; i < out.size() / 2; ++i)
    if (out[i * 2] != 0) first = std::min(first, i), last = i;
  EXPECT_NEAR(static_cast<double>(last - first + 1), 88200.0, 64.0);
  EXPECT_EQ(m_lib.Underruns(), 0u);
  EXPECT_EQ(m_lib.StreamLengthMs(stream), 2000u);
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
