// Ogg Vorbis through libvorbisfile, reading through our ByteSource so that memory and files go the
// same way and nothing is read past the bytes given. A cut-off or damaged file is refused, or
// ends where the damage is, rather than played short past it. Whole pages whose frames end before
// the last one says (some encoders wrote them so) are played to their end, with a warning. A
// chain's links (OggChain.h) play one after another, each opened on its own and ending where its
// own last page says; libvorbisfile sees only the played stream's pages of a link, and never data
// it would take for a further link (OggStrayPage.h).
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
#include "platform/audio/OggChain.h"
#include "platform/audio/OggStrayPage.h"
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
  // The first byte not checked yet.
  uint64_t Next() const { return m_next; }
  // Reads and checks the bytes from Next() up to `to`, which no reading passes on its way: other
  // streams' pages between the played stream's, the rest of a link not read to its end. False
  // once a page is bad or the source fails.
  bool CatchUp(ByteSource& source, uint64_t to) {
    uint8_t buffer[4096];
    while (m_next < to && m_problem.empty()) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, to - m_next));
      const uint64_t at = m_next;
      if (!source.Seek(at)) return false;
      const size_t got = source.Read(buffer, want);
      if (got == 0 || !Pass(at, buffer, got)) return false;
    }
    return m_problem.empty();
  }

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

// What libvorbisfile reads through: one link's played stream, its pages back to back, over the
// file's bytes and their check.
struct LinkView {
  LinkView(ByteSource& s, PageCheck& c) : source(s), check(c) {}
  ByteSource& source;
  PageCheck& check;
  const OggLink* link = nullptr;
  std::vector<uint64_t> starts;  // where each of the link's ranges starts in the view
  uint64_t size = 0;
  uint64_t at = 0;
  // Pieces of the view read for the check of its last page (OggStrayPage.h): its head as far as
  // it was read and the last piece read, handed to libvorbisfile when it asks for them (its first
  // reads and its look at the end) instead of read again, so that a stream is still ready after
  // little more than its headers, and the library reads what was checked. Let go once the link
  // is open.
  static constexpr uint64_t kHeldHead = 65536;
  struct Piece {
    uint64_t from = 0;
    std::vector<uint8_t> bytes;
  };
  Piece first, latest;

  void Show(const OggLink& shown) {
    link = &shown;
    starts.clear();
    size = 0;
    for (const auto& [from, to] : shown.ranges) {
      starts.push_back(size);
      size += to - from;
    }
    at = 0;
  }
  // The range that offset `in` of the view lies in, and the file offset it shows.
  std::pair<size_t, uint64_t> Place(uint64_t in) const {
    const size_t r = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), in) - starts.begin()) - 1;
    return {r, link->ranges[r].first + (in - starts[r])};
  }
  // Copies up to n bytes of the view from offset `from`, unchecked, and keeps them: as the head
  // when they begin it or follow on it (up to a step of the library's search), else as the latest
  // piece; returns how many.
  size_t Hold(uint64_t from, uint8_t* out, size_t n) {
    const size_t got = Copy(from, out, n);
    if (from == 0) {
      first.bytes.assign(out, out + got);
    } else if (from == first.bytes.size() && from < kHeldHead) {
      first.bytes.insert(first.bytes.end(), out, out + got);
    } else {
      latest.from = from;
      latest.bytes.assign(out, out + got);
    }
    return got;
  }
  // Copies n bytes of the view from offset `from` out of a piece held, when one holds them all.
  bool FromHeld(uint64_t from, uint8_t* out, size_t n) const {
    for (const Piece* piece : {&first, &latest})
      if (n > 0 && from >= piece->from && from + n <= piece->from + piece->bytes.size()) {
        std::memcpy(out, piece->bytes.data() + (from - piece->from), n);
        return true;
      }
    return false;
  }
  void LetGo() { first = latest = Piece(); }
  // Copies up to n bytes of the view from offset `from`, unchecked; returns how many.
  size_t Copy(uint64_t from, uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n && from + done < size) {
      const auto [r, file] = Place(from + done);
      const size_t take = static_cast<size_t>(std::min<uint64_t>(n - done, link->ranges[r].second - file));
      const size_t got = source.Tell() == file || source.Seek(file) ? source.Read(out + done, take) : 0;
      done += got;
      if (got < take) break;
    }
    return done;
  }
};

