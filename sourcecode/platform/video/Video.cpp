#include "platform/video/Video.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/audio/Mixer.h"
#include "platform/os/Path.h"
#include "platform/video/AvWords.h"
#include "platform/video/ClipInput.h"
#include "platform/video/PlaneCopy.h"

namespace platform::video {

namespace {

constexpr int kSoundRate = 44100;
// Sound decoded ahead of what the voice takes is kept up to this many frames, then dropped:
// nothing pulls the mix while the program stalls, and the video must not grow without bound.
constexpr size_t kMaxPendingSoundFrames = kSoundRate * 2;
// Video packets read ahead while the voice is filled, at most: a file whose sound lies far behind
// its pictures is not read into memory whole.
constexpr size_t kMaxQueuedPackets = 256;
constexpr size_t kMaxQueuedBytes = size_t{32} << 20;
// Packets passed over without a picture in one call: a file of packets that hold none is read on
// over the frames that follow, not in one frame.
constexpr int kMaxFailuresPerCall = 64;
// A voice that takes nothing for this long of the clip's clock is mixed by nobody (no device
// pulls the mix): the clip's end does not wait on it.
constexpr double kSoundStallMs = 500.0;

std::string g_error;
audio::ExternalVoice* g_voice = nullptr;
unsigned long (*g_ticks)() = nullptr;

unsigned long MonotonicTicks() {
  using namespace std::chrono;
  return static_cast<unsigned long>(
      static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
}
unsigned long Now() { return g_ticks ? g_ticks() : MonotonicTicks(); }

void SetError(const std::string& text) { g_error = text; }
void SetAvError(const char* what, int code) { SetError(AvFailure(what, code)); }

}  // namespace

struct st_VideoHandle::st_State {
  cl_ClipInput input;
  AVFormatContext* format = nullptr;  // the input's
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  int videoStream = -1, soundStream = -1;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* ahead = nullptr;  // the next picture, decoded and not stored yet
  AVFrame* held = nullptr;   // the last picture passed over for a skipped frame, until a later one shows
  AVFrame* soundFrame = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  audio::ExternalVoice* voice = nullptr;
  std::vector<float> pendingSound;  // interleaved stereo frames not yet taken by the voice
  std::deque<AVPacket*> videoPackets;  // read ahead of the video decoder, in file order
  size_t videoBytes = 0;
  st_FrameBuffersInfo buffers;
  bool registered = false, alpha = false;
  bool readEnded = false;  // the file was read to its end, or could not be read on (readError)
  int readError = 0;
  bool ended = false;      // the video decoder gave its last picture
  bool flushing = false;   // the end of the file was sent to the video decoder
  int64_t decodedFor = -1; // the frame number DoFrame did last
  uint32_t pictures = 0;   // pictures decoded
  uint32_t expected = 0;   // frames the container counts (0: it does not say)
  // Frame numbers of pictures, from their times on the clip's rate: of the first picture's time,
  // the last picture decoded, the picture waiting ahead, the one held, and the one stored last.
  AVRational timeBase{1, 1}, rate{1, 1};
  int64_t firstPts = AV_NOPTS_VALUE;
  int64_t lastIndex = -1, aheadIndex = -1, heldIndex = -1, storedIndex = -1;
  int turn = 0;            // degrees the picture is turned clockwise when shown
  // Play clock: milliseconds since the first picture, less the paused stretches.
  bool started = false;
  unsigned long startTicks = 0, pausedAt = 0;
  bool paused = false;
  // The end's wait for the sound: the sound left to mix when it last went down, and the clock then.
  bool drainWatched = false;
  size_t soundLeft = 0;
  double soundLeftSince = 0.0;
  int32_t volume = 32768;
  int width = 0, height = 0;  // the decoded picture's, before it is turned
  // Faults found and told, per kind, with FFmpeg's words for the first of each.
  bool faultFound[FAULT_KINDS] = {}, faultTaken[FAULT_KINDS] = {};
  std::string faultCause[FAULT_KINDS];
  // Pictures decoded straight into the registered sets (GetBuffer): each set's share of the
  // decoder's buffers, the plane layout every picture of the stream gets (0 undecided, 1 the
  // registered pitches and rows, −1 FFmpeg's own), a pool of buffers in that layout for pictures
  // no set can take, and the set holding the picture of the last frame.
  struct st_SetToken {
    st_State* state;
    int set;
  } tokens[kMaxFrameBufferSets];
  int32_t refs[kMaxFrameBufferSets] = {};
  bool takesBuffers = false;
  int layout = 0;
  int32_t layoutPitch[kPlaneCount] = {}, layoutRows[kPlaneCount] = {};
  AVBufferPool* spare[kPlaneCount] = {};
  int32_t pictureSet = -1;
  uint32_t directPictures = 0, copiedPictures = 0;

