// Every reader of a file the game takes, each handed a file whose head claims the largest sizes its
// format holds, or the largest the reader takes: the splash, a sample, a stream, a picture of each
// kind, a video, a font, a mesh, a skeleton, an archive, a savegame, an XML file and a script. Each
// refuses it (or, where the format says what to do, takes what the file holds) with its line naming
// the file, and the work is measured rather than timed: the heap it holds at once and the bytes it
// reads stay within the bytes the file holds, whatever the head claims. A file larger than any of
// its kind is sparse on the disk, and is refused by its size before its bytes are read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../audio/SoundMaker.h"
#include "KRX/ScriptLoader.h"
#include "KRX/ScriptSystem.h"
#include "KRX/file/BinCodeFile.h"
#include "base/File.h"
#include "base/FileTools.h"
#include "base/data/Binary.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/file/FileArchive.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/Skeleton.h"
#include "graphics/mesh/lwo/LwoImport.h"
#include "platform/audio/Log.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/gpu/Log.h"
#include "platform/gpux/TextureLoad.h"
#include "platform/video/Video.h"
#include "quillane/app/SplashScreen.h"
#include "quillane/savegame/SavegameImage.h"
#include "support/EngineLogCapture.h"
#include "support/HeapPeak.h"
#include "support/PictureBytes.h"
#include "support/ScratchFolder.h"

namespace readerstest {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::PutLe;

constexpr int64_t kMiB = int64_t{1} << 20;
// What a reader may hold and read besides the file's own bytes: its buffers, the libraries' state.
constexpr int64_t kOwnWork = 4 * kMiB;
// The size of the files larger than any of their kind: sparse, so they take no disk.
constexpr int64_t kHuge = int64_t{1536} * kMiB;
constexpr uint32_t kMost32 = 0x7FFFFFFF;  // the largest count an i32 head holds

// Bytes read by every thread of this process so far (what read(2) and its kin returned).
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// The libraries' own logs into the engine's, as the game has them.
void ToEngineLog(const char* text) { base::sys::Output("%s", text); }

// A file for a reader: its bytes, and the size it is stretched to, sparse, when larger.
struct st_File {
  std::string name;
  Bytes bytes;
  int64_t size = 0;  // 0: the bytes' own

