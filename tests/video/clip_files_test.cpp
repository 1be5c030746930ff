// The files a video's name leads to, on the game's road (a script's PlayFullscreenVideo, a name
// the door made, in the data folder): the door opens the file once and only as a file, and the
// video library reads that stream alone. A playlist or a list of files under a video's name is
// refused with one line naming the video and why, and nothing it names is opened (watched in a
// folder beside the data); what is no file (a pipe, a folder, a device) is named for what it is
// and never waited on; a link swapped while the file opens plays the file that was opened. The
// player plays on after each. The tools' open by path is held to the same.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "VideoFixture.h"
#include "base/file/DataPath.h"
#include "graphics/video/VideoFunctions.h"
#include "support/EngineLogCapture.h"
#include "support/OpenWatch.h"
#include "support/SpecialTargets.h"

namespace videotest {

namespace {

namespace fs = std::filesystem;

platform::video::st_ClipSettings FilesClip(int width, int height) {
  platform::video::st_ClipSettings s;
  s.width = width;
  s.height = height;
  s.frames = 6;
  s.soundCodec = "";
  return s;
}

std::vector<std::string> ErrorLines(const testsupport::LogCapture& log) {
  std::vector<std::string> errors;
  for (const std::string& line : log.get())
    if (line.rfind("ERROR:", 0) == 0) errors.push_back(line);
  return errors;
}

// Runs swap once, the first time target is opened, while that open waits for the answer to
// fanotify's permission event (which needs the administrator's right): the open under way reads
// what its name led to, whatever the name leads to afterwards. IsWatching is false where fanotify
// cannot watch; then nothing is swapped.
class cl_SwapWhileOpening {
 public:
  cl_SwapWhileOpening(const std::string& target, std::function<void()> swap) : m_swap(std::move(swap)) {
    m_fd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    m_stop = eventfd(0, EFD_CLOEXEC);
    if (m_fd >= 0 && m_stop >= 0 && fanotify_mark(m_fd, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, target.c_str()) == 0)
      m_thread = std::thread([this] { Answer(); });
  }
  ~cl_SwapWhileOpening() {
    if (m_thread.joinable()) {
      const uint64_t one = 1;
      if (write(m_stop, &one, sizeof one) == sizeof one) m_thread.join();
    }
    if (m_fd >= 0) close(m_fd);  // what still waits is let through
    if (m_stop >= 0) close(m_stop);
  }
  cl_SwapWhileOpening(const cl_SwapWhileOpening&) = delete;
  cl_SwapWhileOpening& operator=(const cl_SwapWhileOpening&) = delete;

  bool IsWatching() const { return m_thread.joinable(); }
  int Opens() const { return m_opens; }

 private:
  void Answer() {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
    alignas(fanotify_event_metadata) char buffer[4096];
    for (;;) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents & POLLIN) return;
      const ssize_t got = read(m_fd, buffer, sizeof buffer);
      if (got <= 0) continue;
      auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
      for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        if (event->mask & FAN_OPEN_PERM) {
          if (m_opens++ == 0) m_swap();
          const fanotify_response answer{event->fd, FAN_ALLOW};
          if (write(m_fd, &answer, sizeof answer) != sizeof answer) return;
        }
        if (event->fd >= 0) close(event->fd);
      }
    }
  }

  std::function<void()> m_swap;
  int m_fd = -1, m_stop = -1;
  std::atomic<int> m_opens{0};
  std::thread m_thread;
};

}  // namespace

// The player with the scratch folder's "data" as the working folder, which the door keeps names
// inside, and "outside" beside it, where what a climbing name reaches lies.
class VideoFiles : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(m_dir / "data" / "movie");
    fs::create_directories(m_dir / "outside");
    m_previous = fs::current_path();
    fs::current_path(m_dir / "data");
  }
  void TearDown() override {
    if (!m_previous.empty()) fs::current_path(m_previous);
    VideoTest::TearDown();
  }
  // The length, as a script's PlayFullscreenVideo plays name.
  float PlayFromScript(const std::string& name) {
    return gfx::PlayVideoFullscreen(base::ReadName("PlayFullscreenVideo", "video", name, "not played"), 1.0f);
  }
  // A clip played from the script to its end: the player goes on after what it refused.
  void PlaysToTheEnd(const std::string& name) {
    EXPECT_GT(PlayFromScript(name), 0.0f) << name;
    for (int i = 0; i < 100 && m_player->IsPlaying(); ++i) Step(40);
    EXPECT_FALSE(m_player->IsPlaying()) << name;
  }

  std::filesystem::path m_previous;
};

