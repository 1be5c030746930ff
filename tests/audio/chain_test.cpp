// Chained Oggs (logical streams one after another, as two files put end to end make): each link is
// heard to its end, as it is heard alone, by the decoder over memory and over a file, after a
// rewind, as a sample and as a stream; a link that holds less than its last page claims is named.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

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

// A link of a tone of its own, numbered after it (or after tone). One whose last page claims more
// (or less) is noisy: its sound on several pages, as a single page's granule position also gives
// its start.
std::vector<uint8_t> Link(int frames, int serial, int64_t claimMore = 0, int tone = 0) {
  const double seconds = (frames + 0.5) / 44100;
  if (claimMore == 0) return MakeOgg(44100, 1, Sine(44100, 1, seconds, 220.0 * (tone ? tone : serial), 0.4), serial);
  const std::vector<uint8_t> ogg = MakeOgg(44100, 1, audiotest::NoisySine(44100, 1, seconds, 220.0 * serial, 0.4, 5), serial);
  return audiotest::WithLastGranule(ogg, audiotest::LastGranule(ogg) + claimMore);
}

struct ChainCase {
  const char* name;
  std::vector<std::vector<uint8_t>> links;
};

class ChainedOgg : public AudioTest {
 protected:
  // The frames from the first heard to the last of a file played as a stream, over seconds of mix
  // at the file's rate, in 100 ms updates (each link's tone begins at 0).
  size_t HeardAsStream(const std::vector<uint8_t>& bytes, double seconds) {
    EXPECT_TRUE(m_lib.SetStreamBufferMs(100));
    const pa::StreamId stream = m_lib.OpenStreamFrom(audiotest::OpenSound(WriteFile("stream.ogg", bytes)), pa::mode::NonBlocking | pa::mode::TwoD);
    m_lib.Update();
    EXPECT_EQ(m_lib.StreamOpenState(stream), pa::openstate::Ready);
    EXPECT_GE(m_lib.PlayStream(pa::kAnyVoice, stream), 0);
    std::vector<int16_t> out;
    while (out.size() < 2 * seconds * 44100) {
      m_lib.Update();
      const std::vector<int16_t> part = Pull(4410);
      out.insert(out.end(), part.begin(), part.end());
    }
    size_t first = out.size(), last = 0;
    for (size_t i = 0; i < out.size() / 2; ++i)
      if (out[i * 2] != 0) first = std::min(first, i), last = i;
    EXPECT_EQ(m_lib.Underruns(), 0u);
    return last >= first ? last - first + 1 : 0;
  }
};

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
  EXPECT_NEAR(static_cast<double>(HeardAsStream(shortFirst, 3.0)), 88200.0, 64.0);
  EXPECT_TRUE(Errors().empty());
}

