// The registry of private font files, the faces opened from it or from the system's DejaVu files,
// and FreeType's memory, counted so that what one call takes for a face can be bounded.
#include "platform/gpux/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/gpu/Log.h"
#include "platform/gpux/Font.h"

namespace gpux {
namespace {

// ---- FreeType's memory, counted
// A face's file costs FreeType little beyond itself, but a damaged one can make it decompress
// (WOFF), parse or rasterise far more than the file holds: a 100 KB WOFF took 100 MiB and 0.6 s at
// each opening, a glyph of tiny units scaled up a 16000-pixel bitmap. What one call of FreeType's
// for a face takes is bounded by what can be counted, its bytes; FreeType fails the call cleanly
// when an allocation is refused. The library is used from one thread, as FreeType asks.

struct FreeTypeMemory {
  size_t inUse = 0;
  size_t limit = SIZE_MAX;  // in use beyond which an allocation is refused
  bool refused = false;     // since the last bound was set
};
FreeTypeMemory& Counted() {
  static FreeTypeMemory memory;
  return memory;
}

constexpr size_t kBlockHead = alignof(std::max_align_t);  // holds the block's size

bool Admit(size_t more) {
  FreeTypeMemory& m = Counted();
  if (more > m.limit || m.inUse > m.limit - more) return !(m.refused = true);
  return true;
}

void* CountedAlloc(FT_Memory, long size) {
  if (size <= 0 || !Admit(size_t(size))) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kBlockHead + size_t(size)));
  if (!block) return nullptr;
  const size_t n = size_t(size);
  std::memcpy(block, &n, sizeof n);
  Counted().inUse += n;
  return block + kBlockHead;
}

void CountedFree(FT_Memory, void* at) {
  if (!at) return;
  unsigned char* block = static_cast<unsigned char*>(at) - kBlockHead;
  size_t n;
  std::memcpy(&n, block, sizeof n);
  Counted().inUse -= n;
  std::free(block);
}

void* CountedRealloc(FT_Memory memory, long, long size, void* at) {
  if (!at) return CountedAlloc(memory, size);
  unsigned char* block = static_cast<unsigned char*>(at) - kBlockHead;
  size_t old;
  std::memcpy(&old, block, sizeof old);
  const size_t n = size_t(std::max(size, 0L));
  if (n > old && !Admit(n - old)) return nullptr;
  auto* moved = static_cast<unsigned char*>(std::realloc(block, kBlockHead + n));
  if (!moved) return nullptr;
  std::memcpy(moved, &n, sizeof n);
  Counted().inUse = Counted().inUse - old + n;
  return moved + kBlockHead;
}

// While it lives, FreeType may take `bytes` more than it holds now.
class MemoryBound {
 public:
  explicit MemoryBound(size_t bytes) : saved_(Counted().limit) {
    Counted().limit = Counted().inUse + bytes;
    Counted().refused = false;
  }
  ~MemoryBound() { Counted().limit = saved_; }
  MemoryBound(const MemoryBound&) = delete;
  MemoryBound& operator=(const MemoryBound&) = delete;
  // Whether FreeType asked for more since the bound was set.
  bool Refused() const { return Counted().refused; }

 private:
  size_t saved_;
};

FT_Library Library() {
  static FT_MemoryRec_ memory{nullptr, CountedAlloc, CountedFree, CountedRealloc};
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_New_Library(&memory, &l) != 0) {
      gpu::Log("ERROR: font: FreeType does not start\n");
      return FT_Library(nullptr);
    }
    FT_Add_Default_Modules(l);
    FT_Set_Default_Properties(l);
    return l;
  }();
  return library;
}

// ---- Registered files

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A registered font file's bytes, shared by the faces opened from it: FreeType reads a face made
// over memory for as long as the face lives.
using FontBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct Registered {
  std::string family;  // lower case
  bool bold, italic;
  int count;
  FontBytes bytes;
};
std::map<std::string, Registered>& Registry() {
  static std::map<std::string, Registered> registry;
  return registry;
}

// What one call may take for a face read from a registered file's `bytes` (null: a system file's):
// room for a glyph's loader, the hinting's stacks and a whole WOFF's tables at many times its
// compression.
size_t FaceBound(const FontBytes& bytes) { return (size_t{16} << 20) + 16 * (bytes ? bytes->size() : 0); }

// Whether a line of `kind` is yet to be said for `file`: a file's fault is said once, however many
// fonts and heights are made from it.
bool FirstTime(const std::string& file, const char* kind) {
  static std::set<std::string> said;
  return said.insert(file + '\n' + kind).second;
}

// Where a face is read from: a registered file's bytes, or a file of the system's.
struct FaceSource {
  FontBytes bytes;   // null for a system file
  std::string name;  // the registered file's key, or the system file's path
  bool synthBold = false, synthItalic = false;
};

