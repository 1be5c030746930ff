// Ogg Vorbis through libvorbisfile, reading through our ByteSource so that memory and files go the
// same way and nothing is read past the bytes given. A cut-off or damaged file is refused, or
// ends where the damage is, rather than played short past it. Whole pages whose frames end before
// the last one says (some encoders wrote them so) are played to their end, with a warning. A
// chain's links play one after another, each ending where its own last page says.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/Decoder.h"
#include "platform/audio/VorbisHeaders.h"

namespace platform::audio {
namespace {

// Ogg's page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting at 0.
uint32_t PageCrc(const uint8_t* data, size_t size, uint32_t crc) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

// Checks the pages of an Ogg file as its bytes pass on their way to libvorbisfile, from the first
// byte on: each must be whole, back to back, with a good checksum, and each logical stream's
// setup header sound. libvorbisfile would skip a damaged page or stop early at a cut-off one and
// play the sound short; here the decoding ends there with the place of the damage. Checking as
// the bytes pass, rather than the whole file first, makes a stream ready once its headers are in.
class PageCheck {
 public:
  explicit PageCheck(uint64_t size) : m_size(size) {}

  // The bytes a read got at offset at. Those past what was checked are checked when they follow
  // on it (the decoder's search for the last page reads ahead; those bytes wait for their turn).
  // False, now and from then on, once a page is bad.
  bool Pass(uint64_t at, const uint8_t* data, size_t n) {
    if (!m_problem.empty()) return false;
    if (at > m_next || at + n <= m_next) return true;
    for (size_t i = static_cast<size_t>(m_next - at); i < n;) {
      const size_t take = std::min(m_want - m_page.size(), n - i);
      m_page.insert(m_page.end(), data + i, data + i + take);
      i += take;
      m_next += take;
      if (m_page.size() == m_want && !PageGrew()) return false;
    }
    if (m_next == m_size && !m_page.empty()) return Fail("truncated or damaged at offset ", " (no whole page header)");
    return true;
  }
  const std::string& Problem() const { return m_problem; }

 private:
  static constexpr size_t kFixedHeader = 27;
  // The page begun has the part it wanted (the fixed header, the segment table, the body); false
  // when it is bad.
  bool PageGrew() {
    if (m_page.size() == kFixedHeader) {
      if (std::memcmp(m_page.data(), "OggS", 4) != 0)
        return Fail("truncated or damaged at offset ", " (no whole page header)");
      m_want = kFixedHeader + m_page[26];
      if (m_want > kFixedHeader) return true;  // the segment table next
    }
    if (m_page.size() == kFixedHeader + m_page[26] && m_bodyAt == 0) {
      m_bodyAt = m_page.size();
      size_t body = 0;
      for (size_t s = kFixedHeader; s < m_bodyAt; ++s) body += m_page[s];
      if (body > m_size - m_pageAt - m_bodyAt) return Fail("truncated (the page at offset ", " runs past the end)");
      m_want = m_bodyAt + body;
      if (body > 0) return true;  // the body next
    }
    uint8_t* crc = m_page.data() + 22;
    const uint32_t stored = crc[0] | crc[1] << 8 | crc[2] << 16 | static_cast<uint32_t>(crc[3]) << 24;
    std::memset(crc, 0, 4);
    const uint32_t computed = PageCrc(m_page.data(), m_page.size(), 0);
    for (int k = 0; k < 4; ++k) crc[k] = static_cast<uint8_t>(stored >> (8 * k));  // the page as read
    if (computed != stored) return Fail("damaged page at offset ", " (checksum)");
    if (!m_setups.Page(m_page.data(), m_bodyAt, m_page.data() + m_bodyAt, m_page.size() - m_bodyAt, m_pageAt, m_problem))
      return false;
    m_pageAt = m_next;
    m_page.clear();
    m_want = kFixedHeader;
    m_bodyAt = 0;
    return true;
  }
  // The problem of the page begun: its offset between the two texts.
  bool Fail(const char* before, const char* after) {
    m_problem = before + std::to_string(m_pageAt) + after;
    return false;
  }

