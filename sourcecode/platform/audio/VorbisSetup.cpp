#include "platform/audio/VorbisSetup.h"

#include <array>
#include <cstring>

namespace platform::audio {

// ---- bits

uint32_t VorbisBits::Read(int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    if (m_at >= m_bits) {
      m_ok = false;
      return 0;
    }
    value |= static_cast<uint32_t>((m_data[m_at >> 3] >> (m_at & 7)) & 1) << i;
    ++m_at;
  }
  return value;
}

void VorbisBits::Skip(uint64_t count) {
  if (count > m_bits - m_at) m_ok = false;
  m_at = m_ok ? m_at + count : m_bits;
}

namespace {

int Log2Ceil(uint32_t v) {  // Vorbis's ilog: the bits v needs
  int bits = 0;
  while (v) {
    ++bits;
    v >>= 1;
  }
  return bits;
}

}  // namespace

// ---- codebooks

std::string ReadVorbisCodebook(VorbisBits& bits, VorbisCodebook& book, bool keepLengths) {
  if (bits.Read(24) != 0x564342) return "bad Vorbis codebook (sync)";
  book.dimensions = bits.Read(16);
  book.entries = bits.Read(24);
  book.used = 0;
  book.lengths.clear();
  if (bits.Ok() && (book.dimensions == 0 || book.entries == 0)) return "bad Vorbis codebook (no dimensions or entries)";
  if (keepLengths && bits.Ok()) book.lengths.assign(book.entries, 0);
  // The code lengths must form a prefix code (Kraft: the sum of 2^-length at most 1). libvorbis
  // refuses an over-full one but keeps the half-built codebooks after it without dimensions, and
  // divides by them later. Entries all unused are no code at all, which libvorbis reads.
  uint64_t kraft = 0;  // in units of 2^-32
  const auto addLength = [&](uint32_t entry, uint32_t length, uint32_t count) {
    if (length > 32) kraft = ~uint64_t{0};
    else kraft += uint64_t{count} << (32 - length);
    book.used += count;
    if (!book.lengths.empty())
      std::memset(book.lengths.data() + entry, static_cast<int>(std::min<uint32_t>(length, 255)), count);
  };
  if (bits.Read(1)) {  // ordered: runs of entries with growing lengths
    uint32_t entry = 0;
    uint32_t length = bits.Read(5) + 1;
    while (entry < book.entries && bits.Ok()) {
      const uint32_t run = bits.Read(Log2Ceil(book.entries - entry));
      if (run > book.entries - entry) break;
      addLength(entry, length++, run);
      entry += run;
    }
    if (bits.Ok() && entry != book.entries) return "bad Vorbis codebook (lengths)";
  } else {
    const bool sparse = bits.Read(1) != 0;
    for (uint32_t e = 0; e < book.entries && bits.Ok(); ++e)
      if (!sparse || bits.Read(1)) {
        const uint32_t length = bits.Read(5) + 1;
        if (bits.Ok()) addLength(e, length, 1);
      }
  }
  if (bits.Ok() && kraft > (uint64_t{1} << 32)) return "bad Vorbis codebook (code lengths)";
  const uint32_t lookup = bits.Read(4);
  if (lookup == 1 || lookup == 2) {
    bits.Skip(64);  // minimum and delta
    const uint32_t valueBits = bits.Read(4) + 1;
    bits.Read(1);
    uint64_t values = uint64_t{book.entries} * book.dimensions;
    if (lookup == 1) {  // the largest r with r^dimensions <= entries
      uint64_t r = 0;
      for (;;) {
        uint64_t power = 1;
        for (uint32_t d = 0; d < book.dimensions && power <= book.entries; ++d) power *= r + 1;
        if (power > book.entries) break;
        ++r;
      }
      values = r;
    }
    bits.Skip(values * valueBits);
  } else if (lookup != 0) {
    return "bad Vorbis codebook (lookup type)";
  }
  return {};
}

