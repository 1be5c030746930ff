// Font files made byte by byte in the tests, so that every kind of glyph bitmap FreeType hands back
// can be asked for: BDF faces of 1, 2, 4 and 8 bits a pixel, sfnt faces that hold strikes only (EBDT
// grey of those depths, CBDT colour pictures), and sfnt faces of rectangles drawn as outlines, in
// units and boxes the caller sets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PictureBytes.h"

namespace testsupport {

// A glyph as a strike holds it: `pixels` holds levels of the strike's depth (0 .. 2^depth − 1), or
// 0xAARRGGBB for a colour strike, one a pixel, top row first. `top` is the top row's height over
// the baseline, `left` the first column's offset from the pen.
struct st_StrikeGlyph {
  char32_t code;
  int width, rows, left, top, advance;
  std::vector<uint32_t> pixels;
};

// Glyphs for `codes` whose sizes and pixels all differ, widths not a multiple of 8 among them, so
// that a row read at the wrong width, pitch or depth shows. Each lies within the cell of `ascent`
// above and `descent` below the baseline and within its advance, so that no two overlap on a line.
// depth 32: colours with every alpha.
inline std::vector<st_StrikeGlyph> PatternGlyphs(const std::u32string& codes, int depth, int ascent, int descent) {
  std::vector<st_StrikeGlyph> glyphs;
  uint32_t state = 0x2545F491u + uint32_t(depth) * 977u;
  const auto next = [&state] {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state;
  };
  const int cell = ascent + descent;
  for (const char32_t code : codes) {
    st_StrikeGlyph g{code, 1 + int(next() % 14), 1 + int(next() % uint32_t(cell)), int(next() % 2), 0, 0, {}};
    g.top = g.rows - descent + int(next() % uint32_t(cell - g.rows + 1));
    g.advance = g.left + g.width + 1;
    const uint32_t top = depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
    for (int i = 0; i < g.width * g.rows; ++i) g.pixels.push_back(depth == 32 ? next() : next() % (top + 1));
    g.pixels[0] = top;  // every glyph holds a full pixel and an empty one
    if (g.pixels.size() > 1) g.pixels.back() = 0;
    glyphs.push_back(std::move(g));
  }
  return glyphs;
}

// A row of levels packed as strikes and BDF hold them: `depth` bits a pixel, the first in the
// highest bits, the row filled out to a whole byte.
inline Bytes PackedRow(const st_StrikeGlyph& g, int y, int depth) {
  Bytes row(size_t((g.width * depth + 7) / 8), 0);
  for (int x = 0; x < g.width; ++x) {
    const int bit = x * depth;
    row[size_t(bit / 8)] |= uint8_t(g.pixels[size_t(y * g.width + x)] << (8 - depth - bit % 8));
  }
  return row;
}

// ---- BDF

// The text of a BDF face of `family` at `pixelSize`, Unicode-encoded, `depth` bits a pixel.
inline std::string BdfFont(const std::string& family, int depth, int pixelSize, int ascent, int descent,
                           const std::vector<st_StrikeGlyph>& glyphs) {
  std::string out = "STARTFONT 2.1\nFONT -Test-" + family + "-Medium-R-Normal--" + std::to_string(pixelSize) + "-" +
                    std::to_string(pixelSize * 10) + "-72-72-C-80-ISO10646-1\n";
  out += "SIZE " + std::to_string(pixelSize) + " 72 72" + (depth == 1 ? "" : " " + std::to_string(depth)) + "\n";
  out += "FONTBOUNDINGBOX 16 " + std::to_string(ascent + descent) + " 0 " + std::to_string(-descent) + "\n";
  out += "STARTPROPERTIES 6\nFAMILY_NAME \"" + family + "\"\nPIXEL_SIZE " + std::to_string(pixelSize) +
         "\nFONT_ASCENT " + std::to_string(ascent) + "\nFONT_DESCENT " + std::to_string(descent) +
         "\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
  out += "CHARS " + std::to_string(glyphs.size()) + "\n";
  static const char kHex[] = "0123456789ABCDEF";
  for (const st_StrikeGlyph& g : glyphs) {
    out += "STARTCHAR U" + std::to_string(uint32_t(g.code)) + "\nENCODING " + std::to_string(uint32_t(g.code)) +
           "\nSWIDTH 500 0\nDWIDTH " + std::to_string(g.advance) + " 0\nBBX " + std::to_string(g.width) + " " +
           std::to_string(g.rows) + " " + std::to_string(g.left) + " " + std::to_string(g.top - g.rows) + "\nBITMAP\n";
    for (int y = 0; y < g.rows; ++y) {
      for (const uint8_t b : PackedRow(g, y, depth)) out += kHex[b >> 4], out += kHex[b & 15];
      out += "\n";
    }
    out += "ENDCHAR\n";
  }
  return out + "ENDFONT\n";
}

// ---- sfnt

inline void PutBe16(Bytes& out, int v) { out.push_back(uint8_t(v >> 8)), out.push_back(uint8_t(v)); }

// An sfnt of the tables given (tag and bytes), its directory sorted by tag; checksums are left at
// zero, which FreeType does not read.
inline Bytes Sfnt(std::vector<std::pair<std::string, Bytes>> tables) {
  std::sort(tables.begin(), tables.end());
  Bytes out;
  PutBe32(out, 0x00010000);
  PutBe16(out, int(tables.size()));
  int power = 1, log = 0;
  while (power * 2 <= int(tables.size())) power *= 2, ++log;
  PutBe16(out, power * 16), PutBe16(out, log), PutBe16(out, int(tables.size()) * 16 - power * 16);
  uint32_t at = uint32_t(12 + 16 * tables.size());
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), tag.begin(), tag.end());
    PutBe32(out, 0), PutBe32(out, at), PutBe32(out, uint32_t(data.size()));
    at += uint32_t((data.size() + 3) & ~size_t{3});
  }
  for (const auto& table : tables) {
    out.insert(out.end(), table.second.begin(), table.second.end());
    out.resize((out.size() + 3) & ~size_t{3}, 0);
  }
  return out;
}