  st_State() {
    for (int i = 0; i < kMaxFrameBufferSets; ++i) tokens[i] = {this, i};
  }
};

// ---- Opening and closing

namespace {

// The clip's voice while it is still the sound output; null once the output was taken away
// (the sound library closed under an open clip), so a freed voice is never touched.
audio::ExternalVoice* LiveVoice(const st_VideoHandle::st_State* s) { return s->voice == g_voice ? s->voice : nullptr; }

void FreeState(st_VideoHandle::st_State* s) {
  if (!s) return;
  if (audio::ExternalVoice* voice = LiveVoice(s)) voice->Clear();
  sws_freeContext(s->scaler);
  swr_free(&s->resampler);
  av_frame_free(&s->frame);
  av_frame_free(&s->ahead);
  av_frame_free(&s->held);
  av_frame_free(&s->soundFrame);
  av_packet_free(&s->packet);
  for (AVPacket*& packet : s->videoPackets) av_packet_free(&packet);
  avcodec_free_context(&s->video);
  avcodec_free_context(&s->sound);
  for (AVBufferPool*& pool : s->spare) av_buffer_pool_uninit(&pool);  // freed once its buffers are back
  s->input.Close();
  delete s;
}

// Decoding stays on the caller's thread: the player decodes inside the frame update.
AVCodecContext* OpenDecoder(const AVStream* stream, int flags) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    SetError(std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
    return nullptr;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) {
    SetError("out of memory");
    return nullptr;
  }
  int r = avcodec_parameters_to_context(context, stream->codecpar);
  context->thread_count = 1;
  context->thread_type = 0;
  context->flags |= flags;
  if (r >= 0) r = avcodec_open2(context, codec, nullptr);
  if (r < 0) {
    SetAvError("cannot open the decoder", r);
    avcodec_free_context(&context);
  }
  return context;
}

bool OpenSound(st_VideoHandle::st_State* s) {
  s->sound = OpenDecoder(s->format->streams[s->soundStream], 0);
  if (!s->sound) return false;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  // Zeroed: the copy into it first releases the map of the layout it takes for its old one.
  AVChannelLayout in{};
  if (s->sound->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || s->sound->ch_layout.nb_channels <= 0)
    av_channel_layout_default(&in, std::max(1, s->sound->ch_layout.nb_channels));
  else
    av_channel_layout_copy(&in, &s->sound->ch_layout);
  int r = swr_alloc_set_opts2(&s->resampler, &stereo, AV_SAMPLE_FMT_FLT, kSoundRate, &in, s->sound->sample_fmt,
                              s->sound->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  if (r >= 0) r = swr_init(s->resampler);
  if (r < 0) {
    SetAvError("cannot convert the sound", r);
    return false;
  }
  s->soundFrame = av_frame_alloc();
  return s->soundFrame != nullptr;
}

// Frames from the stream's count, else from its duration or the file's; 0 when none says.
uint32_t CountFrames(const AVFormatContext* format, const AVStream* stream, AVRational rate) {
  if (stream->nb_frames > 0 && stream->nb_frames < UINT32_MAX) return static_cast<uint32_t>(stream->nb_frames);
  double seconds = 0.0;
  if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
    seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  else if (format->duration > 0 && format->duration != AV_NOPTS_VALUE)
    seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  const double frames = seconds * av_q2d(rate) + 0.5;
  return frames >= 1.0 && frames < 4.0e9 ? static_cast<uint32_t>(frames) : 0;
}

// Degrees the clip's picture is turned clockwise when shown, read from its display matrix as
// FFmpeg's own tool reads it: quarter turns (0 for another angle, which the game does not turn).
int ClipTurn(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!matrix || size < 9 * sizeof(int32_t)) return 0;
  double degrees = -std::round(av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)));
  if (!std::isfinite(degrees)) return 0;
  degrees -= 360.0 * std::floor(degrees / 360.0 + 0.9 / 360.0);
  for (const int turn : {90, 180, 270})
    if (std::fabs(degrees - turn) < 1.0) return turn;
  return 0;
}

// ---- pictures straight into the registered sets

// FFmpeg's 4:2:0 order is Y, Cb (U), Cr (V), A; ours Y, Cr, Cb, A: the same swap both ways.
constexpr int kOtherOrder[kPlaneCount] = {0, 2, 1, 3};

AVPixelFormat WantedFormat(const st_VideoHandle::st_State* s) {
  return s->alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
}
int PlaneCount(const st_VideoHandle::st_State* s) { return s->alpha ? 4 : 3; }

// Whether every set's planes can hold the decoder's pictures as they are: rows and pitches the
// decoder's alignment allows, room for its aligned height and the slack it reads past the end.
bool RegisteredLayoutFits(st_VideoHandle::st_State* s, AVCodecContext* context) {
  const st_FrameBuffersInfo& b = s->buffers;
  if (!s->registered || b.setCount < 1) return false;
  int w = s->width, h = s->height;
  int align[AV_NUM_DATA_POINTERS] = {};
  avcodec_align_dimensions2(context, &w, &h, align);
  for (int k = 0; k < PlaneCount(s); ++k) {
    const bool chroma = k == 1 || k == 2;
    const int64_t width = chroma ? (w + 1) / 2 : w, height = chroma ? (h + 1) / 2 : h;
    const st_PlaneBuffer& first = b.sets[0][kOtherOrder[k]];
    const int64_t pitch = first.pitch, rows = first.rows;
    if (pitch < width || (align[k] > 0 && pitch % align[k] != 0) || (rows - height) * pitch < 16 + 64 - 1) return false;
    for (int set = 0; set < b.setCount; ++set) {
      const st_PlaneBuffer& p = b.sets[set][kOtherOrder[k]];
      if (!p.wanted || !p.memory || p.pitch != pitch || p.rows != rows || reinterpret_cast<uintptr_t>(p.memory) % 64 != 0)
        return false;
    }
    s->layoutPitch[k] = static_cast<int32_t>(pitch);
    s->layoutRows[k] = static_cast<int32_t>(rows);
  }
  return true;
}