  const uint64_t m_size;
  uint64_t m_next = 0;           // the first byte not checked yet
  uint64_t m_pageAt = 0;         // where the page begun starts
  std::vector<uint8_t> m_page;   // the page begun, as far as it was read
  size_t m_want = kFixedHeader;  // its size once its next part is in
  size_t m_bodyAt = 0;           // its header's size, once known
  VorbisSetupCheck m_setups;
  std::string m_problem;
};

// What libvorbisfile reads through: the bytes and their check.
struct CheckedSource {
  ByteSource& source;
  PageCheck check;
};

size_t ReadCallback(void* out, size_t size, size_t count, void* datasource) {
  auto* checked = static_cast<CheckedSource*>(datasource);
  if (size == 0) return 0;
  const uint64_t at = checked->source.Tell();
  const size_t bytes = checked->source.Read(out, size * count);
  // libvorbisfile tells a read error from the end of the data by errno alone. A file that shrank
  // must read as an error: its backward search for the last page would otherwise start over for
  // ever on the missing bytes. A bad page reads as an error too, so it is never decoded.
  if (!checked->check.Pass(at, static_cast<const uint8_t*>(out), bytes)) {
    errno = EIO;
    return 0;
  }
  const size_t got = bytes / size;
  if (got == 0) errno = checked->source.Broken() ? EIO : 0;
  return got;
}

int SeekCallback(void* datasource, ogg_int64_t offset, int whence) {
  ByteSource& source = static_cast<CheckedSource*>(datasource)->source;
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(source.Tell());
  else if (whence == SEEK_END) base = static_cast<int64_t>(source.Size());
  const int64_t target = base + offset;
  if (target < 0) return -1;
  return source.Seek(static_cast<uint64_t>(target)) ? 0 : -1;
}

long TellCallback(void* datasource) {
  return static_cast<long>(static_cast<CheckedSource*>(datasource)->source.Tell());
}

const char* VorbisError(int code) {
  switch (code) {
    case OV_EREAD: return "read error";
    case OV_ENOTVORBIS: return "not Vorbis data";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADHEADER: return "bad Vorbis header";
    case OV_EFAULT: return "decoder fault";
    case OV_HOLE: return "corrupt or missing data in the stream";
    case OV_EBADLINK: return "bad link in the stream";
    case OV_EINVAL: return "invalid stream";
    default: return "broken Ogg data";
  }
}

class OggDecoder final : public Decoder {
 public:
  explicit OggDecoder(std::unique_ptr<ByteSource> source)
      : m_source(std::move(source)), m_checked{*m_source, PageCheck(m_source->Size())} {}
  ~OggDecoder() override {
    if (m_open) ov_clear(&m_file);
  }

  bool Open(std::string& problem) {
    if (!OpenChecked(problem)) {
      // The cause, not what it led to.
      if (m_source->Broken()) {
        problem = m_source->Problem();
      } else if (!m_checked.check.Problem().empty()) {
        problem = m_checked.check.Problem();
      }
      return false;
    }
    return true;
  }

  bool OpenChecked(std::string& problem) {
    m_source->Seek(0);
    ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
    const int result = ov_open_callbacks(&m_checked, &m_file, nullptr, 0, callbacks);
    if (result < 0) {
      problem = VorbisError(result);
      return false;
    }
    m_open = true;
    const vorbis_info* info = ov_info(&m_file, -1);
    if (!info || info->channels <= 0 || info->channels > 8 || info->rate < static_cast<long>(kMinRate) || info->rate > static_cast<long>(kMaxRate)) {
      problem = "bad channel count or rate";
      return false;
    }
    m_channels = static_cast<uint32_t>(info->channels);
    m_speakers = VorbisLayout(m_channels);
    m_rate = static_cast<uint32_t>(info->rate);
    const ogg_int64_t total = ov_pcm_total(&m_file, -1);
    m_frames = total > 0 ? static_cast<uint64_t>(total) : 0;
    for (long link = 0; link < ov_streams(&m_file); ++link)
      m_linkFrames.push_back(static_cast<uint64_t>(std::max<ogg_int64_t>(ov_pcm_total(&m_file, static_cast<int>(link)), 0)));
    // libvorbisfile opens a chain whose first link holds all its sound on one page with that page
    // passed over: it would be heard from the second link on.
    if (ov_pcm_tell(&m_file) != 0 && !Rewind()) {
      problem = "cannot go back to the first frame";
      return false;
    }
    return true;
  }