// The DejaVu file for a family name and style.
FaceSource SystemFace(const std::string& family, bool bold, bool italic) {
  const char* base = family.find("mono") != std::string::npos ? "DejaVuSansMono"
                     : family.find("serif") != std::string::npos && family.find("sans") == std::string::npos
                         ? "DejaVuSerif"
                         : "DejaVuSans";
  const bool serif = std::strcmp(base, "DejaVuSerif") == 0;
  std::string style = bold && italic ? (serif ? "-BoldItalic" : "-BoldOblique")
                      : bold         ? "-Bold"
                      : italic       ? (serif ? "-Italic" : "-Oblique")
                                     : "";
  return {nullptr, std::string("/usr/share/fonts/truetype/dejavu/") + base + style + ".ttf"};
}

// The file for a face: a registered one of that family (best style match), else a DejaVu face.
FaceSource Resolve(const std::string& face, bool bold, bool italic) {
  const std::string family = Lower(face);
  const std::pair<const std::string, Registered>* best = nullptr;
  int bestScore = -1;
  for (const auto& registered : Registry()) {
    const Registered& entry = registered.second;
    if (entry.family != family) continue;
    const int score = (entry.bold == bold) * 2 + (entry.italic == italic);
    if (score > bestScore) bestScore = score, best = &registered;
  }
  if (!best) return SystemFace(family, bold, italic);
  return {best->second.bytes, best->first, bold && !best->second.bold, italic && !best->second.italic};
}

// Opens the face of a registered file's `bytes`, or else of the system file `name` (its first
// face, in a collection) within its memory bound; null with the reason in `why`. A face of neither
// outlines nor strikes is refused: nothing could be drawn.
FT_Face OpenFace(const FontBytes& bytes, const std::string& name, std::string* why) {
  FT_Face face = nullptr;
  const size_t bound = FaceBound(bytes);
  MemoryBound bounded(bound);
  const FT_Error error = bytes ? FT_New_Memory_Face(Library(), bytes->data(), FT_Long(bytes->size()), 0, &face)
                               : FT_New_Face(Library(), name.c_str(), 0, &face);
  if (error != 0) {
    *why = bounded.Refused() ? "opening it takes more than " + std::to_string(bound >> 20) + " MiB"
           : bytes           ? "not a font file"
                             : "cannot open face file '" + name + "'";
    return nullptr;
  }
  if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes <= 0) {
    FT_Done_Face(face);
    *why = "the face holds neither outlines nor bitmap strikes";
    return nullptr;
  }
  return face;
}

// The strike nearest `height`, a cell height (> 0) or pixels per em (< 0); of two as near, the
// smaller, so that the text keeps within the cell asked for.
int NearestStrike(FT_Face face, int32_t height) {
  int best = 0;
  long bestValue = 0, bestDistance = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& size = face->available_sizes[i];
    const long value = height > 0 ? long(size.height) : long((size.y_ppem + 32) >> 6);
    const long distance = std::labs(value - std::labs(long(height)));
    if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && value < bestValue))
      best = i, bestValue = value, bestDistance = distance;
  }
  return best;
}

}  // namespace

struct FontFace::State {
  FontBytes bytes;   // a registered file's, read by the face; null for a system file
  std::string name;  // the registered file's key, or the system file's path
  bool synthBold = false, synthItalic = false;
  FT_Face face = nullptr;
  int32_t height = 0;

  ~State() {
    if (face) FT_Done_Face(face);
  }

  // Sizes the face: an outline face as asked (positive heights are cell heights, negative ones
  // character heights), a face of bitmaps only at its nearest strike, as FreeType sizes it at
  // none but its own. False with the reason in `why`.
  bool Size(std::string* why) {
    MemoryBound bounded(FaceBound(bytes));
    FT_Error error;
    if (FT_IS_SCALABLE(face)) {
      FT_Size_RequestRec request{};
      request.type = height > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
      request.height = FT_Long(std::abs(height)) * 64;
      error = FT_Request_Size(face, &request);
    } else {
      error = FT_Select_Size(face, NearestStrike(face, height));
    }
    if (error != 0) *why = "size " + std::to_string(height) + " not available";
    return error == 0;
  }

  // A fault of a glyph's, said once for the file.
  void Say(const char* kind, const char* format, char32_t c, const std::string& detail) const {
    if (FirstTime(name, kind)) gpu::Log(format, name.c_str(), unsigned(c), detail.c_str());
  }

  void Take(FaceSource source) {
    bytes = std::move(source.bytes), name = std::move(source.name);
    synthBold = source.synthBold, synthItalic = source.synthItalic;
  }
};