void ReleaseSetBuffer(void* opaque, uint8_t*) {
  auto* token = static_cast<st_VideoHandle::st_State::st_SetToken*>(opaque);
  --token->state->refs[token->set];
}

// The set a picture's buffers point into, or −1.
int SetOfPicture(const st_VideoHandle::st_State* s, const AVFrame* f) {
  if (!f->buf[0]) return -1;
  const void* opaque = av_buffer_get_opaque(f->buf[0]);
  for (int set = 0; set < kMaxFrameBufferSets; ++set)
    if (opaque == &s->tokens[set]) return set;
  return -1;
}

int FreeSets(const st_VideoHandle::st_State* s, int besides) {
  int free = 0;
  for (int set = 0; set < s->buffers.setCount; ++set) free += set != besides && s->refs[set] == 0;
  return free;
}

// The decoder's picture buffers. Once the registered layout suits it, every picture of the
// stream gets that layout (the decoder wants one pitch throughout): the current set when the
// decoder holds none of it and another set stays free for a copy, else a buffer of the pool.
int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
  auto* s = static_cast<st_VideoHandle::st_State*>(context->opaque);
  if (s->layout == 0) s->layout = RegisteredLayoutFits(s, context) ? 1 : -1;
  if (s->layout < 0 || frame->format != WantedFormat(s) || frame->width != s->width || frame->height != s->height)
    return avcodec_default_get_buffer2(context, frame, flags);
  const int set = s->buffers.currentSet;
  const bool intoSet = s->registered && set >= 0 && set < s->buffers.setCount && s->refs[set] == 0 &&
                       FreeSets(s, set) >= 1;
  for (int k = 0; k < PlaneCount(s); ++k) {
    const size_t size = static_cast<size_t>(s->layoutPitch[k]) * static_cast<size_t>(s->layoutRows[k]);
    uint8_t* memory = intoSet ? s->buffers.sets[set][kOtherOrder[k]].memory : nullptr;
    if (memory) {
      frame->buf[k] = av_buffer_create(memory, size, ReleaseSetBuffer, &s->tokens[set], 0);
      if (frame->buf[k]) ++s->refs[set];
    } else {
      if (!s->spare[k]) s->spare[k] = av_buffer_pool_init(size, nullptr);
      frame->buf[k] = s->spare[k] ? av_buffer_pool_get(s->spare[k]) : nullptr;
    }
    if (!frame->buf[k]) {
      for (int i = 0; i < k; ++i) av_buffer_unref(&frame->buf[i]);
      return AVERROR(ENOMEM);
    }
    frame->data[k] = frame->buf[k]->data;
    frame->linesize[k] = s->layoutPitch[k];
  }
  frame->extended_data = frame->data;
  return 0;
}

// The next picture's set: one the decoder holds none of, other than the shown one's if possible.
void ChooseNextSet(st_VideoHandle::st_State* s) {
  int choice = -1;
  for (int set = 0; set < s->buffers.setCount && choice < 0; ++set)
    if (s->refs[set] == 0 && set != s->pictureSet) choice = set;
  if (choice < 0 && s->pictureSet >= 0 && s->refs[s->pictureSet] == 0) choice = s->pictureSet;
  if (choice >= 0) s->buffers.currentSet = choice;
}

