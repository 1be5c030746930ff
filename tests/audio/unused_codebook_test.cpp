// A Vorbis setup may hold a codebook whose entries are all unused (encoders of 2003 to 2006 wrote
// such books): it is read as libvorbis reads it while no packet reads the book, and a packet that
// does is damaged and refused as such. Each codebook of a few encodings in turn is made so; what
// libvorbis plays of the file tells whether a packet reads the book: the same sound as the
// unchanged file, or another.
#include <gtest/gtest.h>

#include "SoundMaker.h"
#include "platform/audio/Decoder.h"

namespace pa = platform::audio;

namespace {

TEST(UnusedCodebook, IsReadAsLibvorbisReadsItUntilAPacketReadsIt) {
  const struct {
    int rate, channels;
  } encodings[] = {{22050, 2}, {8000, 2}, {44100, 1}};
  for (const auto& e : encodings) {
    SCOPED_TRACE(testing::Message() << e.rate << " Hz, " << e.channels << " channels");
    const std::vector<audiotest::OggPacket> packets =
        audiotest::OggPackets(audiotest::MakeOgg(e.rate, e.channels, audiotest::Sine(e.rate, e.channels, 0.25, 440, 0.3)));
    ASSERT_GT(packets.size(), 3u);
    std::vector<float> unchanged;
    ASSERT_TRUE(audiotest::LibvorbisDecode(audiotest::OggOfPackets(packets, 7), unchanged));
    int heard = 0, refused = 0;
    for (int book = 0;; ++book) {
      std::vector<audiotest::OggPacket> changed = packets;
      changed[2].data = audiotest::WithCodebookUnused(packets[2].data, book);
      if (changed[2].data.empty()) break;
      const std::vector<uint8_t> file = audiotest::OggOfPackets(changed, 7);
      std::vector<float> reference;
      const bool libvorbisReads = audiotest::LibvorbisDecode(file, reference);
      std::string problem;
      std::unique_ptr<pa::Decoder> decoder = pa::OpenDecoder(pa::ByteSource::FromMemory(file.data(), file.size()), problem);
      std::vector<float> ours;
      long got = 0;
      if (decoder) {
        std::vector<float> block(size_t{4096} * decoder->Channels());
        while ((got = decoder->Read(block.data(), 4096)) > 0)
          ours.insert(ours.end(), block.begin(), block.begin() + got * decoder->Channels());
      }
      if (libvorbisReads && reference == unchanged) {  // no packet reads the book
        ++heard;
        EXPECT_TRUE(decoder) << "book " << book << ": " << problem;
        EXPECT_EQ(got, 0) << "book " << book << ": " << (decoder ? decoder->Problem() : problem);
        EXPECT_TRUE(ours == reference) << "book " << book;
      } else {
        ++refused;
        EXPECT_TRUE(!decoder || got == -1) << "book " << book << " (a packet reads it) was played";
        const std::string said = decoder ? decoder->Problem() : problem;
        EXPECT_NE(said.find("reads Vorbis codebook " + std::to_string(book) + ", whose entries are all unused"),
                  std::string::npos)
            << said;
      }
    }
    EXPECT_GT(heard, 0);
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
