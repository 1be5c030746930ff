// libvorbisfile's seekable open takes the last page it finds back from the end of its data for the
// end of the first link, or, when no stream of the first pages began that page's serial number,
// for a later link's, and then searches the data for that link. A failure on that search loses
// memory inside the library (1.3.7 returns from its bisection without freeing the serial numbers
// and headers it gathered for the link it was reading). Each link is shown to it alone; data that
// would still show it another (damage, bytes past the last whole page, a page hidden inside other
// pages) are found here, the pages found as libogg finds them for the library, before it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform::audio {

// Copies up to n bytes of the data from offset at into out; returns how many.
using DataReader = std::function<size_t(uint64_t at, uint8_t* out, size_t n)>;

// How far back from the end of the data the last page is looked for: the library's search goes
// back a step at a time, each time reading from there to the end again.
inline constexpr uint64_t kLastPageReach = uint64_t{1} << 20;

// Why libvorbisfile is not to open the data: a page that would make it search for another link,
// or none within kLastPageReach of the end.
struct StrayPage {
  enum Kind { kNone, kPage, kNoLastPage } kind = kNone;
  uint64_t at = 0;  // the page's offset in the data
  uint32_t serial = 0;
};

// The last page libvorbisfile's open would find in data of size bytes when no first page of those
// the data begin with begins its serial number. Nothing when the data begin with no first page:
// the library refuses those before it searches.
StrayPage FindStrayLastPage(const DataReader& read, uint64_t size);

}  // namespace platform::audio