std::unique_ptr<FontFace> FontFace::Open(const std::string& faceName, int32_t height, bool bold, bool italic) {
  if (height == 0 || !Library()) return nullptr;
  auto state = std::make_unique<State>();
  state->height = height;
  state->Take(Resolve(faceName, bold, italic));
  std::string why;
  bool opened = false;
  if (state->bytes) {
    opened = (state->face = OpenFace(state->bytes, state->name, &why)) && state->Size(&why);
    if (!opened) {
      if (FirstTime(state->name, "face"))
        gpu::Log("ERROR: font '%s': %s; its face '%s' is drawn in the default face\n", state->name.c_str(), why.c_str(),
                 faceName.c_str());
      if (state->face) FT_Done_Face(state->face), state->face = nullptr;
      state->Take(SystemFace(Lower(faceName), bold, italic));
    }
  }
  if (!opened && (!(state->face = OpenFace(state->bytes, state->name, &why)) || !state->Size(&why))) {
    gpu::Log("ERROR: font '%s': %s\n", faceName.c_str(), why.c_str());
    return nullptr;
  }
  std::unique_ptr<FontFace> made(new FontFace());
  const FT_Size_Metrics& m = state->face->size->metrics;
  made->ascent_ = int((m.ascender + 32) >> 6);
  made->lineHeight_ = int((m.ascender - m.descender + 32) >> 6);
  made->state_ = std::move(state);
  return made;
}

FontFace::~FontFace() = default;

FaceGlyph FontFace::Glyph(char32_t c) {
  FaceGlyph g;
  const State& s = *state_;
  const size_t bound = FaceBound(s.bytes);
  MemoryBound bounded(bound);
  const auto tooLarge = [&](long width, long rows) {
    s.Say("large",
          "Warning: font '%s': glyph U+%04X is %s, larger than the text atlas takes; such glyphs are left out\n", c,
          std::to_string(width) + " x " + std::to_string(rows) + " pixels at height " + std::to_string(s.height));
  };
  const auto failed = [&] {
    if (bounded.Refused())
      s.Say("memory", "ERROR: font '%s': glyph U+%04X takes more than %s; such glyphs are left out\n", c,
            std::to_string(bound >> 20) + " MiB");
  };
  if (FT_Load_Char(s.face, c, FT_LOAD_COLOR) != 0) {
    failed();
    return g;
  }
  FT_GlyphSlot slot = s.face->glyph;
  if (s.synthBold) FT_GlyphSlot_Embolden(slot);
  if (s.synthItalic) FT_GlyphSlot_Oblique(slot);
  g.advance = int((slot->advance.x + 32) >> 6);
  // Rendered, an outline covers its box at least: one the atlas would not take is not rendered,
  // at whatever cost its size would have.
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const FT_Pos limit = FT_Pos(kMaxGlyphSide + 1) * 64;
    if (box.xMax - box.xMin >= limit || box.yMax - box.yMin >= limit) {
      tooLarge((box.xMax - box.xMin) >> 6, (box.yMax - box.yMin) >> 6);
      return g;
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    failed();
    return g;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  if (!ToCoverage(bitmap, &g.coverage)) {
    s.Say("mode",
          "ERROR: font '%s': glyph U+%04X comes as %s, which the text atlas does not take; such glyphs are left out\n",
          c,
          "a bitmap of pixel mode " + PixelModeName(bitmap.pixel_mode) + " (" + std::to_string(bitmap.width) + " x " +
              std::to_string(bitmap.rows) + ", pitch " + std::to_string(bitmap.pitch) + ")");
    return g;
  }
  if (g.coverage.width > kMaxGlyphSide || g.coverage.rows > kMaxGlyphSide) {
    tooLarge(g.coverage.width, g.coverage.rows);
    g.coverage = {};
    return g;
  }
  g.left = slot->bitmap_left, g.top = slot->bitmap_top;
  return g;
}

// ---- Registration

int AddFontMemResource(const char* key, std::vector<uint8_t> bytes) {
  if (!key || !Library()) return 0;
  auto found = Registry().find(key);
  if (found != Registry().end()) {
    ++found->second.count;
    return 1;
  }
  const FontBytes kept = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  std::string why;
  FT_Face face = OpenFace(kept, key, &why);
  if (!face) {
    gpu::Log("ERROR: font '%s': %s\n", key, why.c_str());
    return 0;
  }
  Registry()[key] = {Lower(face->family_name ? face->family_name : ""), (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                     (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0, 1, kept};
  FT_Done_Face(face);
  return 1;
}

bool RemoveFontMemResource(const char* key) {
  if (!key) return false;
  auto found = Registry().find(key);
  if (found == Registry().end()) return false;
  if (--found->second.count == 0) Registry().erase(found);
  return true;
}

}  // namespace gpux
