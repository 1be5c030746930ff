// The one way the video library has FFmpeg read a clip: from bytes it is handed (a file opened
// once by the caller, or the caller's reader), never by a name; only in the containers the game
// plays; and with every open of another file the clip names refused (a playlist's segments, a
// list's entries, a reference to outside media), so a clip reads its own bytes and nothing else.
// Private to the video library: the player and the reference decoder read through it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/video/Video.h"

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;

namespace platform::video {

// FFmpeg's demuxers a clip may be read with: Ogg, Matroska and WebM, MP4 and QuickTime, AVI,
// Bink, MPEG program and transport streams. No playlist, list of files, picture sequence or
// network reader: those open further files by names found inside the clip.
inline constexpr const char* kClipContainers = "ogg,matroska,mov,avi,bink,mpeg,mpegts";

class cl_ClipInput {
 public:
  cl_ClipInput() = default;
  ~cl_ClipInput() { Close(); }
  cl_ClipInput(const cl_ClipInput&) = delete;
  cl_ClipInput& operator=(const cl_ClipInput&) = delete;

  // Opens the demuxer over file, which the input owns from now on (closed by Close, and at once
  // when the open fails), and reads its streams' parameters. False with Error() saying why.
  bool OpenFile(std::FILE* file);
  // The same over a caller's reader, which must stay valid until Close.
  bool OpenReader(const st_ByteReader& reader);
  // Frees the demuxer and its reading context, and closes an owned file.
  void Close();

  AVFormatContext* Format() const { return m_format; }  // null until opened
  const std::string& Error() const { return m_error; }  // why the last open failed

 private:
  bool Open();
  static int RefuseNestedOpen(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                              AVDictionary** options);
  static void NoteStreamBound(void* context, int level, const char* format, std::va_list args);

  st_ByteReader m_reader;
  std::FILE* m_file = nullptr;  // owned, when opened from a file
  AVIOContext* m_io = nullptr;
  AVFormatContext* m_format = nullptr;
  std::string m_error;
  std::string m_nested;  // the first other file the clip asked to open, refused
  bool m_atStreamBound = false;  // FFmpeg refused a stream past its bound of them
};

}  // namespace platform::video
