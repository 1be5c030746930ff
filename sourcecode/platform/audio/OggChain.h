// The links of an Ogg file as its page heads show them: a link begins with its head (the first
// pages of its streams, one after another) wherever one follows other pages, whatever serial
// numbers it brings (a file put end to end with itself brings its own back, and some encoders
// give every file one number). libvorbisfile tells links apart by serial number alone and so
// lost such links or stopped mid-way; each link is handed to it on its own instead.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::audio {

class ByteSource;

// One link: where it lies and the pages of the Vorbis stream played from it.
struct OggLink {
  uint64_t begin = 0;  // its first byte
  uint64_t end = 0;    // past its last byte (the next link's first, or the file's end)
  // The played stream's pages as file ranges in order, those next to each other joined; bytes the
  // page heads could not be read past (damage, a cut) close the last link's ranges, so that the
  // reading meets them there. A link without a Vorbis stream is one range, all of it.
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
};

struct OggChain {
  std::vector<OggLink> links;
  // What is left out, the first such ("" when nothing): a second Vorbis stream grouped with the
  // one played, pages whose stream no head begins, or pages of the played stream after its last.
  std::string warning;
  // Why the links cannot be told apart ("" when they can): a head that begins one serial twice.
  std::string problem;
};

// Reads the page heads of source from its first byte (its position is left anywhere).
OggChain ReadOggChain(ByteSource& source);

}  // namespace platform::audio
