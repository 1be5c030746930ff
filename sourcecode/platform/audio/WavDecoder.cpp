// WAV files: the RIFF chunk walk, then PCM of 8, 16, 24 or 32 bits or float of 32 or 64 from the
// "data" chunk. Every size field is checked against the bytes that are there, but for the length a
// writer that could not seek back leaves in the data chunk (a pipe): that data runs to the file's end.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/Decoder.h"

namespace platform::audio {
namespace {

// Little-endian reads: the bytes 0x34 0x12 give 0x1234. In U32 the top byte is cast before its
// shift, so a byte of 0x80 or more is not shifted into the sign bit of an int.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

enum class SampleFormat { Pcm8, Pcm16, Pcm24, Pcm32, Float32, Float64 };

// The width in bytes of one channel's sample. Read multiplies it by frames and channels to size
// the raw buffer. The final return is reached only for a value outside the enum.
size_t BytesPerSample(SampleFormat format) {
  switch (format) {
    case SampleFormat::Pcm8: return 1;
    case SampleFormat::Pcm16: return 2;
    case SampleFormat::Pcm24: return 3;
    case SampleFormat::Pcm32: case SampleFormat::Float32: return 4;
    case SampleFormat::Float64: return 8;
  }
  return 1;
}

// NaN and infinity would poison the whole mix; far out of range is clipped anyway.
float Finite(double v) { return std::isfinite(v) ? static_cast<float>(std::clamp(v, -8.0, 8.0)) : 0.0f; }

// The data lengths a writer that streams to a pipe leaves there, meaning "to the end of the file":
// 0xFFFFFFFF, or sox's 0x7FFFF000. Any other length past the end is a cut file.
constexpr uint32_t kPipedLength = 0xFFFFFFFFu, kSoxPipedLength = 0x7FFFF000u;

// Hands out interleaved float frames from the data chunk, reading the source on demand. m_position
// counts the frames already delivered. It never passes m_frames, which the opener set to the data
// chunk's size over the block size.
class WavDecoder final : public Decoder {
 public:
  WavDecoder(std::unique_ptr<ByteSource> source, SampleFormat format, uint32_t channels, uint32_t mask,
             uint32_t rate, uint64_t dataOffset, uint64_t frames)
      : m_source(std::move(source)), m_format(format), m_dataOffset(dataOffset) {
    m_channels = channels;
    m_speakers = WavLayout(channels, mask);
    m_rate = rate;
    m_frames = frames;
    // Read takes bytes from wherever the source stands. So the source must start at the first
    // sample, and only Read and Rewind move it afterwards.
    m_source->Seek(dataOffset);
  }

  // Clamps the request to the frames left, reads all of their bytes in one call, then converts
  // sample by sample. For example, 2 channels of Pcm16 asked for 100 frames give 200 samples from
  // 400 bytes. It returns the frame count, 0 at the end, or -1 with m_problem set.
  long Read(float* out, uint32_t frames) override {
    const uint64_t left = m_frames - m_position;
    if (frames > left) frames = static_cast<uint32_t>(left);
    if (frames == 0) return 0;
    const size_t bytesPerSample = BytesPerSample(m_format);
    const size_t count = size_t{frames} * m_channels;
    m_raw.resize(count * bytesPerSample);
    // A short read delivers nothing and leaves m_position where it was. The source's own problem
    // is preferred when it has one.
    if (m_source->Read(m_raw.data(), m_raw.size()) != m_raw.size()) {
      m_problem = m_source->Broken() ? m_source->Problem() : "the data chunk could not be read to its end";
      return -1;
    }
    const uint8_t* p = m_raw.data();
    for (size_t i = 0; i < count; ++i) {
      switch (m_format) {
        // 8-bit PCM is unsigned with its midpoint at 128: 0 gives -1.0 and 255 gives 0.9921875.
        case SampleFormat::Pcm8: out[i] = (static_cast<float>(p[i]) - 128.0f) / 128.0f; break;
        case SampleFormat::Pcm16: out[i] = static_cast<float>(static_cast<int16_t>(U16(p + i * 2))) / 32768.0f; break;
        case SampleFormat::Pcm24: {
          const uint8_t* s = p + i * 3;
          // The three bytes go into the top 24 bits of a 32-bit word, so the signed cast carries
          // the sample's sign. Division by 2^31 then scales it: 00 00 80 gives 0x80000000, which
          // is -1.0, and FF FF 7F gives 0x7FFFFF00, about 0.99999988.
          const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(s[0]) << 8 | s[1] << 16 | static_cast<uint32_t>(s[2]) << 24);
          out[i] = static_cast<float>(v / 2147483648.0);
          break;
        }
        case SampleFormat::Pcm32: out[i] = static_cast<float>(static_cast<int32_t>(U32(p + i * 4)) / 2147483648.0); break;
        case SampleFormat::Float32: {
          float v;
          // memcpy reads the float from a byte buffer with no alignment requirement on p.
          std::memcpy(&v, p + i * 4, 4);
          out[i] = Finite(v);
          break;
        }
        case SampleFormat::Float64: {
          double v;
          std::memcpy(&v, p + i * 8, 8);
          out[i] = Finite(v);
          break;
        }
      }
    }
    m_position += frames;
    return static_cast<long>(frames);
  }

  // The position is reset even when the seek fails; the caller learns of the failure from the
  // return value.
  bool Rewind() override {
    m_position = 0;
    return m_source->Seek(m_dataOffset);
  }

