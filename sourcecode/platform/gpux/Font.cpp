/*
 * Draws text through a glyph atlas on a gpu::Device. Font::Create opens a FontFace and a 512×512
 * dynamic A8R8G8B8 texture. DrawTextA and DrawTextW turn their input into UTF-32 and pass it to
 * State::Draw, which lays it out in lines and either only measures it or draws it. To draw, it
 * saves and then sets the device state, batches two triangles per visible glyph in screen
 * coordinates, flushes, and restores the state in reverse order. Glyphs are rasterised on first
 * use and packed into the atlas on shelves. When the atlas fills, the batch is drawn and the atlas
 * starts over.
 */
#include "platform/gpux/Font.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gpux/FontFace.h"

namespace gpux {
namespace {

using gpu::Result;

// Windows-1252 bytes 0x80..0x9F; the rest of the page equals Latin-1.
const char16_t kCp1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                              0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                              0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Glyphs without a bitmap keep w and h at 0 and still advance the pen.
struct Glyph {
  int x, y, w, h;   // in the atlas
  int left, top;    // bitmap offset from the pen on the baseline
  int advance;
};

// The line is the half-open range [begin, end) of the UTF-32 text, and width is the sum of its
// advances.
struct Line {
  size_t begin, end;
  int width;
};

// The field order must match the XYZRHW | Diffuse | Tex1 layout that Draw sets with SetFVF.
struct Vertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// The assert means any glyph plus its 1-pixel gap fits an empty atlas, so the retry in Get after a
// clear can place it, as long as the face keeps glyphs within kMaxGlyphSide.
constexpr uint32_t kAtlas = 512;
static_assert(FontFace::kMaxGlyphSide < int(kAtlas), "a glyph and its gap fit the atlas");

}  // namespace

struct Font::State {
  gpu::Device* device = nullptr;
  std::unique_ptr<FontFace> face;
  FontDesc desc;
  int lineHeight = 0, ascent = 0;
  // Released in ~State; left null when CreateTexture fails.
  gpu::Texture* atlas = nullptr;
  // The packing cursor: the next free column of the shelf whose top is shelfY, and the tallest
  // glyph on that shelf so far.
  int shelfX = 0, shelfY = 0, shelfHeight = 0;
  // Glyphs without a bitmap are cached too, so the face is asked for each code point once per
  // atlas.
  std::unordered_map<char32_t, Glyph> glyphs;
  std::vector<Vertex> batch;

  ~State() {
    if (atlas) atlas->Release();
  }

  // The returned pointer into the unordered_map survives later inserts, since rehashing keeps
  // element addresses, but only until ClearAtlas empties the map.
  const Glyph* GlyphFor(char32_t c, bool* atlasReset) {
    auto found = glyphs.find(c);
    if (found != glyphs.end()) return &found->second;
    const FaceGlyph image = face->Glyph(c);
    Glyph g{0, 0, image.coverage.width, image.coverage.rows, image.left, image.top, image.advance};
    if (g.w > 0 && g.h > 0) {
      // Starts a new shelf one pixel below the tallest glyph of this one. With shelfX 500, a
      // 20-pixel glyph needs 521 columns, which is more than 512, so it moves down.
      if (shelfX + g.w + 1 > int(kAtlas)) shelfX = 0, shelfY += shelfHeight + 1, shelfHeight = 0;
      if (shelfY + g.h + 1 > int(kAtlas)) {  // full: the caller draws what it has, then clears
        *atlasReset = true;
        return nullptr;
      }
      g.x = shelfX, g.y = shelfY;
      shelfX += g.w + 1;
      shelfHeight = std::max(shelfHeight, g.h);
      gpu::LockedRect locked;
      const gpu::Rect area{g.x, g.y, g.x + g.w, g.y + g.h};
      if (atlas->LockRect(0, &locked, &area, 0) == gpu::kOk) {
        // When the lock cannot hold w × 4 by h bytes, no rows are copied.
        if (!gpu::FitsLock(locked, uint64_t(g.w) * 4, uint64_t(g.h), "a glyph")) g.h = 0;
        for (int y = 0; y < g.h; ++y) {
          // The pitch is in bytes, so each row is addressed from the byte pointer.
          uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
          const uint8_t* src = image.coverage.alpha.data() + size_t(y) * size_t(g.w);
          // The texel is white with the coverage as alpha, so the Modulate stage gives it the
          // vertex colour.
          for (int x = 0; x < g.w; ++x) row[x] = uint32_t(src[x]) << 24 | 0xFFFFFF;
        }
        atlas->UnlockRect(0);
      }
    } else {
      g.w = g.h = 0;
    }
    return &(glyphs[c] = g);
  }

