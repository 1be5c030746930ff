// Clips as the world writes them, played through the game's player one frame a step and compared
// with FFmpeg's own decode of the same file (its send-packet/receive-frame loop, passing over a
// packet that does not decode as its tool does, cropped exactly to the codec's visible area and
// turned as its tool turns by the clip's display matrix): each clip shows FFmpeg's pictures, as
// many and within the YUV conversion's rounding, or ends with one line naming it and why. The
// clips: a WebM and a Matroska written as to a pipe (no length, no index), an H.264 clip with a
// damaged slice, a clip whose packets hold no picture, a clip cut short, a Theora clip whose
// picture lies offset in its frame, and an MP4 turned a quarter by its display matrix.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "VideoFixture.h"

namespace videotest {

namespace {

namespace pv = platform::video;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A picture with a colour for every pixel: a shift, a squeeze or a turn by one pixel shows.
void PaintDetail(int index, uint32_t* pixels, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t r = static_cast<uint32_t>(30 + x * 190 / width), g = static_cast<uint32_t>(40 + y * 170 / height);
      const uint32_t b = static_cast<uint32_t>((((x + index) / 4 + y / 4) % 2 ? 200 : 60) + index % 25);
      pixels[y * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

// The Ogg page checksum: CRC-32 of polynomial 0x04C11DB7, unreflected, over the page with its
// checksum field zeroed.
uint32_t OggChecksum(const unsigned char* page, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(i >= 22 && i < 26 ? 0 : page[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Makes the picture of an Ogg Theora clip the width × height region at (x, y) of its frame, as
// an encoder that centres a cut-scene writes it: the identification header's picture fields,
// and its page's checksum. False when the clip has no such header on its first page.
bool OffsetTheoraPicture(std::string& bytes, uint32_t width, uint32_t height, uint8_t x, uint8_t y) {
  if (bytes.size() < 27 || bytes.compare(0, 4, "OggS") != 0) return false;
  const size_t segments = static_cast<unsigned char>(bytes[26]);
  size_t pageSize = 27 + segments;
  for (size_t i = 0; i < segments && 27 + i < bytes.size(); ++i) pageSize += static_cast<unsigned char>(bytes[27 + i]);
  const size_t header = 27 + segments;
  if (pageSize > bytes.size() || bytes.compare(header, 7, "\x80theora") != 0) return false;
  for (int k = 0; k < 3; ++k) {
    bytes[header + 14 + k] = static_cast<char>(width >> (16 - 8 * k));
    bytes[header + 17 + k] = static_cast<char>(height >> (16 - 8 * k));
  }
  bytes[header + 20] = static_cast<char>(x);
  bytes[header + 21] = static_cast<char>(y);
  const uint32_t crc = OggChecksum(reinterpret_cast<const unsigned char*>(bytes.data()), pageSize);
  for (int k = 0; k < 4; ++k) bytes[22 + k] = static_cast<char>(crc >> (8 * k));
  return true;
}

// FFmpeg's tool shows a clip turned by its display matrix: the reference turned by turn degrees
// clockwise, plane by plane.
std::vector<uint8_t> TurnPlane(const std::vector<uint8_t>& plane, int width, int height, int turn) {
  if (turn == 0) return plane;
  std::vector<uint8_t> out(plane.size());
  const int outWidth = turn == 180 ? width : height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int tx = turn == 90 ? height - 1 - y : turn == 180 ? width - 1 - x : y;
      const int ty = turn == 90 ? x : turn == 180 ? height - 1 - y : width - 1 - x;
      out[static_cast<size_t>(ty) * outWidth + tx] = plane[static_cast<size_t>(y) * width + x];
    }
  return out;
}

pv::st_PlanarFrame Turned(const pv::st_PlanarFrame& f, int turn) {
  pv::st_PlanarFrame out;
  const bool quarter = turn == 90 || turn == 270;
  out.width = quarter ? f.height : f.width;
  out.height = quarter ? f.width : f.height;
  out.y = TurnPlane(f.y, f.width, f.height, turn);
  out.cb = TurnPlane(f.cb, (f.width + 1) / 2, (f.height + 1) / 2, turn);
  out.cr = TurnPlane(f.cr, (f.width + 1) / 2, (f.height + 1) / 2, turn);
  return out;
}

pv::st_ClipSettings Settings(int width, int height, int frames, const char* container, const char* codec) {
  pv::st_ClipSettings s = SilentClip(width, height, frames);
  s.container = container;
  s.videoCodec = codec;
  return s;
}

}  // namespace

class FfmpegPictures : public VideoTest {
 protected:
  std::string Make(const std::string& name, const pv::st_ClipSettings& s) {
    return MakeClip(name, s, [s](int index, uint32_t* pixels) { PaintDetail(index, pixels, s.width, s.height); });
  }
  // Plays the clip at path one frame a step, each picture against FFmpeg's (turned by turn
  // degrees): as many pictures, alike within the conversion's rounding, and the line given
  // (after "ERROR: video 'PATH': ") or none.
  void PlaysAsFfmpegShows(const std::string& path, int turn, const char* line) {
    std::vector<pv::st_PlanarFrame> expected;
    pv::cl_ReferenceDecoder reference;
    if (reference.Open(path))
      for (pv::st_PlanarFrame frame; reference.Next(&frame);) expected.push_back(Turned(frame, turn));
    const size_t logged = Log().size();
    // Drawn 1:1 from the window's corner: the player's rectangle is FFmpeg's picture's.
    const float w = expected.empty() ? 64.0f : static_cast<float>(expected[0].width);
    const float h = expected.empty() ? 48.0f : static_cast<float>(expected[0].height);
    EXPECT_GE(m_player->Play(base::ToolPath(path), nullptr, 0, 0, w, h, 1.0f), 0.0f);
    uint32_t shown = 0;
    for (int step = 0; step < 400 && m_player->IsPlaying(); ++step) {
      Step(step == 0 ? 0 : 30);  // one 40 ms frame a step, the player's 10 ms nap included
      const gfx::st_ClipShown& clip = m_player->Codec()->LastClip();
      if (!m_player->IsPlaying() || clip.pictures == shown) continue;
      shown = clip.pictures;
      ASSERT_LE(clip.pictures, expected.size()) << "more pictures than FFmpeg's";
      const pv::st_PlanarFrame& want = expected[clip.pictures - 1];
      ASSERT_EQ(Codec()->Handle()->Width, static_cast<uint32_t>(want.width));
      ASSERT_EQ(Codec()->Handle()->Height, static_cast<uint32_t>(want.height));
      ASSERT_TRUE(BeginFrame());
      m_player->Render();
      EXPECT_LE(DifferenceFromPicture(want), 3) << "picture " << clip.pictures - 1;
      EndFrame();
    }
    EXPECT_FALSE(m_player->IsPlaying()) << "still playing";
    EXPECT_EQ(m_player->Codec()->LastClip().pictures, expected.size());
    std::vector<std::string> errors;
    for (size_t i = logged; i < Log().size(); ++i)
      if (Log()[i].rfind("ERROR:", 0) == 0) errors.push_back(Log()[i]);
    if (!line) {
      EXPECT_EQ(errors, std::vector<std::string>());
    } else {
      ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
      EXPECT_EQ(errors[0].rfind("ERROR: video '" + path + "': " + line, 0), 0u) << errors[0];
    }
  }
  // The clip's video packets' bytes overwritten as damage says, its container left whole.
  void Damage(const std::string& path, const std::function<void(std::string&, const pv::st_PacketSpan&, size_t)>& damage) {
    std::vector<pv::st_PacketSpan> spans;
    ASSERT_TRUE(pv::VideoPacketSpans(path, &spans));
    ASSERT_GT(spans.size(), 2u);
    std::string bytes = ReadBytes(path);
    for (size_t i = 0; i < spans.size(); ++i) damage(bytes, spans[i], i);
    WriteBytes(path, bytes);
  }
};

TEST_F(FfmpegPictures, EveryClipShowsFfmpegsPicturesOrEndsWithItsLine) {
  struct st_Case {
    const char* name;
    std::function<std::string()> make;
    int turn;            // the reference turned, degrees clockwise
    const char* line;    // after "ERROR: video 'PATH': ", or null for none
  };
  const st_Case cases[] = {
      {"webm.bik",
       [&] {
         pv::st_ClipSettings s = Settings(48, 32, 30, "webm", "libvpx");
         s.bitRate = 400000;
         s.streamed = true;
         return Make("webm.bik", s);
       },
       0, nullptr},
      {"piped.mkv",
       [&] {
         pv::st_ClipSettings s = Settings(48, 32, 30, "matroska", "mpeg4");
         s.bFrames = 2;
         s.streamed = true;
         return Make("piped.mkv", s);
       },
       0, nullptr},
      {"slice.bik",
       [&] {
         pv::st_ClipSettings s = Settings(64, 48, 40, "matroska", "libx264");
         s.codecOptions = "slices=3:crf=20";
         const std::string path = Make("slice.bik", s);
         // The middle of a picture predicted from others, in the middle of the clip.
         Damage(path, [](std::string& bytes, const pv::st_PacketSpan& span, size_t i) {
           if (i != 20 || span.key) return;
           for (int k = 0; k < 16 && k < span.size / 2; ++k) bytes[static_cast<size_t>(span.offset) + span.size / 2 + k] ^= 0x5A;
         });
         return path;
       },
       0, "a picture does not decode ("},
      {"nothing.bik",
       [&] {
         const std::string path = Make("nothing.bik", Settings(48, 32, 30, "matroska", "mpeg4"));
         Damage(path, [](std::string& bytes, const pv::st_PacketSpan& span, size_t) {
           std::fill_n(bytes.begin() + span.offset, span.size, '\xff');
         });
         return path;
       },
       0, "not one picture decodes ("},
      {"cut.bik",
       [&] {
         const std::string path = Make("cut.bik", Settings(48, 32, 50, "matroska", "mpeg4"));
         const std::string bytes = ReadBytes(path);
         WriteBytes(path, bytes.substr(0, bytes.size() * 6 / 10));
         return path;
       },
       0, "the file ends after "},
      {"offset.bik",
       [&] {
         pv::st_ClipSettings s = Settings(48, 32, 20, "ogg", "libtheora");
         const std::string path = Make("offset.bik", s);
         std::string bytes = ReadBytes(path);
         EXPECT_TRUE(OffsetTheoraPicture(bytes, 44, 26, 2, 4));
         WriteBytes(path, bytes);
         return path;
       },
       0, nullptr},
      {"portrait.bik",
       [&] {
         pv::st_ClipSettings s = Settings(48, 32, 20, "mp4", "mpeg4");
         s.rotation = 90;
         return Make("portrait.bik", s);
       },
       90, nullptr},
  };
  for (const st_Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaysAsFfmpegShows(c.make(), c.turn, c.line);
    m_player->Stop();
  }
}

}  // namespace videotest