TEST_F(VideoFiles, PlaylistsAndListsOfFilesAreRefusedAndNothingTheyNameIsOpened) {
  const std::string outside = Path("outside");
  MakeClip("outside/seg.ogv", FilesClip(32, 18));
  MakeClip("data/movie/good.bik", FilesClip(32, 18));
  const auto playlist = [](const std::string& segment) {
    return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + segment + "\n#EXT-X-ENDLIST\n";
  };
  const struct {
    const char* name;
    std::string text;
  } lists[] = {
      {"movie/hls_up.bik", playlist("../../outside/seg.ogv")},
      {"movie/hls_abs.m3u8", playlist(outside + "/seg.ogv")},
      {"movie/concat_up.bik", "ffconcat version 1.0\nfile ../../outside/seg.ogv\n"},
      {"movie/concat_abs.bik", "ffconcat version 1.0\nfile " + outside + "/seg.ogv\n"},
  };
  testsupport::cl_OpenWatch watch(outside);
  ASSERT_TRUE(watch.IsWatching());
  for (const auto& list : lists) {
    SCOPED_TRACE(list.name);
    std::ofstream(list.name, std::ios::binary) << list.text;
    testsupport::LogCapture log;
    EXPECT_FLOAT_EQ(PlayFromScript(list.name), -1.0f);
    EXPECT_FALSE(m_player->IsPlaying());
    const std::vector<std::string> errors = ErrorLines(log);
    ASSERT_EQ(errors.size(), 1u) << log.text();
    EXPECT_EQ(errors[0].rfind("ERROR: video '" + std::string(list.name) + "': ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("is not a container the game plays; it is skipped"), std::string::npos) << errors[0];
    // A tool's open by path reads the same way.
    EXPECT_EQ(platform::video::Open(list.name), nullptr);
    EXPECT_NE(std::string(platform::video::GetError()).find("is not a container the game plays"), std::string::npos)
        << platform::video::GetError();
    EXPECT_EQ(watch.Opened(), std::vector<std::string>());
    PlaysToTheEnd("movie/good.bik");
  }
}

TEST_F(VideoFiles, WhatIsNoFileIsNamedForWhatItIsAndNeverWaitedOn) {
  MakeClip("data/movie/good.bik", FilesClip(32, 18));
  ASSERT_EQ(mkfifo("movie/pipe.bik", 0600), 0);
  fs::create_directories("movie/folder.bik");
  const bool device = testsupport::MakeMemoryDevice((m_dir / "data/movie/null.bik").string(), 3);
  const struct {
    const char* name;
    const char* line;  // after "ERROR: "
    const char* toolError;
  } cases[] = {
      {"movie/pipe.bik", "PlayFullscreenVideo: video 'movie/pipe.bik' is a FIFO, not a file; not played\n",
       "it is a FIFO, not a file"},
      {"movie/folder.bik", "PlayFullscreenVideo: video 'movie/folder.bik' is a folder, not a file; not played\n",
       "it is a folder, not a file"},
      {"movie/null.bik", "PlayFullscreenVideo: video 'movie/null.bik' is a device, not a file; not played\n",
       "it is a device, not a file"},
      {"movie/gone.bik", "video 'movie/gone.bik' not found; it is skipped\n", "no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "movie/null.bik" && !device) continue;  // no right to make a device here
    testsupport::LogCapture log;
    EXPECT_FLOAT_EQ(PlayFromScript(c.name), -1.0f);
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>{std::string("ERROR: ") + c.line});
    EXPECT_EQ(platform::video::Open(c.name), nullptr);
    EXPECT_EQ(std::string(platform::video::GetError()), c.toolError);
    PlaysToTheEnd("movie/good.bik");
  }
  EXPECT_EQ(testsupport::EntryKind((m_dir / "data/movie/pipe.bik").string()), "pipe");  // left as it was
}

// A Matroska file of count video tracks and no frame, as a tiny writer makes one: an EBML head,
// the segment's info, its tracks and an empty cluster, each element's size in eight bytes.
std::string MatroskaOfTracks(int count) {
  const auto element = [](std::string id, const std::string& payload) {
    std::string out = std::move(id) + '\x01';
    for (int shift = 48; shift >= 0; shift -= 8) out += static_cast<char>((payload.size() >> shift) & 0xFF);
    return out + payload;
  };
  const auto number = [](uint64_t value) {
    std::string out;
    do out.insert(out.begin(), static_cast<char>(value & 0xFF));
    while ((value >>= 8) != 0);
    return out;
  };
  const std::string head =
      element("\x1A\x45\xDF\xA3", element("\x42\x86", number(1)) + element("\x42\xF7", number(1)) +
                                        element("\x42\xF2", number(4)) + element("\x42\xF3", number(8)) +
                                        element("\x42\x82", "matroska") + element("\x42\x87", number(4)) +
                                        element("\x42\x85", number(2)));
  std::string tracks;
  for (int i = 1; i <= count; ++i) {
    const std::string video = element("\xB0", number(64)) + element("\xBA", number(48));
    tracks += element("\xAE", element("\xD7", number(uint64_t(i))) + element("\x73\xC5", number(uint64_t(i))) +
                                  element("\x83", number(1)) + element("\x86", "V_MPEG4/ISO/AVC") + element("\xE0", video));
  }
  const std::string info = element("\x15\x49\xA9\x66", element("\x2A\xD7\xB1", number(1000000)));
  const std::string cluster = element("\x1F\x43\xB6\x75", element("\xE7", number(0)));  // where reading the head stops
  return head + element("\x18\x53\x80\x67", info + element("\x16\x54\xAE\x6B", tracks) + cluster);
}

// A container past FFmpeg's bound of streams is refused as holding too many, not as the machine's
// lack of memory FFmpeg reports; one within it goes on to what it lacks (these tracks hold no
// frame).
TEST_F(VideoFiles, AClipOfMoreStreamsThanFFmpegTakesIsRefusedAsHoldingTooMany) {
  MakeClip("data/movie/good.bik", FilesClip(32, 18));
  std::ofstream("movie/many.bik", std::ios::binary) << MatroskaOfTracks(20000);
  testsupport::LogCapture log;
  EXPECT_FLOAT_EQ(PlayFromScript("movie/many.bik"), -1.0f);
  EXPECT_EQ(ErrorLines(log), std::vector<std::string>{"ERROR: video 'movie/many.bik': the file holds too many "
                                                      "streams (more than 1000); it is skipped\n"});
  // One within the bound opens (its container gives no length) and ends for its want of pictures.
  std::ofstream("movie/few.bik", std::ios::binary) << MatroskaOfTracks(3);
  PlayFromScript("movie/few.bik");
  for (int i = 0; i < 100 && m_player->IsPlaying(); ++i) Step(40);
  EXPECT_FALSE(m_player->IsPlaying());
  ASSERT_EQ(ErrorLines(log).size(), 2u);
  EXPECT_EQ(ErrorLines(log).back().find("too many streams"), std::string::npos) << ErrorLines(log).back();
  PlaysToTheEnd("movie/good.bik");
}

// The name is a link to one clip, swapped to another while the door's open of the first waits:
// the clip opened plays, not the one the name leads to by then (before, the name was checked and
// then handed to FFmpeg, which opened what stood there at its own open).
TEST_F(VideoFiles, ALinkSwappedWhileTheVideoOpensPlaysTheClipThatWasOpened) {
  MakeClip("data/movie/first.bik", FilesClip(32, 18));
  MakeClip("data/movie/second.bik", FilesClip(48, 36));
  const fs::path movie = m_dir / "data" / "movie";
  fs::create_symlink("first.bik", movie / "link.bik");
  cl_SwapWhileOpening swap((movie / "first.bik").string(), [&] {
    fs::create_symlink("second.bik", movie / "link.tmp");
    fs::rename(movie / "link.tmp", movie / "link.bik");
  });
  if (!swap.IsWatching()) GTEST_SKIP() << "fanotify's permission events need the administrator's right";
  EXPECT_GT(PlayFromScript("movie/link.bik"), 0.0f);
  ASSERT_TRUE(m_player->IsPlaying());
  EXPECT_EQ(swap.Opens(), 1);
  EXPECT_EQ(fs::read_symlink(movie / "link.bik"), "second.bik");
  EXPECT_EQ(Codec()->Handle()->Width, 32u);
  EXPECT_EQ(Codec()->Handle()->Height, 18u);
}

}  // namespace videotest
