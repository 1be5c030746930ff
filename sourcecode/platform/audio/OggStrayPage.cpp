#include "platform/audio/OggStrayPage.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <vector>

namespace platform::audio {
namespace {

// libvorbisfile's CHUNKSIZE: how far back from the end its search for the last page starts, and
// how much further back it goes each time it finds none.
constexpr uint64_t kBack = 65536;
// What it reads at a time (READSIZE): the head is read as little beyond its pages as it reads.
constexpr size_t kHeadRead = 2048;

// Calls visit(offset, page) for each page libogg's sync finds in the data from `from` on that
// starts before `end`, in order, as libvorbisfile's page search finds them: bytes that are not a
// whole page with a good checksum are passed over, and a page the data's end cuts short ends the
// search. Stops when visit returns false; visit may move `end`. How the data are cut into reads
// changes nothing found.
template <typename Visit>
void ForEachPage(const DataReader& read, uint64_t size, uint64_t from, const uint64_t& end, size_t chunk,
                 Visit&& visit) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  uint64_t offset = from, fed = from;
  ogg_page page;
  while (offset < end) {
    const long more = ogg_sync_pageseek(&sync, &page);
    if (more < 0) {
      offset += static_cast<uint64_t>(-more);
    } else if (more > 0) {
      if (!visit(offset, page)) break;
      offset += static_cast<uint64_t>(more);
    } else {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, size - fed));
      char* buffer = want > 0 ? ogg_sync_buffer(&sync, static_cast<long>(want)) : nullptr;
      const size_t got = buffer ? read(fed, reinterpret_cast<uint8_t*>(buffer), want) : 0;
      if (got == 0) break;
      ogg_sync_wrote(&sync, static_cast<long>(got));
      fed += got;
    }
  }
  ogg_sync_clear(&sync);
}

uint32_t Serial(ogg_page& page) { return static_cast<uint32_t>(ogg_page_serialno(&page)); }

}  // namespace

StrayPage FindStrayLastPage(const DataReader& read, uint64_t size) {
  // The serial numbers the library gathers: those of the first pages the data begin with (a
  // number met twice among them it refuses itself), each found within a step of the one before.
  std::vector<uint32_t> head;
  const auto begun = [&head](uint32_t serial) { return std::find(head.begin(), head.end(), serial) != head.end(); };
  uint64_t reach = kBack;
  ForEachPage(read, size, 0, reach, kHeadRead, [&](uint64_t at, ogg_page& page) {
    if (!ogg_page_bos(&page) || begun(Serial(page))) return false;
    head.push_back(Serial(page));
    reach = at + static_cast<uint64_t>(page.header_len + page.body_len) + kBack;
    return true;
  });
  if (head.empty()) return {};
  // The last page from one step back from the end, further back while there is none.
  StrayPage last{StrayPage::kNoLastPage};
  for (uint64_t back = kBack; last.kind == StrayPage::kNoLastPage && back <= kLastPageReach; back += kBack) {
    const uint64_t begin = size > back ? size - back : 0;
    ForEachPage(read, size, begin, size, kBack, [&last](uint64_t at, ogg_page& page) {
      last = {StrayPage::kPage, at, Serial(page)};
      return true;
    });
    if (begin == 0) break;
  }
  if (last.kind == StrayPage::kPage && begun(last.serial)) return {};
  return last;
}

}  // namespace platform::audio