// The clip over the input s opened (opened: false leaves it to say why).
st_VideoHandle* OpenWith(st_VideoHandle::st_State* s, bool opened) {
  if (!opened) {
    SetError(s->input.Error());
    FreeState(s);
    return nullptr;
  }
  s->format = s->input.Format();
  s->videoStream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s->videoStream < 0) {
    SetError("the file has no video stream");
    FreeState(s);
    return nullptr;
  }
  const AVStream* stream = s->format->streams[s->videoStream];
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  // A clip without a rate has no time: reject it rather than divide by zero later.
  if (rate.num <= 0 || rate.den <= 0) {
    SetError("the video stream has no frame rate");
    FreeState(s);
    return nullptr;
  }
  const int width = stream->codecpar->width, height = stream->codecpar->height;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    SetError("the video has no usable picture size");
    FreeState(s);
    return nullptr;
  }
  // A container written as a stream (a recorder's pipe) may count nothing: the frames are then
  // learnt as the clip is read.
  s->expected = CountFrames(s->format, stream, rate);
  s->timeBase = stream->time_base;
  s->rate = rate;
  s->turn = ClipTurn(stream);
  // Cropped exactly to the codec's visible area: FFmpeg otherwise keeps a cropped picture's
  // planes aligned, leaving columns of the frame's padding at its left (a Theora picture offset
  // in its frame), which would be shown squeezed into the picture.
  s->video = OpenDecoder(stream, AV_CODEC_FLAG_UNALIGNED);
  // A turned picture is copied turned, never decoded straight into the sets.
  if (s->video && s->turn == 0 && (s->video->codec->capabilities & AV_CODEC_CAP_DR1)) {
    s->video->opaque = s;
    s->video->get_buffer2 = GetBuffer;
    s->takesBuffers = true;
  }
  s->width = width;
  s->height = height;
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  s->ahead = av_frame_alloc();
  s->held = av_frame_alloc();
  if (!s->video || !s->packet || !s->frame || !s->ahead || !s->held) {
    FreeState(s);
    return nullptr;
  }
  const AVPixFmtDescriptor* pixel = av_pix_fmt_desc_get(s->video->pix_fmt);
  s->alpha = pixel && (pixel->flags & AV_PIX_FMT_FLAG_ALPHA);
  s->soundStream = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, s->videoStream, nullptr, 0);
  if (s->soundStream >= 0 && g_voice) {
    if (!OpenSound(s)) {
      FreeState(s);
      return nullptr;
    }
    s->voice = g_voice;
    s->voice->SetVolume(1.0f);
  }

  auto* handle = new st_VideoHandle;
  const bool quarter = s->turn == 90 || s->turn == 270;
  handle->Width = static_cast<uint32_t>(quarter ? height : width);
  handle->Height = static_cast<uint32_t>(quarter ? width : height);
  handle->Frames = s->expected;
  handle->FrameRate = static_cast<uint32_t>(rate.num);
  handle->FrameRateDiv = static_cast<uint32_t>(rate.den);
  handle->NumTracks = s->soundStream >= 0 ? 1 : 0;
  handle->state = s;
  SetError("");
  return handle;
}

}  // namespace

void SetSoundOutput(audio::ExternalVoice* voice) { g_voice = voice; }
audio::ExternalVoice* GetSoundOutput() { return g_voice; }
void SetClock(unsigned long (*ticks)()) { g_ticks = ticks; }
const char* GetError() { return g_error.c_str(); }

st_VideoHandle* Open(const char* path) {
  if (!path || !*path) {
    SetError("no file name");
    return nullptr;
  }
  // Opened once, as a file alone and without waiting on a pipe, then read through the stream:
  // the data may spell names in another case than the disk does.
  os::en_OpenError why = os::OPEN_OK;
  std::string what;
  std::FILE* file = os::OpenResolved(path, "rb", &why, &what);
  if (!file) {
    SetError(why == os::OPEN_MISSING      ? std::string("no such file")
             : why == os::OPEN_NOT_REGULAR ? "it is " + what + ", not a file"
                                           : "cannot open the file: " + what);
    return nullptr;
  }
  return OpenFile(file);
}

st_VideoHandle* OpenFile(std::FILE* file) {
  auto* s = new st_VideoHandle::st_State;
  return OpenWith(s, s->input.OpenFile(file));
}

st_VideoHandle* OpenReader(const st_ByteReader& reader) {
  auto* s = new st_VideoHandle::st_State;
  return OpenWith(s, s->input.OpenReader(reader));
}

void Close(st_VideoHandle* handle) {
  if (!handle) return;
  FreeState(handle->state);
  delete handle;
}

// ---- Clock

namespace {

// Milliseconds of play since the first picture (0 before it).
double PlayedMs(const st_VideoHandle* h) {
  const st_VideoHandle::st_State* s = h->state;
  if (!s->started) return 0.0;
  const unsigned long now = s->paused ? s->pausedAt : Now();
  return static_cast<double>(static_cast<uint32_t>(now - s->startTicks));
}
double FrameDueMs(const st_VideoHandle* h, double frame) {
  return frame * 1000.0 * h->FrameRateDiv / h->FrameRate;
}

// The clip's time runs from its first picture, not from its open: what the program did in
// between (the frame that opened it, a slow first decode) would otherwise be made up by skipping
// pictures while the sound starts from its beginning.
void StartClock(st_VideoHandle::st_State* s) {
  if (s->started) return;
  s->started = true;
  s->startTicks = Now();
}

}  // namespace

bool Pause(st_VideoHandle* handle, bool pause) {
  if (!handle) return false;
  st_VideoHandle::st_State* s = handle->state;
  if (pause == s->paused) return true;
  if (pause) {
    s->pausedAt = Now();
  } else if (s->started) {
    s->startTicks += static_cast<uint32_t>(Now() - s->pausedAt);
  }
  s->paused = pause;
  return true;
}

uint32_t GetClockMs(const st_VideoHandle* handle) { return handle ? static_cast<uint32_t>(PlayedMs(handle)) : 0; }

bool Wait(st_VideoHandle* handle) {
  if (!handle) return false;
  if (handle->state->paused) return true;
  return PlayedMs(handle) < FrameDueMs(handle, handle->FrameNum);
}

bool ShouldSkip(st_VideoHandle* handle) {
  if (!handle || handle->state->paused) return false;
  return PlayedMs(handle) - FrameDueMs(handle, handle->FrameNum) > FrameDueMs(handle, 1.0);
}

// ---- Sound