 private:
  std::unique_ptr<ByteSource> m_source;
  SampleFormat m_format;
  uint64_t m_dataOffset;
  uint64_t m_position = 0;
  std::vector<uint8_t> m_raw;
};

// The header walk; source is taken only by the decoder it returns.
std::unique_ptr<Decoder> OpenChecked(std::unique_ptr<ByteSource>& source, std::string& problem) {
  // Every declared chunk size below is compared against size minus the chunk's body offset.
  const uint64_t size = source->Size();
  uint8_t head[12];
  if (!source->Seek(0) || source->Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    problem = "no RIFF/WAVE header";
    return nullptr;
  }
  bool haveFormat = false;
  uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0, mask = 0;
  uint64_t at = 12;
  char text[160];
  // Each pass reads an 8-byte chunk header at `at`. "fmt " is parsed, "data" ends the walk, and
  // any other chunk is skipped by the step at the loop's end. Running out of headers reports
  // whichever of the two chunks is still wanting.
  for (;;) {
    uint8_t chunk[8];
    if (!source->Seek(at) || source->Read(chunk, 8) != 8) {
      problem = haveFormat ? "no data chunk" : "no fmt chunk";
      return nullptr;
    }
    uint32_t chunkSize = U32(chunk + 4);
    const uint64_t body = at + 8;
    const bool data = std::memcmp(chunk, "data", 4) == 0;
    // A piped length is replaced only when it overruns the file. The min keeps the new length
    // within 32 bits for files past 4 GiB. For a 1000-byte file whose data body starts at 44,
    // 0xFFFFFFFF becomes 956.
    if (data && (chunkSize == kPipedLength || chunkSize == kSoxPipedLength) && chunkSize > size - body)
      chunkSize = static_cast<uint32_t>(std::min<uint64_t>(size - body, 0xFFFFFFFFu));
    if (chunkSize > size - body) {
      std::snprintf(text, sizeof text, "chunk '%.4s' at offset %llu runs past the end (%u bytes declared, %llu left)",
                    reinterpret_cast<const char*>(chunk), static_cast<unsigned long long>(at), chunkSize,
                    static_cast<unsigned long long>(size - body));
      problem = text;
      return nullptr;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[40] = {};
      // At most 40 bytes are read into a zeroed buffer, so fields past a short chunk read as 0.
      // Fewer than 16 bytes cannot hold the basic fields.
      if (chunkSize < 16 || source->Read(fmt, chunkSize < 40 ? chunkSize : 40) < 16) {
        problem = "fmt chunk too short";
        return nullptr;
      }
      tag = U16(fmt);
      channels = U16(fmt + 2);
      rate = U32(fmt + 4);
      blockAlign = U16(fmt + 12);
      bits = U16(fmt + 14);
      // In the extensible form the channel mask sits at byte 20. The sub-format's first two bytes
      // at 24 replace the tag, so extensible PCM and float pass the same tests as the plain codes
      // 1 and 3.
      if (tag == 0xFFFE && chunkSize >= 40) {  // extensible: the speakers, and the sub-format's code
        mask = U32(fmt + 20);
        tag = U16(fmt + 24);
      }
      haveFormat = true;
    } else if (data) {
      if (!haveFormat) {
        problem = "data chunk before the fmt chunk";
        return nullptr;
      }
      SampleFormat format;
      if (tag == 1 && bits == 8) format = SampleFormat::Pcm8;
      else if (tag == 1 && bits == 16) format = SampleFormat::Pcm16;
      else if (tag == 1 && bits == 24) format = SampleFormat::Pcm24;
      else if (tag == 1 && bits == 32) format = SampleFormat::Pcm32;
      else if (tag == 3 && bits == 32) format = SampleFormat::Float32;
      else if (tag == 3 && bits == 64) format = SampleFormat::Float64;
      else {
        std::snprintf(text, sizeof text, "unsupported sample format (code %u, %u bits)", tag, bits);
        problem = text;
        return nullptr;
      }
      // At most 8 channels, and the rate must lie within kMinRate..kMaxRate.
      if (channels == 0 || channels > 8 || rate < kMinRate || rate > kMaxRate) {
        std::snprintf(text, sizeof text, "bad channel count %u or rate %u", channels, rate);
        problem = text;
        return nullptr;
      }
      // This check also keeps the division below from being by zero, since channels is at least 1
      // and bits at least 8. For example, 2 channels of 16 bits need a block of 4.
      if (blockAlign != channels * (bits / 8)) {
        std::snprintf(text, sizeof text, "block size %u does not match %u channels of %u bits", blockAlign,
                      channels, bits);
        problem = text;
        return nullptr;
      }
      // A trailing partial frame is dropped: 1001 bytes in blocks of 4 give 250 frames.
      return std::make_unique<WavDecoder>(std::move(source), format, channels, mask, rate, body,
                                          chunkSize / blockAlign);
    }
    // Chunk bodies are padded to an even length, so a 7-byte chunk at 12 puts the next header at
    // 12 + 8 + 7 + 1 = 28.
    at = body + chunkSize + (chunkSize & 1);
  }
}

}  // namespace

// The source moves into the decoder only on success. On failure it is still held here, so its own
// error can be asked for.
std::unique_ptr<Decoder> OpenWavDecoder(std::unique_ptr<ByteSource> source, std::string& problem) {
  std::unique_ptr<Decoder> decoder = OpenChecked(source, problem);
  // A failing read shows up in the walk as a missing or short chunk. The source's problem names
  // the real cause instead.
  if (!decoder && source->Broken()) problem = source->Problem();  // the cause, not what it led to
  return decoder;
}

}  // namespace platform::audio