// ---- the setup as the walk needs it

namespace {

constexpr int kEnd = -1;     // the packet ended, or its bits are no codeword: libvorbis stops there
constexpr int kUnused = -2;  // the codebook has no used entry
// What the walk may keep: codeword lengths of the setup's entries, and codewords walked bit by bit
// (a node a bit); a setup that needs more is refused rather than walked.
constexpr size_t kMaxEntries = size_t{1} << 22;
constexpr size_t kMaxNodes = size_t{1} << 22;

}  // namespace

// Nested rather than in the anonymous namespace: a member of the walk's own type may not use a
// type private to this file when the file is compiled in a batch with others.
struct VorbisPacketWalk::Setup {
  struct Floor {
    uint32_t type = 0;
    // type 0
    uint32_t order = 0, amplitudeBits = 0;
    std::vector<uint32_t> books;
    // type 1
    struct Class {
      uint32_t dimensions = 0, subclassBits = 0, masterBook = 0;
      std::array<int, 8> subBooks{};  // -1: none
    };
    std::vector<uint32_t> partitionClass;
    std::vector<Class> classes;
    uint32_t multiplier = 1;
  };

  struct Residue {
    uint32_t type = 0, begin = 0, end = 0, grouping = 1, classifications = 1, classBook = 0;
    uint32_t words = 1;                       // classifications ^ the class book's dimensions
    std::vector<std::array<int, 8>> books;    // per classification, per pass; -1: none
  };

  struct Mapping {
    std::vector<uint32_t> mux;  // per channel, its submap
    std::vector<std::pair<uint32_t, uint32_t>> submaps;  // floor, residue
    std::vector<std::pair<uint32_t, uint32_t>> coupling;  // magnitude, angle
  };

  struct Mode {
    bool longBlock = false;
    uint32_t mapping = 0;
  };

  uint32_t channels = 0;
  std::array<uint32_t, 2> blocksize{};
  std::vector<VorbisCodebook> books;
  std::vector<std::vector<int32_t>> trees;  // per book: node pairs; >0 node, <0 -(entry+1), 0 none
  std::vector<Floor> floors;
  std::vector<Residue> residues;
  std::vector<Mapping> mappings;
  std::vector<Mode> modes;
  // scratch of one packet
  std::vector<uint8_t> nonzero;
  std::vector<uint32_t> classes;
  bool tooLarge = false;  // more entries or codewords than the walk keeps

  bool Read(VorbisBits& bits);
  static bool ReadFloor(VorbisBits& bits, size_t books, Floor& f);
  static bool ReadResidue(VorbisBits& bits, const std::vector<VorbisCodebook>& books, Residue& r);
  static bool ReadMapping(VorbisBits& bits, uint32_t channels, size_t floors, size_t residues, Mapping& m);
  bool BuildTrees(const std::vector<bool>& named);
  int Decode(VorbisBits& bits, uint32_t book) const;
};

namespace {

// A book number read from the setup, checked against the count.
bool BookIndex(VorbisBits& bits, size_t books, uint32_t& out) {
  out = bits.Read(8);
  return bits.Ok() && out < books;
}

}  // namespace

bool VorbisPacketWalk::Setup::ReadFloor(VorbisBits& bits, size_t books, Floor& f) {
  f.type = bits.Read(16);
  if (f.type == 0) {
    f.order = bits.Read(8);
    bits.Read(16), bits.Read(16);  // rate, bark map size
    f.amplitudeBits = bits.Read(6);
    bits.Read(8);  // amplitude offset
    f.books.resize(bits.Read(4) + 1);
    for (uint32_t& b : f.books)
      if (!BookIndex(bits, books, b)) return false;
    return bits.Ok() && f.order > 0;
  }
  if (f.type != 1) return false;
  f.partitionClass.resize(bits.Read(5));
  uint32_t classes = 0;
  for (uint32_t& c : f.partitionClass) classes = std::max(classes, (c = bits.Read(4)) + 1);
  f.classes.resize(classes);
  for (Floor::Class& c : f.classes) {
    c.dimensions = bits.Read(3) + 1;
    c.subclassBits = bits.Read(2);
    if (c.subclassBits && !BookIndex(bits, books, c.masterBook)) return false;
    for (uint32_t j = 0; j < (1u << c.subclassBits); ++j) {
      c.subBooks[j] = static_cast<int>(bits.Read(8)) - 1;
      if (c.subBooks[j] >= static_cast<int>(books)) return false;
    }
  }
  f.multiplier = bits.Read(2) + 1;
  const uint32_t rangeBits = bits.Read(4);
  for (uint32_t c : f.partitionClass) bits.Skip(uint64_t{f.classes[c].dimensions} * rangeBits);
  return bits.Ok();
}