namespace {

void FeedVoice(st_VideoHandle::st_State* s) {
  audio::ExternalVoice* voice = LiveVoice(s);
  if (!voice || s->pendingSound.empty()) return;
  // Frames written before the mixer drops the previous clip's sound would be dropped with it.
  if (voice->ClearPending()) return;
  const uint32_t frames = static_cast<uint32_t>(s->pendingSound.size() / 2);
  const uint32_t taken = voice->Write(s->pendingSound.data(), frames);
  s->pendingSound.erase(s->pendingSound.begin(), s->pendingSound.begin() + taken * 2);
  if (s->pendingSound.size() / 2 > kMaxPendingSoundFrames)
    s->pendingSound.erase(s->pendingSound.begin(),
                          s->pendingSound.end() - static_cast<ptrdiff_t>(kMaxPendingSoundFrames * 2));
}

// Resamples count input frames (null: what the resampler still holds) onto the pending sound.
void ResampleSound(st_VideoHandle::st_State* s, const uint8_t** in, int count) {
  const int most = swr_get_out_samples(s->resampler, count);
  if (most <= 0) return;
  const size_t at = s->pendingSound.size();
  s->pendingSound.resize(at + static_cast<size_t>(most) * 2);
  uint8_t* out = reinterpret_cast<uint8_t*>(s->pendingSound.data() + at);
  const int got = swr_convert(s->resampler, &out, most, in, count);
  s->pendingSound.resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
}

// Decodes a sound packet; null drains the decoder and the resampler at the file's end, so the
// sound is heard to its last sample. A corrupt sound packet is dropped; the picture goes on.
void DecodeSound(st_VideoHandle::st_State* s, const AVPacket* packet) {
  if (avcodec_send_packet(s->sound, packet) < 0 && packet) return;
  while (avcodec_receive_frame(s->sound, s->soundFrame) >= 0) {
    ResampleSound(s, const_cast<const uint8_t**>(s->soundFrame->extended_data), s->soundFrame->nb_samples);
    av_frame_unref(s->soundFrame);
  }
  if (!packet) ResampleSound(s, nullptr, 0);
  FeedVoice(s);
}

// Reads the file's next packet: sound is decoded at once, a picture's queued for the video
// decoder. False once the file is read to its end or cannot be read on.
bool ReadPacket(st_VideoHandle::st_State* s) {
  if (s->readEnded) return false;
  const int r = av_read_frame(s->format, s->packet);
  if (r < 0) {
    s->readEnded = true;
    if (r != AVERROR_EOF) s->readError = r;
    if (s->sound) DecodeSound(s, nullptr);
    return false;
  }
  if (s->packet->stream_index == s->videoStream) {
    if (AVPacket* kept = av_packet_alloc()) {
      av_packet_move_ref(kept, s->packet);
      s->videoBytes += static_cast<size_t>(kept->size);
      s->videoPackets.push_back(kept);
    }
  } else if (s->sound && s->packet->stream_index == s->soundStream) {
    DecodeSound(s, s->packet);
  }
  av_packet_unref(s->packet);
  return true;
}

// Keeps the voice's ring full, a second ahead of the mix, reading on past the pictures' packets
// (queued, within their bound): a long frame of a busy machine mixes what was read before it, so
// the sound never runs dry waiting for the pictures.
void ReadSoundAhead(st_VideoHandle::st_State* s) {
  audio::ExternalVoice* voice = LiveVoice(s);
  if (!voice) return;
  FeedVoice(s);
  while (!s->readEnded && s->pendingSound.empty() && !voice->ClearPending() && voice->Queued() < voice->Capacity() &&
         s->videoPackets.size() < kMaxQueuedPackets && s->videoBytes < kMaxQueuedBytes)
    ReadPacket(s);
}

}  // namespace

// ---- Decoding