// The tables every face below shares: head, hhea, maxp (0.5 without outlines), hmtx, a Unicode cmap
// (format 12) mapping codes[i] to glyph i + 1, and a name table giving `family`. Glyph 0 is empty.
inline std::vector<std::pair<std::string, Bytes>> SfntBase(const std::string& family, int unitsPerEm, int ascender,
                                                           int descender, const std::u32string& codes,
                                                           const std::vector<int>& advances, bool outlines) {
  const int glyphCount = int(codes.size()) + 1;
  Bytes head;
  PutBe32(head, 0x00010000), PutBe32(head, 0x00010000), PutBe32(head, 0), PutBe32(head, 0x5F0F3CF5);
  PutBe16(head, 0x000B), PutBe16(head, unitsPerEm);
  head.resize(head.size() + 16, 0);  // created, modified
  PutBe16(head, 0), PutBe16(head, descender), PutBe16(head, unitsPerEm), PutBe16(head, ascender);
  PutBe16(head, 0), PutBe16(head, 8), PutBe16(head, 2), PutBe16(head, 1), PutBe16(head, 0);  // long loca
  Bytes hhea;
  PutBe32(hhea, 0x00010000), PutBe16(hhea, ascender), PutBe16(hhea, descender), PutBe16(hhea, 0);
  PutBe16(hhea, advances.empty() ? 0 : *std::max_element(advances.begin(), advances.end()));
  PutBe16(hhea, 0), PutBe16(hhea, 0), PutBe16(hhea, unitsPerEm), PutBe16(hhea, 1), PutBe16(hhea, 0);
  hhea.resize(hhea.size() + 10, 0);  // caret offset, reserved
  PutBe16(hhea, 0), PutBe16(hhea, glyphCount);
  Bytes maxp;
  PutBe32(maxp, outlines ? 0x00010000 : 0x00005000), PutBe16(maxp, glyphCount);
  if (outlines) {
    for (const int v : {4, 1, 0, 0, 2, 0, 0, 0, 0, 64, 0, 0, 0}) PutBe16(maxp, v);
  }
  Bytes hmtx;
  PutBe16(hmtx, 0), PutBe16(hmtx, 0);
  for (const int advance : advances) PutBe16(hmtx, advance), PutBe16(hmtx, 0);
  std::vector<std::pair<uint32_t, int>> byCode;
  for (size_t i = 0; i < codes.size(); ++i) byCode.push_back({uint32_t(codes[i]), int(i) + 1});
  std::sort(byCode.begin(), byCode.end());
  Bytes cmap;
  PutBe16(cmap, 0), PutBe16(cmap, 1), PutBe16(cmap, 3), PutBe16(cmap, 10), PutBe32(cmap, 12);
  PutBe16(cmap, 12), PutBe16(cmap, 0), PutBe32(cmap, uint32_t(16 + 12 * byCode.size())), PutBe32(cmap, 0);
  PutBe32(cmap, uint32_t(byCode.size()));
  for (const auto& [code, glyph] : byCode) PutBe32(cmap, code), PutBe32(cmap, code), PutBe32(cmap, uint32_t(glyph));
  Bytes name, strings;
  const std::pair<int, std::string> names[] = {{1, family}, {2, "Regular"}};
  PutBe16(name, 0), PutBe16(name, 2), PutBe16(name, 6 + 12 * 2);
  for (const auto& [id, text] : names) {
    PutBe16(name, 3), PutBe16(name, 1), PutBe16(name, 0x409), PutBe16(name, id);
    PutBe16(name, int(text.size() * 2)), PutBe16(name, int(strings.size()));
    for (const char c : text) PutBe16(strings, static_cast<unsigned char>(c));
  }
  name.insert(name.end(), strings.begin(), strings.end());
  return {{"head", head}, {"hhea", hhea}, {"maxp", maxp}, {"hmtx", hmtx}, {"cmap", cmap}, {"name", name}};
}