bool VorbisPacketWalk::Setup::ReadResidue(VorbisBits& bits, const std::vector<VorbisCodebook>& books, Residue& r) {
  r.type = bits.Read(16);
  r.begin = bits.Read(24);
  r.end = bits.Read(24);
  r.grouping = bits.Read(24) + 1;
  r.classifications = bits.Read(6) + 1;
  if (r.type > 2 || !BookIndex(bits, books.size(), r.classBook)) return false;
  std::vector<uint32_t> cascade(r.classifications);
  for (uint32_t& c : cascade) {
    c = bits.Read(3);
    if (bits.Read(1)) c |= bits.Read(5) << 3;
  }
  r.books.assign(r.classifications, {-1, -1, -1, -1, -1, -1, -1, -1});
  for (uint32_t c = 0; c < r.classifications; ++c)
    for (int pass = 0; pass < 8; ++pass) {
      uint32_t b = 0;
      if ((cascade[c] >> pass & 1) && !BookIndex(bits, books.size(), b)) return false;
      if (cascade[c] >> pass & 1) r.books[c][pass] = static_cast<int>(b);
    }
  // libvorbis refuses a class book that cannot hold every word of classifications.
  uint64_t words = 1;
  for (uint32_t d = 0; d < books[r.classBook].dimensions; ++d)
    if ((words *= r.classifications) > books[r.classBook].entries) return false;
  r.words = static_cast<uint32_t>(words);
  return bits.Ok();
}

bool VorbisPacketWalk::Setup::ReadMapping(VorbisBits& bits, uint32_t channels, size_t floors, size_t residues,
                                           Mapping& m) {
  if (bits.Read(16) != 0) return false;
  const uint32_t submaps = bits.Read(1) ? bits.Read(4) + 1 : 1;
  if (bits.Read(1)) {
    m.coupling.resize(bits.Read(8) + 1);
    const int width = Log2Ceil(channels - 1);
    for (auto& [magnitude, angle] : m.coupling) {
      magnitude = bits.Read(width), angle = bits.Read(width);
      if (magnitude == angle || magnitude >= channels || angle >= channels) return false;
    }
  }
  if (bits.Read(2) != 0) return false;
  m.mux.assign(channels, 0);
  if (submaps > 1)
    for (uint32_t& mux : m.mux)
      if ((mux = bits.Read(4)) >= submaps) return false;
  m.submaps.resize(submaps);
  for (auto& [floor, residue] : m.submaps) {
    bits.Read(8);  // a time slot Vorbis I does not use
    floor = bits.Read(8), residue = bits.Read(8);
    if (floor >= floors || residue >= residues) return false;
  }
  return bits.Ok();
}