namespace {

void NoteFault(st_VideoHandle::st_State* s, en_ClipFault kind, const std::string& cause) {
  if (s->faultFound[kind]) return;
  s->faultFound[kind] = true;
  s->faultCause[kind] = cause;
}

// FFmpeg's flags on a picture it decoded only in part, in words.
std::string DamageWords(const AVFrame* f) {
  std::string words;
  const auto add = [&words](const char* what) { words += (words.empty() ? "" : ", ") + std::string(what); };
  if (f->decode_error_flags & FF_DECODE_ERROR_INVALID_BITSTREAM) add("invalid data");
  if (f->decode_error_flags & FF_DECODE_ERROR_MISSING_REFERENCE) add("a picture it refers to is missing");
  if (f->decode_error_flags & FF_DECODE_ERROR_DECODE_SLICES) add("slices that do not decode");
  if (words.empty()) add("damaged");
  return words + "; the decoder concealed it";
}

AVPacket* NextVideoPacket(st_VideoHandle::st_State* s) {
  while (s->videoPackets.empty())
    if (!ReadPacket(s)) return nullptr;
  AVPacket* packet = s->videoPackets.front();
  s->videoPackets.pop_front();
  s->videoBytes -= static_cast<size_t>(packet->size);
  return packet;
}

// The next picture into s->frame: 0; AVERROR_EOF at the end; AVERROR(EAGAIN) when this call
// passed over its share of packets that hold none. A packet that does not decode is noted and
// passed over, the decoder fed on, as FFmpeg's own tool does: a damaged slice is concealed.
int DecodePicture(st_VideoHandle::st_State* s) {
  int failures = 0;
  for (;;) {
    int r = avcodec_receive_frame(s->video, s->frame);
    if (r == 0) {
      if (s->frame->decode_error_flags || (s->frame->flags & AV_FRAME_FLAG_CORRUPT))
        NoteFault(s, FAULT_PICTURE, DamageWords(s->frame));
      return 0;
    }
    if (r == AVERROR_EOF) return r;
    if (r != AVERROR(EAGAIN)) {
      NoteFault(s, FAULT_PICTURE, AvErrorWords(r));
      if (++failures >= kMaxFailuresPerCall) return AVERROR(EAGAIN);
    }
    if (s->flushing) return AVERROR_EOF;  // a decoder that fails while it drains gives no more
    AVPacket* packet = NextVideoPacket(s);
    if (!packet) {
      // The end of the file (or a read failure): drain what the decoder still holds.
      s->flushing = true;
      avcodec_send_packet(s->video, nullptr);
      continue;
    }
    r = avcodec_send_packet(s->video, packet);
    av_packet_free(&packet);
    if (r < 0) {
      NoteFault(s, FAULT_PICTURE, AvErrorWords(r));
      if (++failures >= kMaxFailuresPerCall) return AVERROR(EAGAIN);
    }
  }
}

// The pictures are over: the clip's frames end with the last picture's, and what ended it short
// is noted (a packet that did not decode is told with the end when not one picture did).
void EndPictures(st_VideoHandle* h) {
  st_VideoHandle::st_State* s = h->state;
  s->ended = true;
  h->Frames = static_cast<uint32_t>(s->lastIndex + 1);
  h->FrameNum = std::min(h->FrameNum, h->Frames);
  if (s->pictures == 0) {
    NoteFault(s, FAULT_NO_PICTURE,
              s->faultFound[FAULT_PICTURE] ? s->faultCause[FAULT_PICTURE]
              : s->readError              ? AvErrorWords(s->readError)
                                          : std::string("no packet holds one"));
    s->faultTaken[FAULT_PICTURE] = true;
  } else if (s->readError) {
    NoteFault(s, FAULT_READ, AvErrorWords(s->readError));
  } else if (s->expected > h->Frames + 1) {
    // One frame of slack: a count from the duration may round up.
    NoteFault(s, FAULT_CUT_SHORT, "the file ends early");
  }
}

// Frames of a gap between two pictures' times taken as it stands, at most: a time further on is
// a damaged one, which would hold a picture for hours.
constexpr int64_t kMaxGapSeconds = 10;

// The frame number of a decoded picture: its time from the first picture's, on the clip's rate
// (an encoder drops a picture that repeats the last, a damaged clip loses some), always after the
// last picture's.
int64_t FrameOf(st_VideoHandle::st_State* s, const AVFrame* f) {
  int64_t frame = s->lastIndex + 1;
  if (const int64_t pts = f->best_effort_timestamp; pts != AV_NOPTS_VALUE) {
    if (s->firstPts == AV_NOPTS_VALUE) s->firstPts = pts;
    const int64_t at = av_rescale_q_rnd(pts - s->firstPts, s->timeBase, av_inv_q(s->rate), AV_ROUND_NEAR_INF);
    const int64_t most = s->lastIndex + 1 + kMaxGapSeconds * std::max(1, s->rate.num / std::max(1, s->rate.den));
    if (at > frame && at <= most) frame = at;
  }
  return s->lastIndex = std::min<int64_t>(frame, UINT32_MAX - 2);
}

bool HasPicture(const AVFrame* f) { return f && f->buf[0]; }

// The next picture into ahead, unless one waits there already: 0; AVERROR_EOF once none is left;
// AVERROR(EAGAIN) when this call passed over its share of packets that hold none.
int FetchPicture(st_VideoHandle* h) {
  st_VideoHandle::st_State* s = h->state;
  if (HasPicture(s->ahead)) return 0;
  if (s->ended) return AVERROR_EOF;
  const int r = DecodePicture(s);
  if (r == AVERROR(EAGAIN)) return r;
  if (r < 0) {
    EndPictures(h);
    return AVERROR_EOF;
  }
  ++s->pictures;
  StartClock(s);
  s->aheadIndex = FrameOf(s, s->frame);
  h->Frames = std::max(h->Frames, static_cast<uint32_t>(s->aheadIndex + 1));
  av_frame_move_ref(s->ahead, s->frame);
  return 0;
}

// Whether a picture decoded straight into a set is shown from there as it is: it starts at its
// set's planes (not cropped inside them) and has the clip's size.
bool FillsItsSet(const st_VideoHandle::st_State* s, const AVFrame* f) {
  if (f->width != s->width || f->height != s->height) return false;
  for (int k = 0; k < PlaneCount(s); ++k)
    if (!f->buf[k] || f->data[k] != f->buf[k]->data) return false;
  return true;
}

// Writes the decoded picture into the registered planes, turned as the clip says; other pixel
// formats (and a picture whose size changed mid-clip) are converted to 4:2:0 of the clip's size
// first, as FFmpeg's own tool converts them.
bool StorePicture(st_VideoHandle* h, const AVFrame* f) {
  st_VideoHandle::st_State* s = h->state;
  if (!s->registered) return true;
  if (const int set = SetOfPicture(s, f); set >= 0 && FillsItsSet(s, f)) {
    ++s->directPictures;
    s->pictureSet = set;
    ChooseNextSet(s);
    return true;
  }
  // A set the decoder holds none of: the current one, or another.
  int target = s->buffers.currentSet;
  if (s->refs[target] != 0)
    for (target = 0; target < s->buffers.setCount && s->refs[target] != 0; ++target) {
    }
  if (target == s->buffers.setCount) return true;  // none free: the previous picture stays
  const AVPixelFormat wanted = WantedFormat(s);
  const uint8_t* planes[4] = {f->data[0], f->data[1], f->data[2], f->data[3]};
  int pitches[4] = {f->linesize[0], f->linesize[1], f->linesize[2], f->linesize[3]};
  uint8_t* converted[4] = {};
  int convertedPitch[4] = {};
  if (f->format != wanted || f->width != s->width || f->height != s->height) {
    s->scaler = sws_getCachedContext(s->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), s->width,
                                     s->height, wanted, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!s->scaler || av_image_alloc(converted, convertedPitch, s->width, s->height, wanted, 32) < 0) {
      SetError("cannot convert the picture");
      return false;
    }
    sws_scale(s->scaler, f->data, f->linesize, 0, f->height, converted, convertedPitch);
    for (int i = 0; i < 4; ++i) {
      planes[i] = converted[i];
      pitches[i] = convertedPitch[i];
    }
  }
  const st_PlaneBuffer* set = s->buffers.sets[target];
  for (int p = 0; p < kPlaneCount; ++p) {
    if (!set[p].wanted || !set[p].memory || !planes[kOtherOrder[p]]) continue;
    const bool chroma = p == kPlaneCr || p == kPlaneCb;
    const uint32_t width = static_cast<uint32_t>(chroma ? (s->width + 1) / 2 : s->width);
    const uint32_t height = static_cast<uint32_t>(chroma ? (s->height + 1) / 2 : s->height);
    CopyPlaneTurned(set[p].memory, set[p].pitch, planes[kOtherOrder[p]], pitches[kOtherOrder[p]], width, height,
                    s->turn);
  }
  if (converted[0]) av_freep(&converted[0]);
  ++s->copiedPictures;
  s->pictureSet = target;
  ChooseNextSet(s);
  return true;
}

