/*
 * Encodes painted pictures and generated sound into a clip file, lists where a clip's video
 * packets lie, and decodes a clip picture by picture into packed 4:2:0 planes. WriteClip sets up
 * the video encoder and stream, and optionally a sound encoder and stream, then writes the header.
 * For each frame it converts the painted BGRA pixels to YUV420P, encodes them, and encodes the
 * sound up to that frame's end; it then drains both encoders and writes the trailer.
 * VideoPacketSpans and cl_ReferenceDecoder read through cl_ClipInput, so they accept only what the
 * player opens. The decoder gives frames only after a successful Open, and Close readies it for
 * another.
 */
#include "platform/video/ClipTools.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/os/Path.h"
#include "platform/video/AvWords.h"
#include "platform/video/ClipInput.h"

namespace platform::video {

namespace {

// Everything one encode needs, freed in one place.
struct st_Encoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* samples = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  bool headerWritten = false;

  // Every early return of WriteClip lands here, and each free call takes a null member, so a
  // half-built encoder is freed the same way. No trailer is written here: a failed clip's file
  // stays as far as it got.
  ~st_Encoder() {
    sws_freeContext(scaler);
    av_frame_free(&picture);
    av_frame_free(&samples);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends a frame (null: the end) and writes every packet that comes out.
  int Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    // After one send, packets are received until EAGAIN (the codec wants more input) or EOF
    // (drained after a null frame); both count as success.
    int r = avcodec_send_frame(codec, frame);
    while (r >= 0) {
      r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      // Packets carry the codec's time base and are rescaled to the stream's, which the muxer may
      // have changed at the header: pts 3 at 1/25 becomes 120 at 1/1000.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(format, packet);
    }
    return r;
  }
};

// Null with the reason in error, for an unknown encoder name or a failed allocation.
AVCodecContext* MakeCodec(const std::string& name, std::string* error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  if (!codec) {
    *error = "no encoder " + name;
    return nullptr;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) *error = "out of memory";
  return context;
}

}  // namespace

