/*
 * Walks Ogg page headers from offset 0 to split a file into links, and for each link records the
 * byte ranges of the pages of the first Vorbis stream its head begins. LinkState is reset for each
 * link. The warn lambda keeps only the first warning and the link it belongs to; that link is
 * named in front of the warning at the end when there are several links. The walk stops at the
 * first header that cannot be read or lacks the capture pattern, or whose body runs past the end.
 * Whatever follows is added to the last link.
 */
#include "platform/audio/OggChain.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/Decoder.h"

namespace platform::audio {
namespace {

constexpr size_t kFixedHeader = 27;

// The cast on the top byte keeps the shift by 24 from overflowing a promoted int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void AddRange(OggLink& link, uint64_t from, uint64_t to) {
  // Joins touching ranges, so pages at [0, 58) and [58, 4000) become [0, 4000); a gap left by
  // another stream's page starts a new pair.
  if (!link.ranges.empty() && link.ranges.back().second == from) link.ranges.back().second = to;
  else link.ranges.emplace_back(from, to);
}

// The link being read: its head's serial numbers and the played stream's state.
struct LinkState {
  std::vector<uint32_t> head;
  bool pastHead = false;    // a page that is not a stream's first was seen
  bool playing = false;     // a Vorbis stream was found in the head
  uint32_t played = 0;      // its serial number
  bool ended = false;       // its last page was seen
  bool Heads(uint32_t serial) const { return std::find(head.begin(), head.end(), serial) != head.end(); }
};

}  // namespace

OggChain ReadOggChain(ByteSource& source) {
  OggChain chain;
  const uint64_t size = source.Size();
  LinkState state;
  size_t warnedLink = 0;  // the link the warning is of
  const auto warn = [&](std::string text) {
    if (!chain.warning.empty()) return;
    chain.warning = std::move(text);
    warnedLink = chain.links.size() - 1;
  };
  uint8_t head[kFixedHeader + 255];
  uint64_t at = 0;
  while (at + kFixedHeader <= size) {
    if (!source.Seek(at) || source.Read(head, kFixedHeader) != kFixedHeader || std::memcmp(head, "OggS", 4) != 0) break;
    const size_t segments = head[26];
    if (source.Read(head + kFixedHeader, segments) != segments) break;
    uint64_t body = 0;
    for (size_t s = 0; s < segments; ++s) body += head[kFixedHeader + s];
    const uint64_t bodyAt = at + kFixedHeader + segments;
    // Compared against the bytes left rather than summed with bodyAt, so the check cannot
    // overflow.
    if (body > size - bodyAt) break;
    const uint64_t next = bodyAt + body;
    // In the Ogg header byte 5 holds the flags: bit 1 marks a stream's first page and bit 2 its
    // last.
    const bool first = head[5] & 2, last = head[5] & 4;
    const uint32_t serial = Le32(head + 14);
    // For example, with first pages of A and B, then A's data pages, a further first page of A
    // opens link 2 despite the repeated serial number.
    if (chain.links.empty() || (first && state.pastHead)) {  // a new link
      chain.links.push_back({at, at, {}});
      state = LinkState{};
    }
    OggLink& link = chain.links.back();
    if (first) {
      if (state.Heads(serial)) {
        chain.problem = "the head of link " + std::to_string(chain.links.size()) + " begins serial number " +
                        std::to_string(serial) + " twice (at offset " + std::to_string(at) +
                        "), so its links cannot be told apart";
        return chain;
      }
      state.head.push_back(serial);
      uint8_t packet[7] = {};
      // The source already stands at the body after the segment table was read, so these are the
      // body's first seven bytes.
      const bool vorbis = body >= 7 && source.Read(packet, 7) == 7 && std::memcmp(packet, "\x01vorbis", 7) == 0;
      if (vorbis && !state.playing) {
        state.playing = true;
        state.played = serial;
        AddRange(link, at, next);
      } else if (vorbis) {
        warn("a second Vorbis stream (serial number " + std::to_string(serial) +
             ") is grouped with the one played (serial number " + std::to_string(state.played) + ") and left out");
      }
    } else {
      state.pastHead = true;
      if (state.playing && serial == state.played && !state.ended) {
        AddRange(link, at, next);
        state.ended = last;
      } else if (state.playing && serial == state.played) {
        warn("serial number " + std::to_string(serial) + " goes on after its last page (at offset " +
             std::to_string(at) + "); what follows is left out");
      } else if (!state.Heads(serial)) {
        warn("pages of serial number " + std::to_string(serial) + " (the first at offset " + std::to_string(at) +
             "), which no stream of its head begins, are left out");
      }
    }
    // The end moves past every page read, played or not, so it meets the next link's begin.
    link.end = next;
    at = next;
  }
  // With no page read, a single empty link at 0 stands for the file.
  if (chain.links.empty()) chain.links.push_back({0, 0, {}});
  for (OggLink& link : chain.links)
    if (link.ranges.empty()) link.ranges.emplace_back(link.begin, link.end);
  // Past the last whole page: read on to the end, where the page check names what is there.
  if (at < size) {
    // Joins the last range when it ends at `at`.
    AddRange(chain.links.back(), at, size);
    chain.links.back().end = size;
  }
  if (!chain.warning.empty() && chain.links.size() > 1)
    chain.warning = "link " + std::to_string(warnedLink + 1) + " of " + std::to_string(chain.links.size()) + ": " +
                    chain.warning;
  return chain;
}

}  // namespace platform::audio