// Stores a picture as frame number index's: the one shown from now on.
bool StoreAsShown(st_VideoHandle* h, AVFrame* f, int64_t index) {
  st_VideoHandle::st_State* s = h->state;
  const bool stored = StorePicture(h, f);
  av_frame_unref(f);
  av_frame_unref(s->held);  // a later picture shows: the one passed over before it was not the last
  if (stored) s->storedIndex = index;
  return stored;
}

}  // namespace

bool DoFrame(st_VideoHandle* handle) {
  if (!handle) return false;
  st_VideoHandle::st_State* s = handle->state;
  ReadSoundAhead(s);
  if (s->decodedFor == handle->FrameNum) return true;
  const int r = FetchPicture(handle);
  if (r == AVERROR(EAGAIN)) return false;
  bool shown = true;
  if (r == 0 && s->aheadIndex <= handle->FrameNum) {
    shown = StoreAsShown(handle, s->ahead, s->aheadIndex);
  } else if (r < 0) {
    // The end: the picture of a last frame that was skipped is shown after all.
    if (!HasPicture(s->held)) return false;
    shown = StoreAsShown(handle, s->held, s->heldIndex);
  }
  // Otherwise the next picture's time lies later: the one shown stays for this frame.
  s->decodedFor = handle->FrameNum;
  if (!shown) EndPictures(handle);
  return shown;
}

void NextFrame(st_VideoHandle* handle) {
  if (!handle) return;
  st_VideoHandle::st_State* s = handle->state;
  // The pictures of a frame skipped are decoded now: later pictures depend on them. The last is
  // held in case no later one comes. Not into a set: the sets stay free for the picture shown.
  if (s->decodedFor != handle->FrameNum) {
    const bool registered = s->registered;
    s->registered = false;
    int r = 0;
    while ((r = FetchPicture(handle)) == 0 && s->aheadIndex <= handle->FrameNum) {
      av_frame_unref(s->held);
      av_frame_move_ref(s->held, s->ahead);
      s->heldIndex = s->aheadIndex;
    }
    s->registered = registered;
    if (r == AVERROR(EAGAIN)) return;  // read on at the next call, FrameNum where it was
  }
  const uint32_t next = handle->FrameNum + 1;
  handle->FrameNum = s->ended ? std::min(next, handle->Frames) : next;
}

bool Ended(const st_VideoHandle* handle) {
  if (!handle) return true;
  const st_VideoHandle::st_State* s = handle->state;
  return s->ended && !HasPicture(s->ahead) && !HasPicture(s->held);
}