// One strike of a strikes-only face: its pixels per em and line metrics, its glyphs (the same
// codes, in the same order, in every strike of a face).
struct st_Strike {
  int ppem, ascent, descent;
  std::vector<st_StrikeGlyph> glyphs;
};

// An sfnt that holds only strikes (units of 1000 to the em): EBLC and EBDT of `depth` bits a pixel
// (1, 2, 4 or 8; glyph images of format 1, rows to whole bytes), or with depth 32 CBLC and CBDT
// whose glyphs are PNG pictures (format 17).
inline Bytes StrikeFont(const std::string& family, int depth, const std::vector<st_Strike>& strikes) {
  const bool colour = depth == 32;
  const std::vector<st_StrikeGlyph>& first = strikes.front().glyphs;
  std::u32string codes;
  std::vector<int> advances;
  for (const st_StrikeGlyph& g : first) codes += g.code, advances.push_back(g.advance * 1000 / strikes.front().ppem);
  const int n = int(first.size());
  Bytes eblc, ebdt;
  PutBe32(eblc, colour ? 0x00030000 : 0x00020000), PutBe32(eblc, uint32_t(strikes.size()));
  PutBe32(ebdt, colour ? 0x00030000 : 0x00020000);
  Bytes indexes;  // the index arrays and subtables, after the size records
  const uint32_t indexesAt = uint32_t(8 + 48 * strikes.size());
  for (const st_Strike& strike : strikes) {
    const uint32_t arrayAt = indexesAt + uint32_t(indexes.size()), dataAt = uint32_t(ebdt.size());
    Bytes array;
    PutBe16(array, 1), PutBe16(array, n), PutBe32(array, 8);  // one range, glyphs 1..n
    PutBe16(array, 1), PutBe16(array, colour ? 17 : 1), PutBe32(array, dataAt);
    for (const st_StrikeGlyph& g : strike.glyphs) {
      PutBe32(array, uint32_t(ebdt.size()) - dataAt);
      ebdt.insert(ebdt.end(), {uint8_t(g.rows), uint8_t(g.width), uint8_t(g.left), uint8_t(g.top), uint8_t(g.advance)});
      if (colour) {
        Bytes rows;
        for (int y = 0; y < g.rows; ++y) {
          rows.push_back(0);
          for (int x = 0; x < g.width; ++x) {
            const uint32_t p = g.pixels[size_t(y * g.width + x)];
            rows.insert(rows.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
          }
        }
        const Bytes png = Png(PngHead(uint32_t(g.width), uint32_t(g.rows), 8, 6), {}, rows);
        PutBe32(ebdt, uint32_t(png.size()));
        ebdt.insert(ebdt.end(), png.begin(), png.end());
      } else {
        for (int y = 0; y < g.rows; ++y) {
          const Bytes row = PackedRow(g, y, depth);
          ebdt.insert(ebdt.end(), row.begin(), row.end());
        }
      }
    }
    PutBe32(array, uint32_t(ebdt.size()) - dataAt);
    PutBe32(eblc, arrayAt), PutBe32(eblc, uint32_t(array.size())), PutBe32(eblc, 1), PutBe32(eblc, 0);
    int widest = 0;
    for (const st_StrikeGlyph& g : strike.glyphs) widest = std::max(widest, g.advance);
    for (int direction = 0; direction < 2; ++direction) {  // horizontal line metrics, then vertical
      eblc.insert(eblc.end(), {uint8_t(strike.ascent), uint8_t(-strike.descent), uint8_t(widest), 1, 0, 0});
      eblc.insert(eblc.end(), {0, 0, uint8_t(strike.ascent), uint8_t(-strike.descent), 0, 0});
    }
    PutBe16(eblc, 1), PutBe16(eblc, n);
    eblc.insert(eblc.end(), {uint8_t(strike.ppem), uint8_t(strike.ppem), uint8_t(depth), 1});
    indexes.insert(indexes.end(), array.begin(), array.end());
  }
  eblc.insert(eblc.end(), indexes.begin(), indexes.end());
  const int ppem = strikes.front().ppem;
  auto tables = SfntBase(family, 1000, strikes.front().ascent * 1000 / ppem, -strikes.front().descent * 1000 / ppem,
                         codes, advances, false);
  tables.push_back({colour ? "CBLC" : "EBLC", eblc});
  tables.push_back({colour ? "CBDT" : "EBDT", ebdt});
  return Sfnt(tables);
}

// A glyph of an outline face: a rectangle from (xMin, yMin) to (xMax, yMax), in font units.
struct st_BoxGlyph {
  char32_t code;
  int xMin, yMin, xMax, yMax, advance;
};

// A TrueType face of rectangles (glyf and loca), with the units per em and the line's ascender and
// descender (descender negative) the caller gives, so that the caller sets how large a glyph comes
// out at a height. `extra` tables (a prep program, say) are added as given.
inline Bytes OutlineFont(const std::string& family, int unitsPerEm, int ascender, int descender,
                         const std::vector<st_BoxGlyph>& glyphs,
                         const std::vector<std::pair<std::string, Bytes>>& extra = {}) {
  std::u32string codes;
  std::vector<int> advances;
  Bytes glyf, loca;
  PutBe32(loca, 0), PutBe32(loca, 0);  // glyph 0: empty
  for (const st_BoxGlyph& g : glyphs) {
    codes += g.code, advances.push_back(g.advance);
    PutBe16(glyf, 1), PutBe16(glyf, g.xMin), PutBe16(glyf, g.yMin), PutBe16(glyf, g.xMax), PutBe16(glyf, g.yMax);
    PutBe16(glyf, 3), PutBe16(glyf, 0);     // the last point of the one contour; no instructions
    glyf.insert(glyf.end(), {1, 1, 1, 1});  // on the curve, both coordinates as 16-bit steps
    for (const int x : {g.xMin, 0, g.xMax - g.xMin, 0}) PutBe16(glyf, x);
    for (const int y : {g.yMin, g.yMax - g.yMin, 0, g.yMin - g.yMax}) PutBe16(glyf, y);
    PutBe32(loca, uint32_t(glyf.size()));
  }
  auto tables = SfntBase(family, unitsPerEm, ascender, descender, codes, advances, true);
  tables.push_back({"glyf", glyf});
  tables.push_back({"loca", loca});
  tables.insert(tables.end(), extra.begin(), extra.end());
  return Sfnt(tables);
}

// `sfnt` (as Sfnt makes it) as a WOFF file, each table `compress`ed (zlib's format) where that is
// shorter, with `padding` more bytes of zeros in a table of its own: a WOFF small on disk that
// unpacks to as much as the caller says.
inline Bytes WoffOf(const Bytes& sfnt, const std::function<Bytes(const Bytes&)>& compress, size_t padding = 0) {
  const auto be32 = [&sfnt](size_t at) {
    return uint32_t(sfnt[at]) << 24 | uint32_t(sfnt[at + 1]) << 16 | uint32_t(sfnt[at + 2]) << 8 | sfnt[at + 3];
  };
  std::vector<std::pair<std::string, Bytes>> tables;
  const size_t count = size_t(sfnt[4]) << 8 | sfnt[5];
  for (size_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * i, at = be32(record + 8);
    tables.push_back({std::string(sfnt.begin() + std::ptrdiff_t(record), sfnt.begin() + std::ptrdiff_t(record + 4)),
                      Bytes(sfnt.begin() + std::ptrdiff_t(at), sfnt.begin() + std::ptrdiff_t(at + be32(record + 12)))});
  }
  if (padding > 0) tables.push_back({"zpad", Bytes(padding, 0)});
  std::sort(tables.begin(), tables.end());
  uint32_t total = uint32_t(12 + 16 * tables.size());
  for (const auto& table : tables) total += uint32_t((table.second.size() + 3) & ~size_t{3});
  Bytes directory, data;
  const size_t dataAt = 44 + 20 * tables.size();
  for (const auto& [tag, bytes] : tables) {
    const Bytes packed = compress(bytes);
    const Bytes& stored = packed.size() < bytes.size() ? packed : bytes;
    directory.insert(directory.end(), tag.begin(), tag.end());
    PutBe32(directory, uint32_t(dataAt + data.size())), PutBe32(directory, uint32_t(stored.size()));
    PutBe32(directory, uint32_t(bytes.size())), PutBe32(directory, 0);
    data.insert(data.end(), stored.begin(), stored.end());
    data.resize((data.size() + 3) & ~size_t{3}, 0);
  }
  Bytes out = {'w', 'O', 'F', 'F'};
  PutBe32(out, 0x00010000), PutBe32(out, uint32_t(dataAt + data.size()));
  PutBe16(out, int(tables.size())), PutBe16(out, 0), PutBe32(out, total), PutBe16(out, 1), PutBe16(out, 0);
  out.resize(out.size() + 20, 0);  // no metadata, no private data
  out.insert(out.end(), directory.begin(), directory.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace testsupport
