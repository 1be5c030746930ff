// The walk follows the decoder step by step: the same markers in the same order, the same bits taken
// for each block, and it stops where the decoder gives up by itself. It differs only where the decoder
// would go wrong: where a scan's data ends (at a marker, or at the end of the file) the decoder goes on
// with zero bits, and its bit count goes below zero (a shift past 31 bits); a table the file never
// defines is read from memory the decoder never set; a component no scan codes is shown as that
// memory; and its DC sums are plain ints that a hostile file overflows.
#include "platform/gpux/JpegScans.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>
#include <vector>

namespace gpux {
namespace {

// What a step of the walk found. ORDER OUTCOME: kPhrases.
enum Outcome {
  kGoOn,            // nothing: the walk goes on
  kDecoderRefuses,  // the decoder gives up here by itself, so nothing further matters
  kCutShort,
  kTooManyCodes,
  kNoHuffmanTable,
  kNoQuantTable,
  kUncoded,
  kRefinedUncoded,
  kDcOutOfRange,
};

const char* const kPhrases[] = {
    // ORDER OUTCOME
    nullptr,
    nullptr,
    "cut short: a scan ends before its last block",
    // 256 codes fit the table, but the decoder's quick look-up cannot name the 256th and reads a
    // wrong one with the wrong number of bits; real tables hold at most 162.
    "a Huffman table claims 256 codes or more",
    "a scan uses a Huffman table the file does not define",
    "the picture uses a quantization table the file does not define",
    "a colour component is coded by no scan",
    "a scan refines a colour component before its first scan",
    "a DC coefficient is past the decoder's range",
};
static_assert(std::size(kPhrases) == kDcOutOfRange + 1, "ORDER OUTCOME: a phrase per outcome");

constexpr int kNoMarker = -1;  // where the decoder finds no 0xFF
constexpr int kStartOfImage = 0xD8, kEndOfImage = 0xD9, kStartOfScan = 0xDA, kLineCount = 0xDC;
constexpr int kDecoderMaxSide = 16384;  // ORDER MAXSIDE: the decoder refuses larger frames (StbImage.cpp)

bool IsFrame(int marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }
bool IsRestart(int marker) { return marker >= 0xD0 && marker <= 0xD7; }

constexpr int kQuickBits = 9;  // codes this long or shorter are looked up at once

// A canonical Huffman code: the codes of each length follow on from the shorter ones.
struct HuffmanTable {
  bool defined = false;
  uint8_t counts[17] = {};  // the codes of each length, 1 to 16
  uint8_t values[256] = {};
  uint32_t first[17] = {}, index[17] = {};  // of each length: its first code, and that code's place in values
  uint16_t quick[1 << kQuickBits] = {};     // by the next bits: length << 8 | value, or 0 for a longer code

