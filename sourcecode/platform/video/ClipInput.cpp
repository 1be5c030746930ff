#include "platform/video/ClipInput.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

#include "platform/video/AvWords.h"

namespace platform::video {

namespace {

constexpr int kIoBufferSize = 32768;

// ---- an open file as a reader

int ReadOpenFile(void* opaque, uint8_t* buffer, int size) {
  auto* file = static_cast<std::FILE*>(opaque);
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
  if (got > 0) return static_cast<int>(got);
  return std::ferror(file) ? -1 : 0;
}

int64_t SeekOpenFile(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(opaque);
  if (whence == 0x10000) {
    struct stat st {};
    return fstat(fileno(file), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  }
  if (fseeko(file, static_cast<off_t>(offset), whence) != 0) return -1;
  return static_cast<int64_t>(ftello(file));
}

// ---- the reader as FFmpeg's

int ReadThunk(void* opaque, uint8_t* buffer, int size) {
  const auto* reader = static_cast<const st_ByteReader*>(opaque);
  const int n = reader->read(reader->opaque, buffer, size);
  return n > 0 ? n : n == 0 ? AVERROR_EOF : AVERROR(EIO);
}

int64_t SeekThunk(void* opaque, int64_t offset, int whence) {
  const auto* reader = static_cast<const st_ByteReader*>(opaque);
  if (!reader->seek) return -1;
  return reader->seek(reader->opaque, offset, whence == AVSEEK_SIZE ? 0x10000 : whence & ~AVSEEK_FORCE);
}

}  // namespace

// A demuxer that would read a file the clip names (a playlist's segment, a list's entry, a
// movie's reference to outside media) gets none: the clip is read from its own bytes alone.
int cl_ClipInput::RefuseNestedOpen(AVFormatContext* format, AVIOContext**, const char* url, int, AVDictionary**) {
  auto* input = static_cast<cl_ClipInput*>(format->opaque);
  if (input && input->m_nested.empty()) input->m_nested = url ? url : "";
  return AVERROR(EPERM);
}

// FFmpeg tells a container past its bound of streams (max_streams) only in its log, and hands back
// "out of memory", which reads like the machine's fault: a failure it logs on one of our clips
// while the clip is at that bound is the bound.
void cl_ClipInput::NoteStreamBound(void* context, int level, const char*, std::va_list) {
  if (level > AV_LOG_ERROR || !context || *static_cast<const AVClass* const*>(context) != avformat_get_class()) return;
  const auto* format = static_cast<const AVFormatContext*>(context);
  if (format->io_open != RefuseNestedOpen || !format->opaque || format->nb_streams < unsigned(format->max_streams)) return;
  static_cast<cl_ClipInput*>(format->opaque)->m_atStreamBound = true;
}

bool cl_ClipInput::OpenFile(std::FILE* file) {
  Close();
  if (!file) {
    m_error = "no file";
    return false;
  }
  m_file = file;
  st_ByteReader reader;
  reader.opaque = file;
  reader.read = ReadOpenFile;
  reader.seek = SeekOpenFile;
  m_reader = reader;
  return Open();
}

bool cl_ClipInput::OpenReader(const st_ByteReader& reader) {
  Close();
  if (!reader.read) {
    m_error = "no reader";
    return false;
  }
  m_reader = reader;
  return Open();
}

bool cl_ClipInput::Open() {
  // Failures are told through Error(); FFmpeg's own console lines would only repeat them.
  av_log_set_level(AV_LOG_QUIET);
  static std::once_flag noted;
  std::call_once(noted, [] { av_log_set_callback(NoteStreamBound); });
  m_error.clear();
  m_nested.clear();
  m_atStreamBound = false;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  m_format = avformat_alloc_context();
  if (buffer)
    m_io = avio_alloc_context(buffer, kIoBufferSize, 0, &m_reader, ReadThunk, nullptr,
                              m_reader.seek ? SeekThunk : nullptr);
  if (!m_format || !m_io) {
    if (!m_io) av_free(buffer);
    m_error = "out of memory";
    Close();
    return false;
  }
  m_format->pb = m_io;
  m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
  m_format->opaque = this;
  m_format->io_open = RefuseNestedOpen;
  // Each holds on its own: no protocol may be opened by name, and only these demuxers read.
  m_format->protocol_whitelist = av_strdup("");
  m_format->format_whitelist = av_strdup(kClipContainers);
  if (!m_format->protocol_whitelist || !m_format->format_whitelist) {
    m_error = "out of memory";
    Close();
    return false;
  }
  // Told by content first, so that a container the game does not play is named in the refusal;
  // the probe's bytes are kept for the open, which tells it again the same way.
  const AVInputFormat* found = nullptr;
  int r = av_probe_input_buffer2(m_io, &found, "", nullptr, 0, 0);
  if (r >= 0 && found && av_match_list(found->name, kClipContainers, ',') <= 0) {
    m_error = std::string(found->name) + " (" + (found->long_name ? found->long_name : "?") +
              ") is not a container the game plays";
    Close();
    return false;
  }
  const int streamBound = m_format->max_streams;
  if (r >= 0) r = avformat_open_input(&m_format, nullptr, nullptr, nullptr);
  if (r < 0) {
    m_error = AvFailure("cannot open the file", r);
  } else if ((r = avformat_find_stream_info(m_format, nullptr)) < 0) {
    m_error = AvFailure("cannot read the streams", r);
  }
  if (r < 0) {
    if (r == AVERROR(ENOMEM) && m_atStreamBound)
      m_error = "the file holds too many streams (more than " + std::to_string(streamBound) + ")";
    if (!m_nested.empty()) m_error = "it names another file ('" + m_nested + "'), which is not read";
    Close();
    return false;
  }
  return true;
}

void cl_ClipInput::Close() {
  // A failed avformat_open_input has freed the context already and set it to null.
  avformat_close_input(&m_format);
  if (m_io) {
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

}  // namespace platform::video