size_t ReadCallback(void* out, size_t size, size_t count, void* datasource) {
  auto* view = static_cast<LinkView*>(datasource);
  if (size == 0) return 0;
  auto* bytes = static_cast<uint8_t*>(out);
  const size_t want = size * count;
  size_t done = 0;
  while (done < want && view->at < view->size) {
    const auto [r, at] = view->Place(view->at);
    const auto [from, to] = view->link->ranges[r];
    // Other streams' pages before a range are checked when the reading reaches them in order.
    const uint64_t before = r == 0 ? view->link->begin : view->link->ranges[r - 1].second;
    const uint64_t next = view->check.Next();
    if (at == from && next < from && next >= before && !view->check.CatchUp(view->source, from)) {
      errno = EIO;
      return 0;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(want - done, to - at));
    size_t got = n;
    if (!view->FromHeld(view->at, bytes + done, n))
      got = view->source.Tell() == at || view->source.Seek(at) ? view->source.Read(bytes + done, n) : 0;
    // libvorbisfile tells a read error from the end of the data by errno alone. A file that shrank
    // must read as an error: its backward search for the last page would otherwise start over for
    // ever on the missing bytes. A bad page reads as an error too, so it is never decoded.
    if (!view->check.Pass(at, bytes + done, got)) {
      errno = EIO;
      return 0;
    }
    done += got;
    view->at += got;
    if (got < n) break;
  }
  const size_t items = done / size;
  if (items == 0) errno = view->source.Broken() ? EIO : 0;
  return items;
}

int SeekCallback(void* datasource, ogg_int64_t offset, int whence) {
  auto* view = static_cast<LinkView*>(datasource);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(view->at);
  else if (whence == SEEK_END) base = static_cast<int64_t>(view->size);
  const int64_t target = base + offset;
  if (target < 0 || target > static_cast<int64_t>(view->size) || view->source.Broken()) return -1;
  view->at = static_cast<uint64_t>(target);
  return 0;
}