  void Build() {
    std::fill(std::begin(quick), std::end(quick), uint16_t{0});
    for (uint32_t length = 1, code = 0, at = 0; length <= 16; ++length) {
      first[length] = code, index[length] = at;
      for (uint32_t i = 0; i < counts[length]; ++i, ++code, ++at)
        if (length <= kQuickBits)
          for (uint32_t tail = 0; tail < 1u << (kQuickBits - length); ++tail)
            quick[code << (kQuickBits - length) | tail] = uint16_t(length << 8 | values[at]);
      code <<= 1;
    }
  }
};

struct QuantTable {
  bool defined = false;
  int64_t dcStep = 0;  // its first entry, the DC coefficient's
};

struct Component {
  int id = 0, h = 1, v = 1, quantTable = 0;
  int blocksWide = 0, blocksHigh = 0;  // as a scan of this component alone codes them
  int paddedWide = 0;                  // as interleaved scans code them, in whole MCUs
  int dcTable = 0, acTable = 0;        // of the current scan
  int64_t dcPrediction = 0;
  bool coded = false;  // a scan (of a progressive file: a first DC scan) has set every block
  // Progressive: for each block, the AC coefficients that are not 0, by zig-zag index. The decoder
  // reads a correction bit for each of them in a refining scan.
  std::vector<uint64_t> nonzero;
};

class JpegWalk {
 public:
  JpegWalk(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  Outcome Run();

 private:
  // ---- Bytes outside the scans' data (past the end read as 0, as the decoder reads them)
  int Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  int Word() {
    const int high = Byte();
    return high << 8 | Byte();
  }
  int Marker();
  Outcome Segment(int marker);
  Outcome Frame();

  // ---- A scan
  Outcome Scan();
  Outcome ScanTables();
  Outcome EndOfInterval(bool last, int* todo);
  void Restart();
  Outcome Block(Component& c, size_t block);
  Outcome DcDifference(Component& c, int64_t* difference);
  Outcome SequentialBlock(Component& c);
  Outcome FirstDcBlock(Component& c, size_t block);
  Outcome FirstAcBlock(Component& c, size_t block);
  Outcome RefiningAcBlock(Component& c, size_t block);

  // ---- A scan's data, bit by bit
  void Fill();
  bool Bits(int count, uint32_t* out = nullptr);
  Outcome Symbol(const HuffmanTable& table, int* symbol);
  Outcome Value(int size, int32_t* value);
  int MarkerAfterData();

  const uint8_t* m_data;
  size_t m_size, m_at = 0;
  int m_pending = kNoMarker;  // the marker a scan's data ended at, not yet taken
  uint64_t m_bits = 0;        // the scan's next bits, highest first
  int m_bitCount = 0;

  HuffmanTable m_dcTables[4], m_acTables[4];
  QuantTable m_quantTables[4];
  int m_restartInterval = 0;
  bool m_progressive = false;
  int m_width = 0, m_height = 0, m_mcusWide = 0, m_mcusHigh = 0;
  std::vector<Component> m_components;

  std::vector<size_t> m_order;  // the current scan's components
  int m_specStart = 0, m_specEnd = 63, m_succHigh = 0, m_succLow = 0;
  int m_endOfBandRun = 0;
};

// ---- Markers and segments

// A marker as the decoder reads one between segments: 0xFF, any fill bytes, the code.
int JpegWalk::Marker() {
  if (m_pending != kNoMarker) return std::exchange(m_pending, kNoMarker);
  if (Byte() != 0xFF) return kNoMarker;
  int code = Byte();
  while (code == 0xFF) code = Byte();
  return code;
}

Outcome JpegWalk::Run() {
  if (Marker() != kStartOfImage) return kDecoderRefuses;  // no JPEG
  // Before the frame, bytes that are no marker are passed over.
  int marker = Marker();
  while (!IsFrame(marker)) {
    if (const Outcome o = Segment(marker); o != kGoOn) return o;
    marker = Marker();
    while (marker == kNoMarker) {
      if (m_at >= m_size) return kDecoderRefuses;
      marker = Marker();
    }
  }
  m_progressive = marker == 0xC2;
  if (const Outcome o = Frame(); o != kGoOn) return o;
  for (marker = Marker(); marker != kEndOfImage; marker = Marker()) {
    Outcome o;
    if (marker == kStartOfScan) {
      o = Scan();
    } else if (marker == kLineCount) {
      o = Word() == 4 && Word() == m_height ? kGoOn : kDecoderRefuses;
    } else {
      o = Segment(marker);
    }
    if (o != kGoOn) return o;
  }
  for (const Component& c : m_components) {
    if (!c.coded) return kUncoded;
    // A progressive file's coefficients are scaled once all its scans are read.
    if (m_progressive && !m_quantTables[c.quantTable].defined) return kNoQuantTable;
  }
  return kGoOn;
}

// The segments the decoder reads outside a frame's and a scan's head.
Outcome JpegWalk::Segment(int marker) {
  if (marker == 0xDD) {  // the restart interval
    if (Word() != 4) return kDecoderRefuses;
    m_restartInterval = Word();
    return kGoOn;
  }
  if (marker == 0xDB) {  // quantization tables of 64 steps, each 8 or 16 bits
    int left = Word() - 2;
    while (left > 0) {
      const int head = Byte(), wide = head >> 4, id = head & 15;
      if (wide > 1 || id > 3) return kDecoderRefuses;
      m_quantTables[id] = {true, wide ? Word() : Byte()};
      m_at += size_t(63) * (wide + 1);
      left -= wide ? 129 : 65;
    }
    return left == 0 ? kGoOn : kDecoderRefuses;
  }
  if (marker == 0xC4) {  // Huffman tables
    int left = Word() - 2;
    while (left > 0) {
      const int head = Byte(), ac = head >> 4, id = head & 15;
      if (ac > 1 || id > 3) return kDecoderRefuses;
      HuffmanTable& table = ac ? m_acTables[id] : m_dcTables[id];
      int codes = 0;
      for (int length = 1; length <= 16; ++length) codes += table.counts[length] = uint8_t(Byte());
      if (codes > 255) return kTooManyCodes;
      // The decoder's own check: the codes of each length fit in that many bits.
      for (unsigned length = 1, next = 0; length <= 16; ++length, next <<= 1) {
        next += table.counts[length];
        if (table.counts[length] && next - 1 >= 1u << length) return kDecoderRefuses;
      }
      for (int i = 0; i < codes; ++i) table.values[i] = uint8_t(Byte());
      table.Build();
      table.defined = true;
      left -= 17 + codes;
    }
    return left == 0 ? kGoOn : kDecoderRefuses;
  }
  if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {  // application data, comments
    const int length = Word();
    if (length < 2) return kDecoderRefuses;
    m_at += size_t(length - 2);
    return kGoOn;
  }
  return kDecoderRefuses;  // no marker, or one the decoder does not take here
}

Outcome JpegWalk::Frame() {
  const int length = Word();
  if (length < 11 || Byte() != 8) return kDecoderRefuses;
  m_height = Word(), m_width = Word();
  if (m_height == 0 || m_width == 0 || m_height > kDecoderMaxSide || m_width > kDecoderMaxSide) return kDecoderRefuses;
  const int count = Byte();
  if ((count != 1 && count != 3 && count != 4) || length != 8 + 3 * count) return kDecoderRefuses;
  m_components.resize(size_t(count));
  int hMax = 1, vMax = 1;
  for (Component& c : m_components) {
    c.id = Byte();
    const int sampling = Byte();
    c.h = sampling >> 4, c.v = sampling & 15, c.quantTable = Byte();
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quantTable > 3) return kDecoderRefuses;
    hMax = std::max(hMax, c.h), vMax = std::max(vMax, c.v);
  }
  m_mcusWide = (m_width + 8 * hMax - 1) / (8 * hMax), m_mcusHigh = (m_height + 8 * vMax - 1) / (8 * vMax);
  for (Component& c : m_components) {
    if (hMax % c.h || vMax % c.v) return kDecoderRefuses;
    c.blocksWide = ((m_width * c.h + hMax - 1) / hMax + 7) / 8;
    c.blocksHigh = ((m_height * c.v + vMax - 1) / vMax + 7) / 8;
    c.paddedWide = m_mcusWide * c.h;
  }
  return kGoOn;
}

// ---- A scan

Outcome JpegWalk::Scan() {
  const int length = Word(), count = Byte();
  if (count < 1 || count > 4 || count > int(m_components.size()) || length != 6 + 2 * count) return kDecoderRefuses;
  m_order.clear();
  for (int i = 0; i < count; ++i) {
    const int id = Byte(), tables = Byte();
    const auto c =
        std::find_if(m_components.begin(), m_components.end(), [id](const Component& x) { return x.id == id; });
    if (c == m_components.end()) return kDecoderRefuses;
    c->dcTable = tables >> 4, c->acTable = tables & 15;
    if (c->dcTable > 3 || c->acTable > 3) return kDecoderRefuses;
    m_order.push_back(size_t(c - m_components.begin()));
  }
  m_specStart = Byte(), m_specEnd = Byte();
  const int approximation = Byte();
  m_succHigh = approximation >> 4, m_succLow = approximation & 15;
  if (m_progressive) {
    if (m_specStart > 63 || m_specEnd > 63 || m_specStart > m_specEnd || m_succHigh > 13 || m_succLow > 13)
      return kDecoderRefuses;
    // Interleaved progressive scans hold DC coefficients only; a DC scan holds nothing more.
    if ((count > 1 || m_specStart == 0) && m_specEnd != 0) return kDecoderRefuses;
  } else {
    if (m_specStart != 0 || m_succHigh != 0 || m_succLow != 0) return kDecoderRefuses;
    m_specEnd = 63;
  }
  if (const Outcome o = ScanTables(); o != kGoOn) return o;

  Restart();
  int todo = m_restartInterval ? m_restartInterval : INT_MAX;
  if (count == 1) {  // block after block, as many as the component's own size takes
    Component& c = m_components[m_order[0]];
    for (int y = 0; y < c.blocksHigh; ++y)
      for (int x = 0; x < c.blocksWide; ++x) {
        if (const Outcome o = Block(c, size_t(y) * c.paddedWide + x); o != kGoOn) return o;
        const bool last = y == c.blocksHigh - 1 && x == c.blocksWide - 1;
        if (const Outcome o = EndOfInterval(last, &todo); o != kGoOn) return o;
      }
  } else {  // whole MCUs: each component's h x v blocks in turn
    for (int my = 0; my < m_mcusHigh; ++my)
      for (int mx = 0; mx < m_mcusWide; ++mx) {
        for (size_t index : m_order) {
          Component& c = m_components[index];
          for (int y = 0; y < c.v; ++y)
            for (int x = 0; x < c.h; ++x)
              if (const Outcome o = Block(c, size_t(my * c.v + y) * c.paddedWide + size_t(mx * c.h + x)); o != kGoOn)
                return o;
        }
        const bool last = my == m_mcusHigh - 1 && mx == m_mcusWide - 1;
        if (const Outcome o = EndOfInterval(last, &todo); o != kGoOn) return o;
      }
  }
  if (m_pending == kNoMarker) m_pending = MarkerAfterData();
  if (!m_progressive || (m_specStart == 0 && m_succHigh == 0))
    for (size_t index : m_order) m_components[index].coded = true;
  return kGoOn;
}

// The tables the scan's blocks read (a refining DC scan reads none), and the coefficients they refine.
Outcome JpegWalk::ScanTables() {
  for (size_t index : m_order) {
    Component& c = m_components[index];
    const bool dc = !m_progressive || (m_specStart == 0 && m_succHigh == 0), ac = !m_progressive || m_specStart > 0;
    if ((dc && !m_dcTables[c.dcTable].defined) || (ac && !m_acTables[c.acTable].defined)) return kNoHuffmanTable;
    if (!m_progressive && !m_quantTables[c.quantTable].defined) return kNoQuantTable;
    if (m_progressive && m_specStart > 0) {
      if (!c.coded) return kRefinedUncoded;  // the decoder would refine memory it never set
      if (c.nonzero.empty()) c.nonzero.assign(size_t(c.paddedWide) * size_t(m_mcusHigh * c.v), 0);
    }
  }
  return kGoOn;
}

// After each MCU the decoder counts down the restart interval; at its end a restart marker must
// follow, or the decoder ends the scan there, the blocks after it unset.
Outcome JpegWalk::EndOfInterval(bool last, int* todo) {
  if (--*todo > 0) return kGoOn;
  const int marker = MarkerAfterData();
  if (!IsRestart(marker)) {
    m_pending = marker;
    return last ? kGoOn : kCutShort;
  }
  Restart();
  *todo = m_restartInterval;
  return kGoOn;
}

void JpegWalk::Restart() {
  m_bits = 0, m_bitCount = 0;
  m_endOfBandRun = 0;
  for (Component& c : m_components) c.dcPrediction = 0;
}

Outcome JpegWalk::Block(Component& c, size_t block) {
  if (!m_progressive) return SequentialBlock(c);
  if (m_specStart == 0) return FirstDcBlock(c, block);
  return m_succHigh == 0 ? FirstAcBlock(c, block) : RefiningAcBlock(c, block);
}

// A DC difference: its size from the DC table, then that many bits. The decoder keeps the sum in an
// int, and that times the DC step (or the scan's scale) in an int too.
Outcome JpegWalk::DcDifference(Component& c, int64_t* difference) {
  int size = 0;
  if (const Outcome o = Symbol(m_dcTables[c.dcTable], &size); o != kGoOn) return o;
  if (size > 15) return kDecoderRefuses;
  int32_t value = 0;
  if (size > 0)
    if (const Outcome o = Value(size, &value); o != kGoOn) return o;
  *difference = value;
  return kGoOn;
}

Outcome JpegWalk::SequentialBlock(Component& c) {
  int64_t difference = 0;
  if (const Outcome o = DcDifference(c, &difference); o != kGoOn) return o;
  c.dcPrediction += difference;
  const int64_t scaled = c.dcPrediction * m_quantTables[c.quantTable].dcStep;
  if (c.dcPrediction < INT_MIN || c.dcPrediction > INT_MAX || scaled < INT_MIN || scaled > INT_MAX)
    return kDcOutOfRange;
  for (int k = 1; k < 64;) {
    int symbol = 0;
    if (const Outcome o = Symbol(m_acTables[c.acTable], &symbol); o != kGoOn) return o;
    const int run = symbol >> 4, size = symbol & 15;
    if (size == 0) {
      if (symbol != 0xF0) break;  // the end of the block
      k += 16;
    } else {
      k += run + 1;
      if (!Bits(size)) return kCutShort;
    }
  }
  return kGoOn;
}

Outcome JpegWalk::FirstDcBlock(Component& c, size_t block) {
  if (m_succHigh != 0) return Bits(1) ? kGoOn : kCutShort;  // a refining scan: one bit a block
  int64_t difference = 0;
  if (const Outcome o = DcDifference(c, &difference); o != kGoOn) return o;
  c.dcPrediction += difference;
  const int64_t scaled = c.dcPrediction * (int64_t{1} << m_succLow);
  if (c.dcPrediction < INT_MIN || c.dcPrediction > INT_MAX || scaled < INT_MIN || scaled > INT_MAX)
    return kDcOutOfRange;
  if (!c.nonzero.empty()) c.nonzero[block] = 0;  // the decoder clears the block's coefficients
  return kGoOn;
}

// A first scan of AC coefficients: runs of zeros and values up to the band's end, or a run of blocks
// whose band is all zeros.
Outcome JpegWalk::FirstAcBlock(Component& c, size_t block) {
  if (m_endOfBandRun > 0) {
    --m_endOfBandRun;
    return kGoOn;
  }
  uint64_t& nonzero = c.nonzero[block];
  int k = m_specStart;
  do {
    int symbol = 0;
    if (const Outcome o = Symbol(m_acTables[c.acTable], &symbol); o != kGoOn) return o;
    const int run = symbol >> 4, size = symbol & 15;
    if (size == 0) {
      if (run < 15) {
        uint32_t extra = 0;
        if (run > 0 && !Bits(run, &extra)) return kCutShort;
        m_endOfBandRun = (1 << run) + int(extra) - 1;
        break;
      }
      k += 16;
    } else {
      k += run;
      int32_t value = 0;
      if (const Outcome o = Value(size, &value); o != kGoOn) return o;
      // The decoder keeps the value scaled in 16 bits: a multiple of 65536 is kept as 0.
      const uint64_t bit = uint64_t{1} << std::min(k, 63);
      nonzero = (uint32_t(value) << m_succLow & 0xFFFF) ? nonzero | bit : nonzero & ~bit;
      ++k;
    }
  } while (k <= m_specEnd);
  return kGoOn;
}

// A refining scan of AC coefficients: a correction bit for each coefficient already not 0, and new
// coefficients of the scan's one bit placed over runs of zeros.
Outcome JpegWalk::RefiningAcBlock(Component& c, size_t block) {
  uint64_t& nonzero = c.nonzero[block];
  if (m_endOfBandRun > 0) {
    --m_endOfBandRun;
    for (int k = m_specStart; k <= m_specEnd; ++k)
      if ((nonzero >> k & 1) && !Bits(1)) return kCutShort;
    return kGoOn;
  }
  int k = m_specStart;
  do {
    int symbol = 0;
    if (const Outcome o = Symbol(m_acTables[c.acTable], &symbol); o != kGoOn) return o;
    int run = symbol >> 4;
    const int size = symbol & 15;
    if (size == 0) {
      if (run < 15) {
        uint32_t extra = 0;
        if (run > 0 && !Bits(run, &extra)) return kCutShort;
        m_endOfBandRun = (1 << run) - 1 + int(extra);
        run = 64;  // the rest of the band
      }
      // Else a run of 16 zeros: 15 passed over, then a "new" coefficient of 0.
    } else {
      if (size != 1) return kDecoderRefuses;
      if (!Bits(1)) return kCutShort;  // its sign
    }
    while (k <= m_specEnd) {
      const uint64_t bit = uint64_t{1} << k++;
      if (nonzero & bit) {
        if (!Bits(1)) return kCutShort;
      } else if (run == 0) {
        if (size != 0) nonzero |= bit;
        break;
      } else {
        --run;
      }
    }
  } while (k <= m_specEnd);
  return kGoOn;
}

// ---- A scan's data

// Takes the scan's next bytes while they fit: 0xFF 0x00 (after any fill bytes) stands for 0xFF, and a
// marker or the end of the file ends the data. Bytes taken but not used are data too, so the marker
// after the data is found as well from where this stopped.
void JpegWalk::Fill() {
  while (m_bitCount <= 56 && m_at < m_size) {
    size_t next = m_at + 1;
    if (m_data[m_at] == 0xFF) {
      while (next < m_size && m_data[next] == 0xFF) ++next;
      if (next >= m_size || m_data[next] != 0x00) return;
      ++next;
    }
    m_bits |= uint64_t(m_data[m_at]) << (56 - m_bitCount);
    m_bitCount += 8;
    m_at = next;
  }
}

// The next `count` bits (1 to 16); false when the scan's data ends first.
bool JpegWalk::Bits(int count, uint32_t* out) {
  if (m_bitCount < count) Fill();
  if (m_bitCount < count) return false;
  if (out) *out = uint32_t(m_bits >> (64 - count));
  m_bits <<= count, m_bitCount -= count;
  return true;
}

// A symbol of the table's code: a short code looked up at once, a longer one length by length.
Outcome JpegWalk::Symbol(const HuffmanTable& table, int* symbol) {
  if (m_bitCount < 16) Fill();
  const uint32_t next = uint32_t(m_bits >> 48);  // zeros past the data
  int length = table.quick[next >> (16 - kQuickBits)] >> 8;
  if (length > 0) {
    *symbol = table.quick[next >> (16 - kQuickBits)] & 0xFF;
  } else {
    for (length = kQuickBits + 1;; ++length) {
      if (length > 16) return kDecoderRefuses;  // no such code
      const uint32_t code = next >> (16 - length), place = code - table.first[length];
      if (place < table.counts[length]) {
        *symbol = table.values[table.index[length] + place];
        break;
      }
    }
  }
  if (length > m_bitCount) return kCutShort;
  m_bits <<= length, m_bitCount -= length;
  return kGoOn;
}

// A coefficient of `size` bits: the low half of the range stands for the negative values.
Outcome JpegWalk::Value(int size, int32_t* value) {
  uint32_t bits = 0;
  if (!Bits(size, &bits)) return kCutShort;
  *value = bits < 1u << (size - 1) ? int32_t(bits) - int32_t((1u << size) - 1) : int32_t(bits);
  return kGoOn;
}

// The marker after a scan's data or a restart interval, as the decoder finds it: what is left of the
// current byte and any bytes that are no marker are passed over.
int JpegWalk::MarkerAfterData() {
  m_bits = 0, m_bitCount = 0;
  while (m_at < m_size) {
    if (m_data[m_at++] != 0xFF) continue;
    while (m_at < m_size && m_data[m_at] == 0xFF) ++m_at;
    if (m_at >= m_size) break;
    const int code = m_data[m_at++];
    if (code != 0x00) return code;
  }
  return kNoMarker;
}

}  // namespace

const char* JpegScanFault(const uint8_t* data, size_t size) {
  if (!data) return nullptr;
  return kPhrases[JpegWalk(data, size).Run()];
}

}  // namespace gpux