bool WriteClip(const std::string& path, const st_ClipSettings& c, const PaintFrame& paint, const MakeSound& sound,
               std::string* error) {
  std::string scratch;
  // A caller that passes no error still gets the messages written somewhere.
  if (!error) error = &scratch;
  // The rate fields are later divisors in av_rescale and the frame duration, so all five must be
  // positive.
  if (c.width <= 0 || c.height <= 0 || c.rateNum <= 0 || c.rateDen <= 0 || c.frames <= 0) {
    *error = "bad clip settings";
    return false;
  }
  st_Encoder e;
  int r = avformat_alloc_output_context2(&e.format, nullptr, c.container.c_str(), path.c_str());
  if (r < 0 || !e.format) {
    *error = AvFailure("no muxer", r);
    return false;
  }
  // The same clip in the same bytes: left to itself the muxer numbers an Ogg stream at random (and
  // Matroska's segment), so every run wrote another file.
  e.format->flags |= AVFMT_FLAG_BITEXACT;
  // Video.
  if (!(e.video = MakeCodec(c.videoCodec, error))) return false;
  e.video->width = c.width;
  e.video->height = c.height;
  // The time base is the frame interval, so a picture's pts is its index: at 25/1, frame i lies at
  // i/25 s.
  e.video->time_base = AVRational{c.rateDen, c.rateNum};
  e.video->framerate = AVRational{c.rateNum, c.rateDen};
  e.video->pix_fmt = AV_PIX_FMT_YUV420P;
  e.video->gop_size = 12;
  e.video->max_b_frames = c.bFrames;
  e.video->thread_count = 1;
  if (c.bitRate > 0) {
    e.video->bit_rate = c.bitRate;
  } else {
    e.video->flags |= AV_CODEC_FLAG_QSCALE;
    // With no bit rate, a fixed quantiser: quality 4 becomes a global_quality of 4 × FF_QP2LAMBDA.
    e.video->global_quality = FF_QP2LAMBDA * c.quality;
  }
  // This container wants the codec's headers in its own header, not in the stream.
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  // An empty option string skips parsing; a malformed one frees the partial dictionary before
  // returning.
  if (!c.codecOptions.empty() && (r = av_dict_parse_string(&options, c.codecOptions.c_str(), "=", ":", 0)) < 0) {
    av_dict_free(&options);
    *error = AvFailure("bad encoder options", r);
    return false;
  }
  // avcodec_open2 takes out the options it uses; what stays in the dictionary is freed unchecked,
  // so unknown keys are ignored.
  r = avcodec_open2(e.video, e.video->codec, &options);
  av_dict_free(&options);
  if (r < 0) {
    *error = AvFailure("cannot open the video encoder", r);
    return false;
  }
  e.videoStream = avformat_new_stream(e.format, nullptr);
  if (!e.videoStream) {
    *error = "out of memory";
    return false;
  }
  e.videoStream->time_base = e.video->time_base;
  e.videoStream->avg_frame_rate = e.video->framerate;
  // Copied after the open so that the parameters hold what the open set, such as the global
  // header.
  avcodec_parameters_from_context(e.videoStream->codecpar, e.video);
  // A multiple of 360 (0, 360, -360) writes no matrix; -90 leaves -90 and writes one.
  if (c.rotation % 360 != 0) {
    auto* matrix = reinterpret_cast<int32_t*>(
        av_stream_new_side_data(e.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    if (!matrix) {
      *error = "out of memory";
      return false;
    }
    // FFmpeg's MP4 muxer writes the matrix mirrored to how its reader gives it back: the clip is
    // read back turned rotation degrees clockwise (as a phone's portrait clip, -90 as FFmpeg
    // counts, counter-clockwise).
    av_display_rotation_set(matrix, c.rotation);
  }
  // Sound.
  if (!c.soundCodec.empty()) {
    if (!(e.sound = MakeCodec(c.soundCodec, error))) return false;
    const AVCodec* codec = e.sound->codec;
    e.sound->sample_rate = c.soundRate;
    AVChannelLayout stereo;
    // The sound is always stereo, whatever the codec's default.
    av_channel_layout_default(&stereo, 2);
    av_channel_layout_copy(&e.sound->ch_layout, &stereo);
    // The encoder's first listed sample format, or planar float when it lists none; the copy loop
    // below fills only FLTP, S16 and FLT.
    e.sound->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    // A time base of one sample frame, so sound pts count sample frames.
    e.sound->time_base = AVRational{1, c.soundRate};
    if (c.soundCodec == "libvorbis") e.sound->global_quality = FF_QP2LAMBDA * 3, e.sound->flags |= AV_CODEC_FLAG_QSCALE;
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = avcodec_open2(e.sound, codec, nullptr)) < 0) {
      *error = AvFailure("cannot open the sound encoder", r);
      return false;
    }
    if (!(e.soundStream = avformat_new_stream(e.format, nullptr))) {
      *error = "out of memory";
      return false;
    }
    e.soundStream->time_base = e.sound->time_base;
    avcodec_parameters_from_context(e.soundStream->codecpar, e.sound);
  }
  // A muxer flagged AVFMT_NOFILE opens no file of its own.
  if (!(e.format->oformat->flags & AVFMT_NOFILE) && (r = avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
    *error = AvFailure("cannot create " + path, r);
    return false;
  }
  // As a recorder writes into a pipe: the muxer cannot go back for the length or an index.
  if (c.streamed && e.format->pb) e.format->pb->seekable = 0;
  if ((r = avformat_write_header(e.format, nullptr)) < 0) {
    *error = AvFailure("cannot write the header", r);
    return false;
  }
  e.packet = av_packet_alloc();
  e.picture = av_frame_alloc();
  e.picture->format = AV_PIX_FMT_YUV420P;
  e.picture->width = c.width;
  e.picture->height = c.height;
  if (!e.packet || av_frame_get_buffer(e.picture, 0) < 0) {
    *error = "out of memory";
    return false;
  }
  // The painted words are read as BGRA bytes, which is how a 0xAARRGGBB word lies in memory on a
  // little-endian machine.
  e.scaler = sws_getContext(c.width, c.height, AV_PIX_FMT_BGRA, c.width, c.height, AV_PIX_FMT_YUV420P,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
  std::vector<uint32_t> pixels(static_cast<size_t>(c.width) * c.height);

  // The encoder's fixed frame size; when it reports none, 1024. Without sound it is 0, and the
  // buffers below are empty.
  const int frameSize = e.sound ? (e.sound->frame_size > 0 ? e.sound->frame_size : 1024) : 0;
  if (e.sound) {
    e.samples = av_frame_alloc();
    e.samples->format = e.sound->sample_fmt;
    e.samples->sample_rate = c.soundRate;
    e.samples->nb_samples = frameSize;
    av_channel_layout_copy(&e.samples->ch_layout, &e.sound->ch_layout);
    if (av_frame_get_buffer(e.samples, 0) < 0) {
      *error = "out of memory";
      return false;
    }
  }
  std::vector<float> stereo(static_cast<size_t>(frameSize) * 2);
  int64_t soundDone = 0;
  // Sample frames for the whole clip: 25 frames at 25/1 and 44100 Hz give 44100.
  const int64_t soundTotal =
      e.sound ? av_rescale(c.frames, static_cast<int64_t>(c.soundRate) * c.rateDen, c.rateNum) : 0;

  for (int i = 0; i < c.frames; ++i) {
    // Each picture starts opaque black, so paint may leave pixels untouched.
    std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
    paint(i, pixels.data());
    // The encoder may still hold the previous picture's buffers; this gives the frame its own
    // before it is overwritten.
    if ((r = av_frame_make_writable(e.picture)) < 0) break;
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(pixels.data())};
    const int inPitch[1] = {c.width * 4};
    sws_scale(e.scaler, in, inPitch, 0, c.height, e.picture->data, e.picture->linesize);
    e.picture->pts = i;
    if ((r = e.Encode(e.video, e.videoStream, e.picture)) < 0) break;
    // Sound up to the end of this picture, in the encoder's frame size.
    const int64_t soundUntil = av_rescale(i + 1, static_cast<int64_t>(c.soundRate) * c.rateDen, c.rateNum);
    while (e.sound && soundDone + frameSize <= std::max(soundUntil, int64_t(0)) && soundDone < soundTotal) {
      std::fill(stereo.begin(), stereo.end(), 0.0f);
      // Without a sound callback, the zeroed buffer is encoded as silence.
      if (sound) sound(soundDone, stereo.data(), frameSize);
      if ((r = av_frame_make_writable(e.samples)) < 0) break;
      for (int s = 0; s < frameSize; ++s) {
        for (int ch = 0; ch < 2; ++ch) {
          // Clamped so that v × 32767 stays within the 16-bit range.
          const float v = std::clamp(stereo[static_cast<size_t>(s) * 2 + ch], -1.0f, 1.0f);
          switch (e.sound->sample_fmt) {
            // Planar float writes each channel to its own plane; S16 and FLT interleave the pair
            // in plane 0.
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(e.samples->data[ch])[s] = v; break;
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(e.samples->data[0])[s * 2 + ch] = static_cast<int16_t>(v * 32767.0f); break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(e.samples->data[0])[s * 2 + ch] = v; break;
            default: break;
          }
        }
      }
      e.samples->pts = soundDone;
      soundDone += frameSize;
      if ((r = e.Encode(e.sound, e.soundStream, e.samples)) < 0) break;
    }
    // A failure inside the sound loop also ends the picture loop, with r carrying the code.
    if (r < 0) break;
  }
  // A null frame drains each encoder of the packets it still holds back, such as reordered
  // B-frames.
  if (r >= 0) r = e.Encode(e.video, e.videoStream, nullptr);
  if (r >= 0 && e.sound) r = e.Encode(e.sound, e.soundStream, nullptr);
  if (r < 0) {
    *error = AvFailure("cannot encode", r);
    return false;
  }
  if ((r = av_write_trailer(e.format)) < 0) {
    *error = AvFailure("cannot finish the file", r);
    return false;
  }
  return true;
}

bool VideoPacketSpans(const std::string& path, std::vector<st_PacketSpan>* spans) {
  spans->clear();
  cl_ClipInput input;
  // A file that cannot be opened gives a null FILE, which OpenFile refuses with a false.
  if (!input.OpenFile(os::OpenResolved(path.c_str(), "rb"))) return false;
  const int stream = av_find_best_stream(input.Format(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVPacket* packet = av_packet_alloc();
  if (stream < 0 || !packet) {
    av_packet_free(&packet);
    return false;
  }
  // Reading stops at the end or at the first read failure; either way the spans gathered so far
  // are returned with true.
  while (av_read_frame(input.Format(), packet) >= 0) {
    // Only packets with a known file position (pos ≥ 0) are listed.
    if (packet->stream_index == stream && packet->pos >= 0)
      spans->push_back({packet->pos, packet->size, (packet->flags & AV_PKT_FLAG_KEY) != 0});
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return true;
}

// ---- The reference decoder

struct cl_ReferenceDecoder::st_Impl {
  cl_ClipInput input;
  // Borrowed from input; Close frees it there and only clears this pointer.
  AVFormatContext* format = nullptr;  // the input's
  AVCodecContext* video = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  bool flushing = false;
};

cl_ReferenceDecoder::cl_ReferenceDecoder() : m_impl(new st_Impl) {}
cl_ReferenceDecoder::~cl_ReferenceDecoder() {
  Close();
  delete m_impl;
}

// Safe to call repeatedly: each free call nulls its pointer. Once video is null, Next returns
// false until the next Open.
void cl_ReferenceDecoder::Close() {
  sws_freeContext(m_impl->scaler);
  av_frame_free(&m_impl->frame);
  av_packet_free(&m_impl->packet);
  avcodec_free_context(&m_impl->video);
  m_impl->input.Close();
  m_impl->format = nullptr;
  m_impl->scaler = nullptr;
  m_impl->stream = -1;
  m_impl->flushing = false;
}

bool cl_ReferenceDecoder::Open(const std::string& path) {
  // A failure after this point leaves the partly opened state in place; the next Close or the
  // destructor frees it.
  Close();
  // Read as the player reads: the file opened once, its bytes through the clip input.
  if (!m_impl->input.OpenFile(os::OpenResolved(path.c_str(), "rb"))) return false;
  m_impl->format = m_impl->input.Format();
  const AVCodec* codec = nullptr;
  m_impl->stream = av_find_best_stream(m_impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (m_impl->stream < 0 || !codec) return false;
  m_impl->video = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(m_impl->video, m_impl->format->streams[m_impl->stream]->codecpar);
  m_impl->video->thread_count = 1;
  // FFmpeg keeps a cropped picture's planes aligned unless asked, leaving columns of the frame's
  // padding at its left: the visible area exactly.
  m_impl->video->flags |= AV_CODEC_FLAG_UNALIGNED;
  if (avcodec_open2(m_impl->video, codec, nullptr) < 0) return false;
  m_impl->packet = av_packet_alloc();
  m_impl->frame = av_frame_alloc();
  return m_impl->packet && m_impl->frame;
}

bool cl_ReferenceDecoder::Next(st_PlanarFrame* out) {
  st_Impl& d = *m_impl;
  if (!d.video) return false;
  for (;;) {
    // A packet that does not decode is passed over, as FFmpeg's own tool does: the decoder is fed on.
    int r = avcodec_receive_frame(d.video, d.frame);
    if (r == 0) break;
    // While draining, any result but a frame ends the clip.
    if (r == AVERROR_EOF || d.flushing) return false;
    if (av_read_frame(d.format, d.packet) < 0) {
      d.flushing = true;
      avcodec_send_packet(d.video, nullptr);
      continue;
    }
    // Packets of other streams are dropped. A failed send is ignored, so decoding goes on with the
    // next packet.
    if (d.packet->stream_index == d.stream) avcodec_send_packet(d.video, d.packet);
    av_packet_unref(d.packet);
  }
  if (out) {
    // Chroma planes are half size, rounded up: 65 × 49 gives 33 × 25.
    const int w = d.frame->width, h = d.frame->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    out->width = w;
    out->height = h;
    out->y.resize(static_cast<size_t>(w) * h);
    out->cb.resize(static_cast<size_t>(cw) * ch);
    out->cr.resize(out->cb.size());
    uint8_t* planes[4] = {out->y.data(), out->cb.data(), out->cr.data(), nullptr};
    // The pitches equal the widths, so the planes are tightly packed.
    int pitches[4] = {w, cw, cw, 0};
    if (d.frame->format == AV_PIX_FMT_YUV420P) {
      av_image_copy(planes, pitches, const_cast<const uint8_t**>(d.frame->data), d.frame->linesize,
                    AV_PIX_FMT_YUV420P, w, h);
    } else {
      // Other pixel formats are converted; the cached scaler is reused while the size and format
      // stay the same.
      d.scaler = sws_getCachedContext(d.scaler, w, h, static_cast<AVPixelFormat>(d.frame->format), w, h,
                                      AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
      sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, h, planes, pitches);
    }
  }
  // Unreferenced so that the frame is empty for the next avcodec_receive_frame.
  av_frame_unref(d.frame);
  return true;
}

}  // namespace platform::video