  int64_t Held() const { return static_cast<int64_t>(bytes.size()); }  // what the disk holds
};

// A reader of one kind, given the file's name under the working folder.
struct st_Reader {
  const char* kind;
  st_File file;
  std::function<void(const std::string& name)> read;
  std::string line;  // what the reader's line says, the file's name among it ("": it takes the file)
};

void Write(const st_File& file) {
  if (const fs::path folder = fs::path(file.name).parent_path(); !folder.empty()) fs::create_directories(folder);
  std::ofstream(file.name, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
  if (file.size) fs::resize_file(file.name, static_cast<uintmax_t>(file.size));
}

Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes out;
  for (const uint32_t w : words) PutLe(out, w, 4);
  return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A RIFF chunk: its four letters, its size and its body (padded to an even length).
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  PutLe(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);
  return out;
}
Bytes List(const char* type, const Bytes& body) { return Chunk("LIST", testsupport::Join({Text(type), body})); }

// ---- the files

// A BMP head of 54 bytes whose picture is width x height at 24 bits, its pixels not there.
Bytes BmpHead(uint32_t width, uint32_t height) {
  return testsupport::Bmp(40, static_cast<int32_t>(width), static_cast<int32_t>(height), 24, 0, {}, {});
}

// A WAV head whose data runs to the end of the file, however long (as a writer to a pipe leaves it).
Bytes WavToTheEnd() {
  Bytes fmt;
  PutLe(fmt, 1, 2), PutLe(fmt, 2, 2), PutLe(fmt, 44100, 4), PutLe(fmt, 44100 * 4, 4), PutLe(fmt, 4, 2),
      PutLe(fmt, 16, 2);
  Bytes data = Text("data");
  PutLe(data, 0xFFFFFFFFu, 4);
  return testsupport::Join({Text("RIFF"), Words({0xFFFFFFFFu}), Text("WAVE"), Chunk("fmt ", fmt), data});
}

// A second of Ogg whose last page claims frames: nearly the twenty minutes a sample may last, or
// the most its granule position holds.
Bytes OggClaiming(int64_t frames) {
  const std::vector<uint8_t> ogg = audiotest::MakeOgg(44100, 2, audiotest::NoisySine(44100, 2, 1.0, 440.0, 0.5, 7));
  return audiotest::WithLastGranule(ogg, frames);
}
constexpr int64_t kSampleMinutes = int64_t{44100} * (platform::audio::kMaxSampleSeconds - 1);
constexpr int64_t kMostFrames = INT64_MAX;

// A run-length coded TGA head of width x height pixels at 32 bits, no pixels.
Bytes TgaHead(uint32_t width, uint32_t height) {
  Bytes f = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLe(f, width, 2), PutLe(f, height, 2);
  f.insert(f.end(), {32, 8});
  return f;
}

// A JPEG whose frame is width x height pixels of three components (in 256 pixels, and 220 more), a
// table of ones to scale their coefficients by, and nothing after its scan's head (libjpeg has
// Huffman tables of its own).
Bytes JpegHead(uint8_t width, uint8_t height) {
  Bytes quantization = {0xFF, 0xDB, 0, 67, 0};
  quantization.resize(quantization.size() + 64, 1);
  const Bytes frame = {0xFF, 0xC0, 0, 17, 8,    height, 220, width, 220, 3,     // 8 bits a sample
                       1,    0x22, 0, 2,  0x11, 0,      3,   0x11,  0};         // the components' samplings
  const Bytes scan = {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0};  // all three, every coefficient
  return testsupport::Join({{0xFF, 0xD8}, quantization, frame, scan, {0xFF, 0xD9}});
}

// A DDS head of 16384 x 16384 DXT5 with its whole chain of 15 levels, and no levels.
Bytes DdsHead() {
  Bytes f = Text("DDS ");
  const uint32_t head[31] = {124, 0x1007 | 0x20000, 16384, 16384, 0, 0, 15};
  for (const uint32_t w : head) PutLe(f, w, 4);
  f.resize(4 + 72, 0);  // the pixel format at byte 76
  for (const uint32_t w : {32u, 0x4u, 0x35545844u /* DXT5 */, 0u, 0u, 0u, 0u, 0u}) PutLe(f, w, 4);
  for (const uint32_t w : {0x1000u, 0u, 0u, 0u, 0u}) PutLe(f, w, 4);  // caps
  return f;
}

// An AVI whose head claims the largest picture its words hold and two billion frames, holding none.
Bytes AviClaiming() {
  const Bytes main = Words({40000, 0, 0, 0x10, kMost32, 0, 1, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0});
  Bytes stream = testsupport::Join({Text("vidsMJPG"), Words({0, 0, 0, 1, 25, 0, kMost32, 0, 0, 0}), Bytes(8, 0)});
  const Bytes format =
      testsupport::Join({Words({40, 0xFFFF, 0xFFFF}), Bytes{1, 0, 24, 0}, Text("MJPG"), Words({kMost32, 0, 0, 0, 0})});
  const Bytes head = List(
      "hdrl", testsupport::Join({Chunk("avih", main),
                                 List("strl", testsupport::Join({Chunk("strh", stream), Chunk("strf", format)}))}));
  const Bytes body = testsupport::Join({Text("AVI "), head, List("movi", {})});
  return testsupport::Join({Text("RIFF"), Words({static_cast<uint32_t>(body.size())}), body});
}

// An Ogre mesh whose submesh claims two billion vertices in a buffer of none, and as many faces.
Bytes OgreMeshClaiming() {
  return Text(
      "<mesh><submeshes><submesh material=\"m\"><faces count=\"2147483647\"></faces>"
      "<geometry vertexcount=\"2147483647\"><vertexbuffer positions=\"true\" normals=\"true\"></vertexbuffer>"
      "</geometry></submesh></submeshes></mesh>\n");
}

// An LWO whose point chunk claims the most bytes its size word holds.
Bytes LwoClaiming() {
  Bytes points = Text("PNTS");
  PutLe(points, 0, 4);
  points[4] = points[5] = points[6] = 0x7F, points[7] = 0xFF;  // big-endian 0x7F7F7FFF
  const Bytes body = testsupport::Join({Text("LWO2"), points, Bytes(12, 0)});
  Bytes form = Text("FORM");
  testsupport::PutBe32(form, 0x7FFFFFFF);
  return testsupport::Join({form, body});
}

// An Ogre skeleton whose one bone's id is the largest an attribute holds.
Bytes OgreSkeletonClaiming() {
  return Text(
      "<skeleton><bones><bone id=\"2147483647\" name=\"b\"><position x=\"0\" y=\"0\" z=\"0\"/>"
      "<rotation angle=\"0\"><axis x=\"1\" y=\"0\" z=\"0\"/></rotation></bone></bones></skeleton>\n");
}

// Words of the largest count an i32 holds: every count and length a record reads claims it.
Bytes MostClaims(int words) {
  Bytes out;
  for (int i = 0; i < words; ++i) PutLe(out, kMost32, 4);
  return out;
}

// ---- the walk

class HeadClaims : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_folder.path().empty());
    gpu::SetLogSink(ToEngineLog);
    platform::audio::SetLogSink(ToEngineLog);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    base::RegisterMeshResourceType();
  }
  void TearDown() override {
    unsetenv("SDL_VIDEODRIVER");
    platform::audio::SetLogSink(nullptr);
    gpu::SetLogSink(nullptr);
  }

  // Writes each reader's file, hands it over and checks the line, the heap and the bytes read.
  void Walk(const std::vector<st_Reader>& readers) {
    testsupport::InFolder in(m_folder.path());
    for (const st_Reader& r : readers) {
      SCOPED_TRACE(r.kind);
      Write(r.file);
      testsupport::LogCapture log;
      const int64_t before = BytesRead();
      const long long peak = testsupport::HeapPeakOf([&] { r.read(r.file.name); });
      const int64_t read = BytesRead() - before;
      if (!r.line.empty()) {
        EXPECT_TRUE(log.contains(r.line)) << "expected: " << r.line << "\nlogged: " << log.text();
        EXPECT_TRUE(log.contains(r.file.name)) << log.text();
      }
      // -1 where the sanitizers' allocator keeps the heap uncounted.
      EXPECT_LE(peak, r.file.Held() + kOwnWork) << "heap held at once";
      EXPECT_LE(read, r.file.Held() + kOwnWork) << "bytes read";
      fs::remove(r.file.name);
    }
  }

  testsupport::cl_ScratchFolder m_folder{"quillane_head_claims"};
};