long TellCallback(void* datasource) { return static_cast<long>(static_cast<LinkView*>(datasource)->at); }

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
      : m_source(std::move(source)), m_check(m_source->Size()), m_view(*m_source, m_check) {}
  ~OggDecoder() override { CloseLink(); }

  bool Open(std::string& problem) {
    if (!OpenChecked(problem)) {
      // The cause, not what it led to.
      if (m_source->Broken()) {
        problem = m_source->Problem();
      } else if (!m_check.Problem().empty()) {
        problem = m_check.Problem();
      }
      return false;
    }
    return true;
  }

  long Read(float* out, uint32_t frames) override {
    const long got = ReadFrames(out, frames);
    if (got < 0 && m_source->Broken()) m_problem = m_source->Problem();
    return got;
  }

  bool Rewind() override {
    m_position = 0;
    m_linkPosition = 0;
    if (m_link == 0 && m_open) return ov_pcm_seek(&m_file, 0) == 0;
    CloseLink();
    m_link = 0;
    std::string problem;
    return OpenLink(0, true, problem);
  }

 private:
  // Each link's length, from its own last page: the later links opened for it alone (their
  // head and end read ahead of the check, as libvorbisfile reads a chain's), the first kept open.
  bool OpenChecked(std::string& problem) {
    m_chain = ReadOggChain(*m_source);
    if (!m_chain.problem.empty()) {
      problem = m_chain.problem;
      return false;
    }
    m_warning = m_chain.warning;
    m_linkFrames.assign(m_chain.links.size(), 0);
    for (size_t k = m_chain.links.size(); k-- > 0;) {
      if (!OpenLink(k, k == 0, problem)) {
        if (m_chain.links.size() > 1) problem = LinkName(k) + problem;
        return false;
      }
      const ogg_int64_t total = ov_pcm_total(&m_file, -1);
      m_linkFrames[k] = total > 0 ? static_cast<uint64_t>(total) : 0;
      m_frames += m_linkFrames[k];
      if (k > 0) CloseLink();
    }
    const vorbis_info* info = ov_info(&m_file, -1);
    if (!info || info->channels <= 0 || info->channels > 8 || info->rate < static_cast<long>(kMinRate) || info->rate > static_cast<long>(kMaxRate)) {
      problem = "bad channel count or rate";
      return false;
    }
    m_channels = static_cast<uint32_t>(info->channels);
    m_speakers = VorbisLayout(m_channels);
    m_rate = static_cast<uint32_t>(info->rate);
    return true;
  }

  // Opens link k through the view; to be decoded, at its first frame. On failure the bytes up to
  // the link's end are checked, so that the callers name damage among them rather than what it
  // led to.
  bool OpenLink(size_t k, bool decoded, std::string& problem) {
    m_view.Show(m_chain.links[k]);
    const StrayPage stray =
        FindStrayLastPage([this](uint64_t at, uint8_t* out, size_t n) { return m_view.Hold(at, out, n); }, m_view.size);
    if (stray.kind == StrayPage::kPage) {
      problem = "a page of serial number " + std::to_string(stray.serial) + " (at offset " +
                std::to_string(m_view.Place(stray.at).second) + "), which no stream of its head begins, ends its data";
      return Refused(k);
    }
    if (stray.kind == StrayPage::kNoLastPage) {
      problem = "no whole page in the last " + std::to_string(kLastPageReach >> 20) + " MiB of its data";
      return Refused(k);
    }
    ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
    const int result = ov_open_callbacks(&m_view, &m_file, nullptr, 0, callbacks);
    m_view.LetGo();
    if (result < 0) {
      problem = VorbisError(result);
      return Refused(k);
    }
    m_open = true;
    // libvorbisfile opens a link that holds all its sound on one page with that page passed over.
    if (decoded && ov_pcm_tell(&m_file) != 0 && ov_pcm_seek(&m_file, 0) != 0) {
      problem = "cannot go back to the first frame";
      return Refused(k);
    }
    return true;
  }

  bool Refused(size_t k) {
    m_view.LetGo();
    m_check.CatchUp(*m_source, m_chain.links[k].end);
    return false;
  }

  void CloseLink() {
    if (m_open) ov_clear(&m_file);
    m_open = false;
  }

  std::string LinkName(size_t k) const {
    return "link " + std::to_string(k + 1) + " of " + std::to_string(m_chain.links.size()) + ": ";
  }

  long ReadFrames(float* out, uint32_t frames) {
    uint32_t done = 0;
    while (done < frames && m_link < m_chain.links.size()) {
      // Each link's last page's granule position ends that link: libvorbisfile trims at most the
      // last packet's samples past it, and plays the rest of a longer cut.
      const uint64_t left = m_linkFrames[m_link] - m_linkPosition;
      long got = 0;
      float** pcm = nullptr;
      if (left > 0) {
        int section = 0;
        got = ov_read_float(&m_file, &pcm, static_cast<int>(std::min<uint64_t>({frames - done, 4096, left})), &section);
      }
      // A bad page, or bytes the file no longer gives: libvorbisfile takes either for the end.
      if (got <= 0 && (!m_check.Problem().empty() || m_source->Broken())) {
        m_problem = m_check.Problem();  // Read names the source's problem before it
        return -1;
      }
      if (got < 0) {
        m_problem = VorbisError(static_cast<int>(got));
        return -1;
      }
      if (got == 0) {  // the link has given all it holds
        EndLink();
        if (!NextLink()) return -1;
        continue;
      }
      for (long i = 0; i < got; ++i)
        for (uint32_t c = 0; c < m_channels; ++c) {
          const float v = pcm[c][i];
          out[(done + i) * m_channels + c] = std::isfinite(v) ? std::clamp(v, -8.0f, 8.0f) : 0.0f;
        }
      done += static_cast<uint32_t>(got);
      m_position += static_cast<uint64_t>(got);
      m_linkPosition += static_cast<uint64_t>(got);
    }
    return static_cast<long>(done);
  }

  // The link read so far has ended. Every page was whole and sound, yet when its frames end before
  // its last page's granule position, that page claimed too much: the link is what its pages hold,
  // played to its end as other players play it, and the chain goes on with the next.
  void EndLink() {
    const uint64_t claimed = m_linkFrames[m_link];
    if (m_linkPosition < claimed) {
      if (m_warning.empty())
        m_warning = (m_chain.links.size() == 1 ? std::string() : LinkName(m_link)) + "the data ends after " +
                    std::to_string(m_linkPosition) + " of the " + std::to_string(claimed) +
                    " frames its last page claims; played to there";
      m_frames -= claimed - m_linkPosition;
      m_linkFrames[m_link] = m_linkPosition;  // read again after a rewind, it holds as much
    }
  }

  // Moves on to the next link, its bytes checked from where the last one's reading stopped; true
  // at the end of the chain too.
  bool NextLink() {
    CloseLink();
    m_linkPosition = 0;
    if (++m_link == m_chain.links.size()) return true;
    if (!m_check.CatchUp(*m_source, m_chain.links[m_link].begin)) {
      m_problem = m_check.Problem();
      return false;
    }
    std::string problem;
    if (!OpenLink(m_link, true, problem)) {
      m_problem = m_check.Problem().empty() ? LinkName(m_link) + problem : m_check.Problem();
      return false;
    }
    const vorbis_info* info = ov_info(&m_file, -1);
    if (!info || static_cast<uint32_t>(info->channels) != m_channels || static_cast<uint32_t>(info->rate) != m_rate) {
      m_problem = "a chained section changes the channel count or rate";
      return false;
    }
    return true;
  }

  std::unique_ptr<ByteSource> m_source;
  PageCheck m_check;
  OggChain m_chain;
  LinkView m_view;                     // the link open in m_file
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