// A link whose serial number comes back (a file put end to end with itself, or around another;
// two files an encoder gave one number) starts where its head does, and is heard to its own last
// page on every road. Two Vorbis streams grouped in one link, one's pages after the other's or
// the two interleaved, play the first with a Warning naming the one left out. A head that begins
// one serial twice cannot be told apart and is refused; pages of a serial after its last page
// are left out with a Warning; every link's setup is checked, whatever its number.
TEST_F(ChainedOgg, ALinkThatBringsBackASerialNumberIsHeardAndGroupedStreamsAreNamed) {
  const std::vector<uint8_t> a = Link(13230, 1), b = Link(8820, 2), otherA = Link(11025, 1, 0, 3);
  const ChainCase chains[] = {
      {"a a", {a, a}}, {"a a b", {a, a, b}}, {"a b b", {a, b, b}}, {"b a b", {b, a, b}}, {"two files of one serial", {a, otherA}},
  };
  std::vector<uint8_t> aab;
  for (const ChainCase& c : chains) {
    std::vector<uint8_t> chain;
    std::vector<float> expected;
    for (const std::vector<uint8_t>& link : c.links) {
      chain.insert(chain.end(), link.begin(), link.end());
      const Decoded alone = DecodeMono(link);
      expected.insert(expected.end(), alone.frames.begin(), alone.frames.end());
    }
    std::string problem;
    std::FILE* file = std::fopen(WriteFile("chain.ogg", chain).c_str(), "rb");
    ASSERT_TRUE(file);
    std::unique_ptr<pa::Decoder> fromFile = pa::OpenDecoder(pa::ByteSource::FromFile(file), problem);
    ASSERT_TRUE(fromFile) << c.name << ": " << problem;
    EXPECT_EQ(fromFile->Frames(), expected.size()) << c.name;
    for (const Decoded& d : {DecodeMono(chain), ReadAll(*fromFile), (fromFile->Rewind(), ReadAll(*fromFile))}) {
      EXPECT_EQ(d.frames.size(), expected.size()) << c.name;
      EXPECT_TRUE(d.frames == expected) << c.name;
      EXPECT_EQ(d.warning, "") << c.name;
    }
    const pa::SampleId sample = LoadBytes(chain);
    ASSERT_NE(sample, pa::SampleId::None) << c.name;
    EXPECT_EQ(m_lib.SampleLength(sample), expected.size()) << c.name;
    if (aab.empty() && c.links.size() == 3) aab = chain;
  }
  EXPECT_NEAR(static_cast<double>(HeardAsStream(aab, 1.2)), 13230.0 * 2 + 8820.0, 64.0);

  // Grouped: both heads first, then one stream's pages after the other's, or the two interleaved.
  const auto pagesA = audiotest::OggPages(a), pagesB = audiotest::OggPages(b);
  std::vector<uint8_t> after, interleaved;
  for (std::vector<uint8_t>* grouped : {&after, &interleaved}) {
    grouped->insert(grouped->end(), pagesA[0].begin(), pagesA[0].end());
    grouped->insert(grouped->end(), pagesB[0].begin(), pagesB[0].end());
  }
  for (size_t i = 1; i < std::max(pagesA.size(), pagesB.size()); ++i)
    for (const auto* pages : {&pagesA, &pagesB})
      if (i < pages->size()) interleaved.insert(interleaved.end(), (*pages)[i].begin(), (*pages)[i].end());
  for (const auto* pages : {&pagesA, &pagesB})
    for (size_t i = 1; i < pages->size(); ++i) after.insert(after.end(), (*pages)[i].begin(), (*pages)[i].end());
  const Decoded aAlone = DecodeMono(a);
  for (const auto& [name, grouped] : {std::pair{"after", &after}, {"interleaved", &interleaved}}) {
    const Decoded d = DecodeMono(*grouped);
    EXPECT_TRUE(d.frames == aAlone.frames) << name;
    EXPECT_EQ(d.warning, "a second Vorbis stream (serial number 2) is grouped with the one played (serial number 1) and left out")
        << name;
  }

  // Not told apart, and pages after the last.
  std::vector<uint8_t> twice = pagesA[0];
  twice.insert(twice.end(), a.begin(), a.end());
  std::string problem;
  EXPECT_FALSE(pa::OpenDecoder(pa::ByteSource::FromMemory(twice.data(), twice.size()), problem));
  EXPECT_EQ(problem, "the head of link 1 begins serial number 1 twice (at offset " + std::to_string(pagesA[0].size()) +
                         "), so its links cannot be told apart");
  std::vector<uint8_t> goesOn = a;
  for (size_t i = 1; i < pagesA.size(); ++i) goesOn.insert(goesOn.end(), pagesA[i].begin(), pagesA[i].end());
  const Decoded onAfter = DecodeMono(goesOn);
  EXPECT_TRUE(onAfter.frames == aAlone.frames);
  EXPECT_EQ(onAfter.warning, "serial number 1 goes on after its last page (at offset " + std::to_string(a.size()) +
                                 "); what follows is left out");

  // A link of a number already seen has its own setup checked (an over-full codebook, serial 1234).
  std::ifstream in(std::string(QUILLANE_TEST_DIR) + "/../../fuzz/corpus/audio_decode/overfull_codebook.ogg", std::ios::binary);
  std::vector<uint8_t> overfull = MakeOgg(44100, 1, Sine(44100, 1, 0.1, 440, 0.4), 1234);
  overfull.insert(overfull.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::unique_ptr<pa::Decoder> decoder = pa::OpenDecoder(pa::ByteSource::FromMemory(overfull.data(), overfull.size()), problem);
  std::vector<float> block(4096);
  long got = 0;
  while (decoder && (got = decoder->Read(block.data(), 4096)) > 0) {
  }
  EXPECT_TRUE(!decoder || got < 0);
  EXPECT_NE((decoder ? decoder->Problem() : problem).find("bad Vorbis codebook"), std::string::npos)
      << (decoder ? decoder->Problem() : problem);
}

}  // namespace