TEST_F(HeadClaims, EveryReaderMeasuresAHeadAgainstTheFileAndItsKind) {
  platform::audio::SoundLibrary sounds;
  ASSERT_TRUE(sounds.SetOutput(platform::audio::Output::Pull));
  ASSERT_TRUE(sounds.Init(44100, 8, 0));
  const auto sample = [&](const std::string& name) {
    const platform::audio::SampleId id = sounds.LoadSampleFrom(audiotest::OpenSound(name), platform::audio::mode::TwoD);
    if (id != platform::audio::SampleId::None) sounds.FreeSample(id);
  };
  const auto stream = [&](const std::string& name) {
    const platform::audio::StreamId id = sounds.OpenStreamFrom(audiotest::OpenSound(name), platform::audio::mode::TwoD);
    for (int i = 0; i < 4 && id != platform::audio::StreamId::None; ++i) sounds.Update();
    if (id != platform::audio::StreamId::None) sounds.CloseStream(id);
    sounds.Update();
  };
  const auto picture = [](const std::string& name) {
    base::Binary bytes;
    gpux::Image image;
    if (base::LoadFile(base::ToolPath(name), bytes, base::KIND_PICTURE))
      gpux::DecodeImage(bytes.get_buffer(), static_cast<size_t>(bytes.size()), name.c_str(), &image);
  };
  const auto record = [](auto&& read) {
    return [read](const std::string& name) {
      base::File file(base::ToolPath(name), base::File::STATUS_READ);
      read(file);
    };
  };
  const std::string tooLargePicture = "is larger than 1366 MiB, more than any picture the game reads";
  const std::vector<st_Reader> readers = {
      {"the splash",
       {"loca/English/splash_screen.bmp", BmpHead(30000, 30000)},
       [](const std::string&) {
         cl_SplashScreen splash;
         splash.Start("Quillane", "loca/English/splash_screen", true);
       },
       "cannot be shown: a 30000 x 30000 picture is larger than the splash shows"},
      {"a sample larger than any",
       {"sfx/endless.wav", WavToTheEnd(), kHuge},
       sample,
       "it is larger than 64 MiB, more than a sample may hold; stream it instead"},
      {"a sample whose last page claims minutes",
       {"sfx/claims.ogg", OggClaiming(kSampleMinutes)},
       sample,
       "frames its last page claims; played to there"},
      {"a stream whose head runs to the end", {"music/endless.wav", WavToTheEnd(), kHuge}, stream, ""},
      {"a stream whose last page claims the most", {"music/claims.ogg", OggClaiming(kMostFrames)}, stream, ""},
      {"a BMP",
       {"pictures/huge.bmp", testsupport::Bmp(40, 16384, 16384, 32, 0, {}, {})},
       picture,
       "larger than this loader takes"},
      {"a BMP within the loader's size",
       {"pictures/long.bmp", testsupport::Bmp(40, 16384, 4096, 32, 0, {}, {})},
       picture,
       "cut short"},
      {"a TGA", {"pictures/huge.tga", TgaHead(0xFFFF, 0xFFFF)}, picture, "larger than this loader takes"},
      {"a TGA within the loader's size", {"pictures/long.tga", TgaHead(16384, 4096)}, picture, "cut short"},
      {"a PNG",
       {"pictures/huge.png", testsupport::Png(testsupport::PngHead(kMost32, kMost32, 16, 6), {}, {})},
       picture,
       "Invalid IHDR data"},
      {"a PNG within the loader's size",
       {"pictures/long.png", testsupport::Png(testsupport::PngHead(16384, 4096, 8, 6), {}, {0, 1, 2, 3, 4})},
       picture,
       "cut short: 16 bytes of image data cannot hold the 16384 x 4096 picture"},
      {"a JPEG", {"pictures/huge.jpg", JpegHead(255, 255)}, picture, "larger than this loader takes"},
      {"a JPEG within the loader's size",
       {"pictures/long.jpg", JpegHead(63, 15)},
       picture,
       "bytes cannot hold the 16348 x 4060 picture its head describes"},
      {"a DDS", {"pictures/huge.dds", DdsHead()}, picture, "extends past end of file"},
      {"a picture larger than any", {"pictures/endless.dds", DdsHead(), kHuge}, picture, tooLargePicture},
      {"a video",
       {"movie/claims.bik", AviClaiming()},
       [](const std::string& name) {  // the player's line, of what the video library says
         if (platform::video::st_VideoHandle* clip = platform::video::Open(name.c_str()))
           platform::video::Close(clip);
         else
           base::sys::Output("ERROR: video '%s': %s; it is skipped\n", name.c_str(), platform::video::GetError());
       },
       "no usable picture size"},
      {"a font larger than any",
       {"gui/fonts/endless.ttf", Bytes{0, 1, 0, 0}, kHuge},
       [](const std::string& name) {
         std::vector<unsigned char> bytes;
         base::st_FileOpen met;
         if (!base::ReadFileBytes(base::ToolPath(name), bytes, size_t{128} << 20, &met))
           base::SayNotOpened(base::ToolPath(name), met);
       },
       "is larger than 128 MiB"},
      {"an Ogre mesh",
       {"meshes/claims.mesh.xml", OgreMeshClaiming()},
       [](const std::string& name) {
         base::cl_Mesh mesh;
         base::MeshLoadOgreXML(base::ToolPath(name), &mesh);
       },
       "declares 2147483647 vertices"},
      {"an LWO mesh",
       {"meshes/claims.lwo", LwoClaiming()},
       [](const std::string& name) {
         base::cl_Mesh mesh;
         base::MeshLoadLWO(base::ToolPath(name), &mesh);
       },
       "ERROR"},
      {"a mesh record",
       {"cache/claims.mesh", MostClaims(16)},
       record([](base::File& f) {
         base::cl_Mesh mesh;
         mesh.Read(&f);
       }),
       "runs past the end of the file"},
      {"an Ogre skeleton",
       {"meshes/claims.skeleton.xml", OgreSkeletonClaiming()},
       [](const std::string& name) {
         base::cl_Skeleton skeleton;
         base::SkeletonLoadOgreXML(base::ToolPath(name), &skeleton);
       },
       "bone id 2147483647 outside"},
      {"a skeleton record",
       {"cache/claims.skeleton", MostClaims(16)},
       record([](base::File& f) {
         base::cl_Skeleton skeleton;
         skeleton.Read(&f);
       }),
       "skeleton"},
      {"an archive",
       {"archives/claims.pak", MostClaims(16)},
       record([](base::File& f) {
         base::cl_FileArchive archive;
         archive.ReadDirectory(&f);
       }),
       "member count out of range"},
      {"a savegame",
       {"Savegames/claims.sav", MostClaims(64)},
       [](const std::string& name) {
         quillane::st_SavegameImage image;
         quillane::ReadSavegameFile(base::ToolPath(name), image);
       },
       "ERROR"},
      {"a savegame larger than any",
       {"Savegames/endless.sav", MostClaims(64), kHuge},
       [](const std::string& name) {
         quillane::st_SavegameImage image;
         quillane::ReadSavegameFile(base::ToolPath(name), image);
       },
       "is more than a savegame can hold"},
      {"an XML file larger than any",
       {"scenes/endless.xml", Text("<?xml version=\"1.0\"?>\n<a>"), kHuge},
       [](const std::string& name) {
         base::Variant root;
         base::xml::read_file(root, base::ToolPath(name));
       },
       "too large"},
      {"a script larger than any",
       {"Scripts/endless.lua", Text("x = 1\n"), kHuge},
       [](const std::string& name) { KRX::LoadScript(base::ToolPath(name), true); },
       "too large"},
      {"a module file",
       {"Scripts/BinCode/claims.bincode", MostClaims(64)},
       [](const std::string& name) { KRX::ReadModuleFile(base::ToolPath(name)); },
       "Unable to load module file"},
      {"a module file larger than any",
       {"Scripts/BinCode/endless.bincode", MostClaims(64), kHuge},
       [](const std::string& name) { KRX::ReadModuleFile(base::ToolPath(name)); },
       "too large"},
  };
  KRX::ScriptSystem::Init();
  KRX::ScriptSystem::SetCallbacks(ToEngineLog, nullptr);
  Walk(readers);
  KRX::ScriptSystem::Shutdown();
  sounds.Close();
}

}  // namespace
}  // namespace readerstest