  void ClearAtlas() {
    glyphs.clear();
    shelfX = shelfY = shelfHeight = 0;
  }

  // A glyph, starting the atlas over when it is full (after drawing what is batched).
  const Glyph& Get(char32_t c) {
    bool full = false;
    const Glyph* g = GlyphFor(c, &full);
    if (!g) {
      // The flush must come before the clear: batched quads use atlas areas that the next glyphs
      // will be written over.
      Flush();
      ClearAtlas();
      g = GlyphFor(c, &full);
    }
    // Returned when even an empty atlas cannot place the glyph: no size and no advance.
    static const Glyph kNone{};
    return g ? *g : kNone;
  }

  // Measuring goes through Get, so layout alone may rasterise glyphs and, on a full atlas, flush
  // and clear it.
  int Advance(char32_t c) { return Get(c).advance; }

  // Splits the text into lines: at line feeds, and with word break at blanks where the next
  // word would pass the width. A word wider than the width keeps a line of its own.
  std::vector<Line> Layout(const std::u32string& text, int width, uint32_t format) {
    std::vector<Line> lines;
    const bool single = (format & dt::SingleLine) != 0;
    const bool wrap = (format & dt::WordBreak) && !single;
    size_t start = 0;
    // The <= bound makes empty text one empty line, and a trailing line feed adds a last empty
    // line: "a\n" gives "a" and "".
    while (start <= text.size()) {
      size_t end = single ? text.size() : text.find(U'\n', start);
      if (end == std::u32string::npos) end = text.size();
      size_t lineStart = start;
      int w = 0;
      size_t breakAt = std::u32string::npos;
      int widthAtBreak = 0;
      for (size_t i = start; i < end; ++i) {
        const char32_t c = text[i];
        // A carriage return never counts toward the width; a line feed counts only in single-line
        // mode, where it does not split.
        if (c == U'\r' || (single && c == U'\n')) continue;
        if (c == U' ' && wrap) breakAt = i, widthAtBreak = w;
        w += Advance(c);
        // Breaks only at a blank after the line's start, so a word wider than the width stays
        // whole, and a leading blank never produces an empty line.
        if (wrap && w > width && breakAt != std::u32string::npos && breakAt > lineStart) {
          lines.push_back({lineStart, breakAt, widthAtBreak});
          size_t next = breakAt;
          while (next < end && text[next] == U' ') ++next;
          lineStart = next;
          // The loop's ++i then resumes at the first character after the blanks, which the new
          // line does not include.
          i = next - 1;
          w = 0;
          breakAt = std::u32string::npos;
        }
      }
      // The rest of the paragraph, measured from the last break.
      lines.push_back({lineStart, end, w});
      if (end >= text.size()) break;
      start = end + 1;
    }
    return lines;
  }

  int Measure(const std::u32string& text, const Line& line) {
    int w = 0;
    for (size_t i = line.begin; i < line.end; ++i)
      if (text[i] != U'\r' && text[i] != U'\n') w += Advance(text[i]);
    return w;
  }

  void Flush() {
    if (batch.empty()) return;
    // Each glyph adds six vertices, so size / 3 is the number of triangles.
    device->DrawPrimitiveUP(gpu::prim::TriangleList, uint32_t(batch.size() / 3), batch.data(), sizeof(Vertex));
    batch.clear();
  }