namespace {

// libvorbisfile, shown data that end in a page of a stream their head does not begin, searches
// them for a further link and loses memory when that search fails (the sanitizer build's leak
// checker finds it). Such a link is refused before the library reads it, naming the damage that
// made it so, or the page when nothing is damaged: a later link of a chain cut off in its last
// page (a byte too many there, the next link's headers damaged, as a fuzzer found it), and a
// single link whose last 64 KiB hide a first page of another serial inside a page's body, every
// real page whole and sound. A link whose headers the library refuses after it read the first
// page, shown alone, loses nothing.
TEST_F(ChainedOgg, DataThatWouldShowTheLibraryAnotherLinkAreRefusedNamingWhy) {
  const std::vector<uint8_t> a = Link(13230, 1), b = Link(8820, 2);
  const auto pagesA = audiotest::OggPages(a);
  std::vector<uint8_t> cut = a;
  cut.insert(cut.end(), a.begin(), a.end());
  cut.insert(cut.end() - 20, 0x55);
  const size_t bAt = cut.size();
  cut.insert(cut.end(), b.begin(), b.end());
  cut[bAt + audiotest::OggPages(b)[0].size() + 100] ^= 0xFF;

  std::vector<uint8_t> hidden(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(pagesA[0].size() + pagesA[1].size()));
  const size_t filled = hidden.size();  // where the page that hides it begins
  for (const auto& page : {audiotest::OggPage(1, 2, 0, -1, std::vector<uint8_t>(4000, 0x11)),
                           audiotest::OggPage(1, 3, 4, 44100, std::vector<uint8_t>(61600, 0x22))})
    hidden.insert(hidden.end(), page.begin(), page.end());
  const std::vector<uint8_t> stray = audiotest::OggPage(99, 0, 2, 0, std::vector<uint8_t>(64718));
  const size_t strayAt = hidden.size() - stray.size();
  // Past the hiding page's head, the search back from the end starting in its body.
  ASSERT_GT(hidden.size() - 65536, filled);
  ASSERT_LT(hidden.size() - 65536, strayAt);
  std::copy(stray.begin(), stray.end() - 64718, hidden.begin() + static_cast<std::ptrdiff_t>(strayAt));
  audiotest::SetPageChecksum(hidden, strayAt);
  audiotest::SetPageChecksum(hidden, filled);

  std::vector<uint8_t> badComment = a;
  const size_t comment = a.size() + audiotest::OggPages(b)[0].size();
  badComment.insert(badComment.end(), b.begin(), b.end());
  badComment[comment + 27 + badComment[comment + 26] + 10] = 0x7F;  // the vendor string's length
  audiotest::SetPageChecksum(badComment, comment);

  const std::pair<const std::vector<uint8_t>*, std::string> cases[] = {
      {&cut, "damaged page at offset " + std::to_string(a.size() + a.size() - pagesA.back().size()) + " (checksum)"},
      {&hidden, "a page of serial number 99 (at offset " + std::to_string(strayAt) +
                    "), which no stream of its head begins, ends its data"},
      {&badComment, "link 2 of 2: bad Vorbis header"},
  };
  for (const auto& [bytes, says] : cases) {
    std::string problem;
    EXPECT_FALSE(pa::OpenDecoder(pa::ByteSource::FromMemory(bytes->data(), bytes->size()), problem));
    EXPECT_EQ(problem, says);
    EXPECT_EQ(LoadBytes(*bytes), pa::SampleId::None);
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors().back().find("': " + says), std::string::npos) << Errors().back();
  }
}

}  // namespace