bool VorbisPacketWalk::Setup::Read(VorbisBits& bits) {
  books.resize(bits.Read(8) + 1);
  size_t entries = 0;
  for (VorbisCodebook& book : books) {
    if (!ReadVorbisCodebook(bits, book, true).empty() || !bits.Ok()) return false;
    if ((entries += book.entries) > kMaxEntries) {
      tooLarge = true;
      return false;
    }
  }
  for (uint32_t t = bits.Read(6) + 1; t > 0; --t)
    if (bits.Read(16) != 0) return false;
  floors.resize(bits.Read(6) + 1);
  for (Floor& f : floors)
    if (!ReadFloor(bits, books.size(), f)) return false;
  residues.resize(bits.Read(6) + 1);
  for (Residue& r : residues)
    if (!ReadResidue(bits, books, r)) return false;
  mappings.resize(bits.Read(6) + 1);
  for (Mapping& m : mappings)
    if (!ReadMapping(bits, channels, floors.size(), residues.size(), m)) return false;
  modes.resize(bits.Read(6) + 1);
  for (Mode& m : modes) {
    m.longBlock = bits.Read(1) != 0;
    const uint32_t window = bits.Read(16), transform = bits.Read(16);
    m.mapping = bits.Read(8);
    if (window != 0 || transform != 0 || m.mapping >= mappings.size()) return false;
  }
  return bits.Read(1) == 1 && bits.Ok();
}

// Codewords as Vorbis gives them: each used entry in order takes the lowest free codeword of its
// length. Free room is kept as subtrees (a prefix and its length), left to right.
bool VorbisPacketWalk::Setup::BuildTrees(const std::vector<bool>& named) {
  trees.assign(books.size(), {});
  size_t nodes = 0;
  for (size_t b = 0; b < books.size(); ++b) {
    const VorbisCodebook& book = books[b];
    if (!named[b] || book.used == 0) continue;
    std::vector<int32_t>& tree = trees[b];
    tree.assign(2, 0);
    std::vector<std::pair<uint32_t, uint32_t>> free{{0, 0}};  // prefix, length
    for (uint32_t e = 0; e < book.entries; ++e) {
      const uint32_t length = book.lengths[e];
      if (length == 0) continue;
      size_t f = 0;
      while (f < free.size() && free[f].second > length) ++f;
      if (f == free.size()) return false;  // over-full: refused before this
      const auto [prefix, depth] = free[f];
      const uint32_t code = static_cast<uint32_t>(uint64_t{prefix} << (length - depth));
      std::vector<std::pair<uint32_t, uint32_t>> right;  // the path's right siblings, deepest first
      for (uint32_t d = length; d > depth; --d) right.emplace_back((code >> (length - d)) | 1, d);
      free.erase(free.begin() + static_cast<std::ptrdiff_t>(f));
      free.insert(free.begin() + static_cast<std::ptrdiff_t>(f), right.begin(), right.end());
      size_t node = 0;
      for (uint32_t d = length; d > 1; --d) {
        const size_t slot = node * 2 + (code >> (d - 1) & 1);
        if (tree[slot] == 0) {
          if (++nodes > kMaxNodes) {
            tooLarge = true;
            return false;
          }
          tree[slot] = static_cast<int32_t>(tree.size() / 2);
          tree.resize(tree.size() + 2, 0);
        }
        node = static_cast<size_t>(tree[slot]);
      }
      tree[node * 2 + (code & 1)] = -static_cast<int32_t>(e) - 1;
    }
  }
  return true;
}

// The entry of the next codeword of book, kEnd, or kUnused (the packet reads a book of no code).
int VorbisPacketWalk::Setup::Decode(VorbisBits& bits, uint32_t book) const {
  const std::vector<int32_t>& tree = trees[book];
  if (books[book].used == 0) return bits.Ok() && bits.Left() > 0 ? kUnused : kEnd;
  size_t node = 0;
  for (;;) {
    const uint32_t bit = bits.Read(1);
    if (!bits.Ok()) return kEnd;
    const int32_t next = tree[node * 2 + bit];
    if (next == 0) return kEnd;
    if (next < 0) return -next - 1;
    node = static_cast<size_t>(next);
  }
}

VorbisPacketWalk::VorbisPacketWalk() = default;
VorbisPacketWalk::~VorbisPacketWalk() = default;