  int Draw(const std::u32string& text, gpu::Rect* rect, uint32_t format, uint32_t colour);
};

int Font::State::Draw(const std::u32string& text, gpu::Rect* rect, uint32_t format, uint32_t colour) {
  if (!rect) return 0;
  const std::vector<Line> lines = Layout(text, rect->right - rect->left, format);
  const int height = int(lines.size()) * lineHeight;
  // CalcRect only widens or narrows rect to the widest line and sets its height, without touching
  // the device.
  if (format & dt::CalcRect) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  // Centring uses integer division; text taller than the rectangle starts above its top.
  if (format & dt::VCenter) y = rect->top + (rect->bottom - rect->top - height) / 2;
  else if (format & dt::Bottom) y = rect->bottom - height;
  const bool clip = !(format & dt::NoClip);

  // Save what we change, draw, restore.
  struct Saved { uint32_t kind, index, state, value; };
  // Restored in reverse so the earliest saved value wins, should a state be set twice.
  std::vector<Saved> saved;
  auto rs = [&](uint32_t s, uint32_t v) {
    saved.push_back({0, 0, s, device->GetRenderState(s)});
    device->SetRenderState(s, v);
  };
  auto tss = [&](uint32_t stage, uint32_t s, uint32_t v) {
    saved.push_back({1, stage, s, device->GetTextureStageState(stage, s)});
    device->SetTextureStageState(stage, s, v);
  };
  auto ss = [&](uint32_t s, uint32_t v) {
    saved.push_back({2, 0, s, device->GetSamplerState(0, s)});
    device->SetSamplerState(0, s, v);
  };
  rs(gpu::rs::AlphaBlendEnable, 1), rs(gpu::rs::SrcBlend, gpu::blend::SrcAlpha), rs(gpu::rs::DestBlend, gpu::blend::InvSrcAlpha);
  rs(gpu::rs::ZEnable, 0), rs(gpu::rs::CullMode, gpu::cull::None), rs(gpu::rs::Lighting, 0), rs(gpu::rs::FillMode, 3);
  rs(gpu::rs::ColorWriteEnable, 0xF);
  tss(0, gpu::tss::ColorOp, gpu::top::Modulate), tss(0, gpu::tss::ColorArg1, gpu::ta::Texture);
  tss(0, gpu::tss::ColorArg2, gpu::ta::Diffuse), tss(0, gpu::tss::AlphaOp, gpu::top::Modulate);
  tss(0, gpu::tss::AlphaArg1, gpu::ta::Texture), tss(0, gpu::tss::AlphaArg2, gpu::ta::Diffuse);
  tss(0, gpu::tss::TexCoordIndex, 0), tss(1, gpu::tss::ColorOp, gpu::top::Disable), tss(1, gpu::tss::AlphaOp, gpu::top::Disable);
  ss(gpu::ss::MinFilter, gpu::filter::Point), ss(gpu::ss::MagFilter, gpu::filter::Point), ss(gpu::ss::MipFilter, gpu::filter::None);
  ss(gpu::ss::AddressU, gpu::address::Clamp), ss(gpu::ss::AddressV, gpu::address::Clamp);
  // The extra reference keeps the caller's texture alive while the atlas is bound, until it is set
  // back.
  gpu::Texture* oldTexture = device->GetTexture(0);
  if (oldTexture) oldTexture->AddRef();
  device->SetTexture(0, atlas);
  device->SetFVF(gpu::fvf::XYZRHW | gpu::fvf::Diffuse | gpu::fvf::Tex1);

  for (const Line& line : lines) {
    int x = rect->left;
    if (format & dt::Center) x = rect->left + (rect->right - rect->left - line.width) / 2;
    else if (format & dt::Right) x = rect->right - line.width;
    const int baseline = y + ascent;
    for (size_t i = line.begin; i < line.end; ++i) {
      const char32_t c = text[i];
      if (c == U'\r' || c == U'\n') continue;
      // Taken after any flush and clear this call causes, so g.x and g.y are the glyph's current
      // place.
      const Glyph g = Get(c);
      if (g.w > 0) {
        float x0 = float(x + g.left), y0 = float(baseline - g.top), x1 = x0 + float(g.w), y1 = y0 + float(g.h);
        float u0 = float(g.x) / kAtlas, v0 = float(g.y) / kAtlas, u1 = float(g.x + g.w) / kAtlas,
              v1 = float(g.y + g.h) / kAtlas;
        bool visible = true;
        if (clip) {  // cut the quad to the rectangle, texture coordinates with it
          const float cx0 = float(rect->left), cy0 = float(rect->top), cx1 = float(rect->right), cy1 = float(rect->bottom);
          // A quad wholly outside the rectangle is dropped; the trimming below still runs, but its
          // result goes unused.
          if (x1 <= cx0 || y1 <= cy0 || x0 >= cx1 || y0 >= cy1) visible = false;
          // Texture units per pixel, so trimming moves u and v in step. Cutting 2 pixels off the
          // left of an 8-pixel glyph adds 2/512 to u0.
          const float du = (u1 - u0) / (x1 - x0), dv = (v1 - v0) / (y1 - y0);
          if (x0 < cx0) u0 += (cx0 - x0) * du, x0 = cx0;
          if (y0 < cy0) v0 += (cy0 - y0) * dv, y0 = cy0;
          if (x1 > cx1) u1 -= (x1 - cx1) * du, x1 = cx1;
          if (y1 > cy1) v1 -= (y1 - cy1) * dv, y1 = cy1;
        }
        if (visible) {
          // Texel (i, j) lands on pixel (x0 + i, y0 + j): corners half a pixel off the centres.
          x0 -= 0.5f, y0 -= 0.5f, x1 -= 0.5f, y1 -= 0.5f;
          // Two triangles, a-b-c and a-c-d, at depth 0.5 with rhw 1 as pre-transformed vertices.
          const Vertex a{x0, y0, 0.5f, 1, colour, u0, v0}, b{x1, y0, 0.5f, 1, colour, u1, v0},
              cc{x1, y1, 0.5f, 1, colour, u1, v1}, d{x0, y1, 0.5f, 1, colour, u0, v1};
          batch.insert(batch.end(), {a, b, cc, a, cc, d});
        }
      }
      // The pen advances for clipped glyphs and blanks too.
      x += g.advance;
    }
    y += lineHeight;
  }
  // Flushed while the font's state and atlas are still set, before anything is restored.
  Flush();
  device->SetTexture(0, oldTexture);
  if (oldTexture) oldTexture->Release();
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (it->kind == 0) device->SetRenderState(it->state, it->value);
    else if (it->kind == 1) device->SetTextureStageState(it->index, it->state, it->value);
    else device->SetSamplerState(0, it->state, it->value);
  }
  return height;
}