  long Read(float* out, uint32_t frames) override {
    const long got = ReadFrames(out, frames);
    if (got < 0 && m_source->Broken()) m_problem = m_source->Problem();
    return got;
  }

  long ReadFrames(float* out, uint32_t frames) {
    uint32_t done = 0;
    while (done < frames) {
      // Each link's last page's granule position ends that link: libvorbisfile trims at most the
      // last packet's samples past it, and plays the rest of a longer cut.
      uint64_t want = std::min<uint64_t>(frames - done, 4096);
      if (m_frames > 0) want = std::min(want, m_frames - m_position);
      if (want == 0) break;
      float** pcm = nullptr;
      int section = 0;
      const long got = ov_read_float(&m_file, &pcm, static_cast<int>(want), &section);
      // A bad page, or bytes the file no longer gives: libvorbisfile takes either for the end.
      if (got <= 0 && (!m_checked.check.Problem().empty() || m_source->Broken())) {
        m_problem = m_checked.check.Problem();  // Read names the source's problem before it
        return -1;
      }
      if (got < 0) {
        m_problem = VorbisError(static_cast<int>(got));
        return -1;
      }
      // Every link before the one read now, or every link at the end, has given all it holds.
      const size_t reached = got == 0 ? m_linkFrames.size() : static_cast<size_t>(section);
      while (m_link < reached && m_link < m_linkFrames.size()) EndLink();
      if (got == 0) break;
      const vorbis_info* info = ov_info(&m_file, section);
      if (!info || static_cast<uint32_t>(info->channels) != m_channels || static_cast<uint32_t>(info->rate) != m_rate) {
        m_problem = "a chained section changes the channel count or rate";
        return -1;
      }
      long take = got;
      if (m_frames > 0 && m_link < m_linkFrames.size())
        take = static_cast<long>(std::min<uint64_t>(static_cast<uint64_t>(got), m_linkFrames[m_link] - m_linkPosition));
      for (long i = 0; i < take; ++i)
        for (uint32_t c = 0; c < m_channels; ++c) {
          const float v = pcm[c][i];
          out[(done + i) * m_channels + c] = std::isfinite(v) ? std::clamp(v, -8.0f, 8.0f) : 0.0f;
        }
      done += static_cast<uint32_t>(take);
      m_position += static_cast<uint64_t>(take);
      m_linkPosition += static_cast<uint64_t>(take);
    }
    return static_cast<long>(done);
  }

  bool Rewind() override {
    m_position = 0;
    m_link = 0;
    m_linkPosition = 0;
    return ov_pcm_seek(&m_file, 0) == 0;
  }

 private:
  // The link read so far has ended. Every page was whole and sound, yet when its frames end before
  // its last page's granule position, that page claimed too much: the link is what its pages hold,
  // played to its end as other players play it, and the chain goes on with the next.
  void EndLink() {
    const uint64_t claimed = m_linkFrames[m_link];
    if (m_linkPosition < claimed && m_frames > 0) {
      if (m_warning.empty()) {
        const std::string link = m_linkFrames.size() == 1 ? std::string()
                                                           : "link " + std::to_string(m_link + 1) + " of " +
                                                                 std::to_string(m_linkFrames.size()) + ": ";
        m_warning = link + "the data ends after " + std::to_string(m_linkPosition) + " of the " +
                    std::to_string(claimed) + " frames its last page claims";
      }
      m_frames -= claimed - m_linkPosition;
      m_linkFrames[m_link] = m_linkPosition;  // read again after a rewind, it holds as much
    }
    ++m_link;
    m_linkPosition = 0;
  }

  std::unique_ptr<ByteSource> m_source;
  CheckedSource m_checked;
  OggVorbis_File m_file{};
  bool m_open = false;
  uint64_t m_position = 0;             // frames read since the start
  std::vector<uint64_t> m_linkFrames;  // each link's frames: its last page's claim, or what it held
  size_t m_link = 0;                   // the link being read
  uint64_t m_linkPosition = 0;         // frames read from it
};

}  // namespace

std::unique_ptr<Decoder> OpenOggDecoder(std::unique_ptr<ByteSource> source, std::string& problem) {
  auto decoder = std::make_unique<OggDecoder>(std::move(source));
  if (!decoder->Open(problem)) return nullptr;
  return decoder;
}

}  // namespace platform::audio