bool VorbisPacketWalk::Prepare(const uint8_t* id, size_t idSize, const uint8_t* setup, size_t setupSize) {
  m_setup = std::make_unique<Setup>();
  Setup& s = *m_setup;
  if (idSize < 30 || id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0) return false;
  if (setupSize < 7 || setup[0] != 5 || std::memcmp(setup + 1, "vorbis", 6) != 0) return false;
  s.channels = id[11];
  s.blocksize = {1u << (id[28] & 15), 1u << (id[28] >> 4)};
  if (s.channels == 0 || s.blocksize[0] < 64 || s.blocksize[1] > 8192 || s.blocksize[0] > s.blocksize[1]) return false;
  VorbisBits bits(setup + 7, setupSize - 7);
  const char* const kTooLarge = "a Vorbis codebook whose entries are all unused, in a setup too large to check";
  if (!s.Read(bits)) {
    if (s.tooLarge) m_refusal = kTooLarge;
    return false;
  }
  // The codebooks floors and residues name; only a named one without a code can be read.
  std::vector<bool> named(s.books.size(), false);
  for (const Setup::Floor& f : s.floors) {
    for (uint32_t b : f.books) named[b] = true;
    for (const Setup::Floor::Class& c : f.classes) {
      if (c.subclassBits) named[c.masterBook] = true;
      for (uint32_t j = 0; j < (1u << c.subclassBits); ++j)
        if (c.subBooks[j] >= 0) named[static_cast<size_t>(c.subBooks[j])] = true;
    }
  }
  for (const Setup::Residue& r : s.residues) {
    named[r.classBook] = true;
    for (const auto& passes : r.books)
      for (int b : passes)
        if (b >= 0) named[static_cast<size_t>(b)] = true;
  }
  bool needed = false;
  for (size_t b = 0; b < s.books.size(); ++b) needed = needed || (named[b] && s.books[b].used == 0);
  if (!needed) return false;
  if (!s.BuildTrees(named)) {
    if (s.tooLarge) m_refusal = kTooLarge;
    return false;
  }
  return true;
}

// ---- the walk of one packet, as libvorbis reads it