Result Font::Create(gpu::Device* device, int32_t height, uint32_t width, uint32_t weight, uint32_t mipLevels,
                    bool italic, const char* faceName, Font** out) {
  // A positive height becomes the line height itself; a negative one defers to the face's
  // LineHeight.
  if (!device || !out || height == 0) return gpu::kErrInvalidCall;
  *out = nullptr;
  auto state = std::make_unique<State>();
  state->device = device;
  state->desc = {height, width, weight, mipLevels, italic, faceName ? faceName : ""};
  // A weight of 600 or more asks the face for bold.
  state->face = FontFace::Open(state->desc.faceName, height, weight >= 600, italic);
  if (!state->face) return gpu::kErrNotAvailable;
  state->ascent = state->face->Ascent();
  state->lineHeight = height > 0 ? height : state->face->LineHeight();
  // Written glyph by glyph, the atlas keeps its memory copy (dynamic): a static one went to GL
  // whole at its first glyph and came back whole at its second.
  const Result r =
      device->CreateTexture(kAtlas, kAtlas, 1, gpu::usage::Dynamic, gpu::fmt::A8R8G8B8, gpu::pool::Managed, &state->atlas);
  // The unique_ptr destroys state here, releasing the atlas if one was made.
  if (r != gpu::kOk) return r;
  Font* font = new Font();
  font->state_ = std::move(state);
  *out = font;
  return gpu::kOk;
}

Font::~Font() = default;

uint32_t Font::Release() {
  // At zero the object deletes itself; a caller must not touch it after the last Release.
  const uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

int Font::DrawTextW(const char16_t* text, int count, gpu::Rect* rect, uint32_t format, uint32_t colour) {
  if (!text) return 0;
  std::u32string wide;
  // A negative count means the text ends at its first 0.
  const size_t n = count < 0 ? std::char_traits<char16_t>::length(text) : size_t(count);
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. Unpaired surrogates pass through as they are.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    wide.push_back(c);
  }
  return state_->Draw(wide, rect, format, colour);
}

int Font::DrawTextA(const char* text, int count, gpu::Rect* rect, uint32_t format, uint32_t colour) {
  if (!text) return 0;
  std::u32string wide;
  const size_t n = count < 0 ? std::strlen(text) : size_t(count);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // Bytes 0x80 to 0x9F go through the table; every other byte is its own code point.
    wide.push_back(b >= 0x80 && b < 0xA0 ? char32_t(kCp1252[b - 0x80]) : char32_t(b));
  }
  return state_->Draw(wide, rect, format, colour);
}

Result Font::GetDesc(FontDesc* out) const {
  if (!out) return gpu::kErrInvalidCall;
  *out = state_->desc;
  return gpu::kOk;
}

int Font::LineHeight() const { return state_->lineHeight; }

}  // namespace gpux