int64_t GetPictureFrame(const st_VideoHandle* handle) { return handle ? handle->state->storedIndex : -1; }

bool Finished(st_VideoHandle* handle) {
  if (!handle || !Ended(handle) || handle->FrameNum < handle->Frames || handle->state->paused) return false;
  st_VideoHandle::st_State* s = handle->state;
  // The last picture is shown for its whole frame, as every other.
  const double played = PlayedMs(handle);
  if (played < FrameDueMs(handle, handle->Frames)) return false;
  audio::ExternalVoice* voice = LiveVoice(s);
  if (!voice) return true;
  // The sound is heard to its end, the sound after the last picture in the file included.
  ReadSoundAhead(s);
  const size_t left = voice->Queued() + s->pendingSound.size() / 2;
  if (s->readEnded && left == 0) return true;
  if (!s->drainWatched || left != s->soundLeft) {
    s->drainWatched = true;
    s->soundLeft = left;
    s->soundLeftSince = played;
    return false;
  }
  return played - s->soundLeftSince >= kSoundStallMs;
}

bool TakeFault(st_VideoHandle* handle, st_ClipFault* fault) {
  if (!handle || !fault) return false;
  st_VideoHandle::st_State* s = handle->state;
  for (int kind = 0; kind < FAULT_KINDS; ++kind) {
    if (!s->faultFound[kind] || s->faultTaken[kind]) continue;
    // Until a picture decodes, a packet that did not may yet be told with the end it leads to.
    if (kind == FAULT_PICTURE && s->pictures == 0) continue;
    s->faultTaken[kind] = true;
    fault->kind = static_cast<en_ClipFault>(kind);
    fault->cause = s->faultCause[kind].c_str();
    fault->pictures = s->pictures;
    fault->expected = s->expected;
    return true;
  }
  return false;
}

void SetVolume(st_VideoHandle* handle, uint32_t track, int32_t volume) {
  if (!handle || track >= handle->NumTracks) return;
  st_VideoHandle::st_State* s = handle->state;
  s->volume = std::clamp(volume, 0, 32768);
  if (audio::ExternalVoice* voice = LiveVoice(s)) voice->SetVolume(static_cast<float>(s->volume) / 32768.0f);
}

int32_t GetVolume(const st_VideoHandle* handle, uint32_t track) {
  return handle && track < handle->NumTracks ? handle->state->volume : 0;
}

void GetFrameBuffersInfo(const st_VideoHandle* handle, st_FrameBuffersInfo* info) {
  if (!handle || !info) return;
  *info = st_FrameBuffersInfo();
  info->setCount = handle->state->takesBuffers ? kMaxFrameBufferSets : 1;
  info->currentSet = handle->state->buffers.currentSet;
  info->yaWidth = handle->Width;
  info->yaHeight = handle->Height;
  info->chromaWidth = (handle->Width + 1) / 2;
  info->chromaHeight = (handle->Height + 1) / 2;
  for (st_PlaneBuffer* set : info->sets) {
    set[kPlaneY].wanted = set[kPlaneCr].wanted = set[kPlaneCb].wanted = true;
    set[kPlaneA].wanted = handle->state->alpha;
  }
}

void RegisterFrameBuffers(st_VideoHandle* handle, const st_FrameBuffersInfo* info) {
  if (!handle || !info) return;
  st_VideoHandle::st_State* s = handle->state;
  st_FrameBuffersInfo expected;
  GetFrameBuffersInfo(handle, &expected);
  // Only the sizes this clip reported are trusted: the copies write exactly that much, and the
  // decoder only as many rows as each plane says it holds.
  bool fits = info->yaWidth == expected.yaWidth && info->yaHeight == expected.yaHeight &&
              info->chromaWidth == expected.chromaWidth && info->chromaHeight == expected.chromaHeight &&
              info->setCount >= 1 && info->setCount <= expected.setCount && info->currentSet >= 0 &&
              info->currentSet < info->setCount;
  for (int set = 0; set < info->setCount && fits; ++set)
    for (int p = 0; p < kPlaneCount; ++p) {
      const st_PlaneBuffer& b = info->sets[set][p];
      const bool chroma = p == kPlaneCr || p == kPlaneCb;
      const uint32_t width = chroma ? info->chromaWidth : info->yaWidth, height = chroma ? info->chromaHeight : info->yaHeight;
      fits = !b.memory || (b.pitch >= static_cast<int32_t>(width) && (b.rows == 0 || b.rows >= static_cast<int32_t>(height)));
      if (!fits) break;
    }
  if (!fits) {
    SetError("frame buffers of another size");
    s->registered = false;
    return;
  }
  s->buffers = *info;
  s->registered = true;
}

int32_t GetPictureSet(const st_VideoHandle* handle) { return handle ? handle->state->pictureSet : -1; }

int32_t GetNextFrameSet(const st_VideoHandle* handle) { return handle ? handle->state->buffers.currentSet : 0; }

void GetPictureCounts(const st_VideoHandle* handle, uint32_t* direct, uint32_t* copied) {
  if (direct) *direct = handle ? handle->state->directPictures : 0;
  if (copied) *copied = handle ? handle->state->copiedPictures : 0;
}

}  // namespace platform::video