int VorbisPacketWalk::UnusedBookRead(const uint8_t* packet, size_t size) {
  Setup& s = *m_setup;
  VorbisBits bits(packet, size);
  int unused = -1;
  // A codeword of book: its entry, or kEnd when the packet ends there (or reads a book without a
  // code, which is remembered).
  const auto decode = [&](uint32_t book) {
    const int entry = s.Decode(bits, book);
    if (entry == kUnused) unused = static_cast<int>(book);
    return entry < 0 ? kEnd : entry;
  };
  if (bits.Read(1) != 0) return -1;  // not an audio packet
  const uint32_t modeNumber = bits.Read(Log2Ceil(static_cast<uint32_t>(s.modes.size() - 1)));
  if (!bits.Ok() || modeNumber >= s.modes.size()) return -1;
  const Setup::Mode& mode = s.modes[modeNumber];
  if (mode.longBlock) bits.Read(2);  // the windows before and after
  if (!bits.Ok()) return -1;
  const uint32_t n = s.blocksize[mode.longBlock];
  const Setup::Mapping& mapping = s.mappings[mode.mapping];

  // ---- floors: a channel whose floor is unused or ends early is silent, its residue not read
  s.nonzero.assign(s.channels, 0);
  for (uint32_t ch = 0; ch < s.channels; ++ch) {
    const Setup::Floor& f = s.floors[mapping.submaps[mapping.mux[ch]].first];
    bool nonzero = false;
    if (f.type == 0) {
      const uint32_t amplitude = bits.Read(static_cast<int>(f.amplitudeBits));
      const uint32_t bookNumber = amplitude > 0 ? bits.Read(Log2Ceil(static_cast<uint32_t>(f.books.size()))) : 0;
      if (bits.Ok() && amplitude > 0 && bookNumber < f.books.size()) {
        const uint32_t book = f.books[bookNumber];
        nonzero = true;
        for (uint32_t j = 0; j < f.order && nonzero; j += s.books[book].dimensions) nonzero = decode(book) != kEnd;
      }
    } else if (bits.Read(1) == 1) {
      static constexpr uint32_t kRanges[] = {256, 128, 86, 64};
      const int yBits = Log2Ceil(kRanges[f.multiplier - 1] - 1);
      bits.Read(yBits), bits.Read(yBits);
      nonzero = true;
      for (size_t p = 0; p < f.partitionClass.size() && nonzero; ++p) {
        const Setup::Floor::Class& c = f.classes[f.partitionClass[p]];
        int classValue = 0;
        if (c.subclassBits) nonzero = (classValue = decode(c.masterBook)) != kEnd;
        for (uint32_t d = 0; d < c.dimensions && nonzero; ++d) {
          const int book = c.subBooks[static_cast<uint32_t>(classValue) & ((1u << c.subclassBits) - 1)];
          classValue >>= c.subclassBits;
          if (book >= 0) nonzero = decode(static_cast<uint32_t>(book)) != kEnd;
        }
      }
    }
    if (unused >= 0) return unused;
    s.nonzero[ch] = nonzero;
  }
  for (const auto& [magnitude, angle] : mapping.coupling)
    if (s.nonzero[magnitude] || s.nonzero[angle]) s.nonzero[magnitude] = s.nonzero[angle] = 1;

  // ---- residues, submap by submap
  for (uint32_t submap = 0; submap < mapping.submaps.size(); ++submap) {
    const Setup::Residue& r = s.residues[mapping.submaps[submap].second];
    uint32_t inSubmap = 0, vectors = 0;
    for (uint32_t ch = 0; ch < s.channels; ++ch)
      if (mapping.mux[ch] == submap) ++inSubmap, vectors += s.nonzero[ch];
    if (vectors == 0) continue;
    if (r.type == 2) vectors = 1;  // the channels interleaved into one
    const uint64_t max = r.type == 2 ? uint64_t{n} * inSubmap / 2 : n / 2;
    const uint64_t end = std::min<uint64_t>(r.end, max);
    if (end <= r.begin) continue;
    const uint32_t partitions = static_cast<uint32_t>((end - r.begin) / r.grouping);
    const uint32_t perWord = s.books[r.classBook].dimensions;
    s.classes.assign(size_t{vectors} * (partitions + perWord), 0);
    for (int pass = 0; pass < 8; ++pass)
      for (uint32_t i = 0; i < partitions;) {
        if (pass == 0)
          for (uint32_t v = 0; v < vectors; ++v) {
            int word = decode(r.classBook);
            if (word == kEnd || static_cast<uint32_t>(word) >= r.words) return unused;
            for (uint32_t k = perWord; k-- > 0; word /= static_cast<int>(r.classifications))
              s.classes[size_t{v} * (partitions + perWord) + i + k] = static_cast<uint32_t>(word) % r.classifications;
          }
        for (uint32_t k = 0; k < perWord && i < partitions; ++k, ++i)
          for (uint32_t v = 0; v < vectors; ++v) {
            const int book = r.books[s.classes[size_t{v} * (partitions + perWord) + i]][pass];
            if (book < 0) continue;
            const uint32_t dimensions = s.books[static_cast<size_t>(book)].dimensions;
            uint64_t values = r.grouping;
            if (r.type == 2) {  // whole frames of the interleaved channels from the partition's offset
              const uint64_t offset = uint64_t{i} * r.grouping + r.begin;
              values = ((offset + r.grouping) / inSubmap - offset / inSubmap) * inSubmap;
            }
            const uint64_t codewords = r.type == 0 ? values / dimensions : (values + dimensions - 1) / dimensions;
            for (uint64_t w = 0; w < codewords; ++w)
              if (decode(static_cast<uint32_t>(book)) == kEnd) return unused;
          }
      }
  }
  return -1;
}

}  // namespace platform::audio
