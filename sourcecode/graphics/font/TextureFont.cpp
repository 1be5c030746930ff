// The glyph-sheet font: the sheet scan, loading and the batched quad drawing.
#include "graphics/font/TextureFont.h"

#include <algorithm>
#include <cstring>

#include "base/FileTools.h"
#include "base/data/Binary.h"
#include "base/file/DataPath.h"
#include "base/resource/ResourceMgr.h"
#include "base/system.h"
#include "graphics/Texture.h"
#include "platform/gpu/Device.h"
#include "platform/gpux/TextureLoad.h"
#include "win32dx9/DX9GraphicsDevice.h"
#include "win32dx9/DynamicBuffer.h"

namespace gfx {

namespace {

// Opaque black is the colour key. The loader is given it in BuildFromSheet, and BuildFromBitmap
// writes 0 for it, so key pixels end up fully transparent.
constexpr uint32_t kColourKey = 0xFF000000u;
// kRows is the number of character lists below, and the most glyph rows a sheet scan reads.
constexpr int kRows = 5;
// A tab moves by a fixed 120 pixels rather than to a stop.
constexpr float kTabAdvance = 120.0f;
// This is taken off spaceWidth for each blank, so blanks are narrower than the mean glyph.
constexpr float kBlankLess = 3.0f;
// Italics shift each glyph's top edge this many pixels right.
constexpr float kItalicSlant = 4.0f;

// The characters of the sheet's rows, left to right (Windows-1252 bytes).
const unsigned char kRow1[] = "abcdefghijklmnopqrstuvwxyz\xE4\xF6\xFC";
const unsigned char kRow2[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC4\xD6\xDC";
const unsigned char kRow3[] = "0123456789";
const unsigned char kRow4[] = ",.-;:_#'+*<>";
const unsigned char kRow5[] = "!\"\xA7$%&/()=?[]{}\\";
// The n-th glyph found in sheet row r is stored under byte kRowChars[r][n] in the glyph table.
const unsigned char* const kRowChars[kRows] = {kRow1, kRow2, kRow3, kRow4, kRow5};
// sizeof counts the terminating zero, hence the − 1.
const int kRowLength[kRows] = {sizeof(kRow1) - 1, sizeof(kRow2) - 1, sizeof(kRow3) - 1, sizeof(kRow4) - 1,
                               sizeof(kRow5) - 1};

// A pixel counts as visible when its alpha is not zero. Callers keep x and y inside the sheet.
bool Visible(const base::cl_Bitmap32& sheet, int x, int y) { return sheet.GetPixels()[y * sheet.Width() + x].a != 0; }

// The first visible pixel in reading order from line y on; false when there is none.
bool FindFirstVisible(const base::cl_Bitmap32& sheet, int y, int& outX, int& outY) {
  for (; y < sheet.Height(); ++y)
    for (int x = 0; x < sheet.Width(); ++x)
      if (Visible(sheet, x, y)) {
        outX = x, outY = y;
        return true;
      }
  return false;
}

bool ColumnHasVisible(const base::cl_Bitmap32& sheet, int x, int y, int h) {
  for (int j = y; j < y + h; ++j)
    if (Visible(sheet, x, j)) return true;
  return false;
}

}  // namespace

// Each row starts at the first visible pixel in reading order. The unbroken vertical run below it
// gives the row height h, and that column itself is skipped. After it, each run of columns with
// any visible pixel in y … y + h − 1 is one glyph, and empty columns separate glyphs. Glyphs
// beyond a row's list go to byte 0. The texture coordinates are the glyph's pixel rectangle
// divided by the sheet size.
void ScanGlyphSheet(const base::cl_Bitmap32& sheet, st_GlyphSheet& out) {
  out = st_GlyphSheet();
  out.width = sheet.Width();
  out.height = sheet.Height();
  if (sheet.IsEmpty() || out.width < 1 || out.height < 1) {
    // An empty sheet keeps the reset metrics, with the blank width derived from the reset line
    // height.
    out.spaceWidth = out.lineHeight / 3.0f;
    return;
  }
  const float W = static_cast<float>(out.width), H = static_cast<float>(out.height);
  float widthSum = 0.0f;
  int x = 0, y = 0;
  bool found = FindFirstVisible(sheet, 0, x, y);
  // Only five character lists exist: a sixth row of glyphs is not read.
  for (int row = 0; found && row < kRows; ++row) {
    int h = 0;
    while (y + h < out.height && Visible(sheet, x, y + h)) ++h;
    out.lineHeight = std::max(out.lineHeight, static_cast<float>(h));
    ++x;
    int next = 0;
    for (;;) {
      while (x < out.width && !ColumnHasVisible(sheet, x, y, h)) ++x;
      if (x >= out.width) break;
      int g = 0;
      while (x + g < out.width && ColumnHasVisible(sheet, x + g, y, h)) ++g;
      const unsigned char c = next < kRowLength[row] ? kRowChars[row][next] : 0;
      ++next;
      float* glyph = out.glyphs[c];
      // A glyph at x = 10, 8 wide, on a sheet 256 wide, spans u 10/256 to 18/256.
      glyph[0] = x / W, glyph[1] = y / H, glyph[2] = (x + g) / W, glyph[3] = (y + h) / H;
      widthSum += static_cast<float>(g);
      ++out.glyphCount;
      x += g;
    }
    x = 0;
    // The next row is searched from one line below this row's bottom. FindFirstVisible overwrites
    // x and y with its start.
    y = y + h + 1;
    found = FindFirstVisible(sheet, y, x, y);
  }
  // The mean of no widths is undefined; a third of the line height reads like a blank.
  out.spaceWidth = out.glyphCount > 0 ? widthSum / static_cast<float>(out.glyphCount) : out.lineHeight / 3.0f;
}

// ---- Loading

cl_TextureFont::cl_TextureFont() = default;

// The sheet texture and vertex buffer are owned and released here.
cl_TextureFont::~cl_TextureFont() {
  if (m_sheetTexture) m_sheetTexture->Release();
  if (m_vertexBuffer) m_vertexBuffer->Release();
}

// Building the sheet comes first. Then colour white, size 1 and the given spacing are set.
void cl_TextureFont::ReadSettings(const base::FileName& file, int spacing) {
  BuildFromSheet(file);
  SetColor(0xFFFFFFFFu);
  SetSize(1.0f);
  SetSpacing(spacing);
}

bool cl_TextureFont::Init(base::StaticVariantIterator element) {
  base::tString<base::BaseString> file;
  int spacing = 0;
  const bool hasFile = element.get_attribute_string("file", file);
  element.get_attribute_int("spacing", spacing);
  // No sheet is built and Adopt makes no vertex buffer, but the defaults are still set.
  if (!hasFile) {
    base::sys::Output("ERROR: TextureFont without \"file\"; it draws nothing\n");
    SetColor(0xFFFFFFFFu), SetSize(1.0f), SetSpacing(spacing);
    return true;
  }
  // The sheet path comes from the element through the resource manager, not from the raw "file"
  // string.
  ReadSettings(base::ResourceFileName(element), spacing);
  return true;
}

bool cl_TextureFont::Load(uint32_t, const base::Variant& element) {
  base::tString<base::BaseString> file;
  if (!element.get_attribute_string("file", file)) return false;
  int spacing = 0;
  element.get_attribute_int("spacing", spacing);
  ReadSettings(base::ReadName("TextureFont", "file", file.c_str()), spacing);
  return true;
}

bool cl_TextureFont::BuildFromSheet(const base::FileName& sheet) {
  gpu::Device* device = win32dx9::GetD3DDevice();
  const char* path = sheet.c_str();
  base::Binary bytes;
  gpu::Texture* texture = nullptr;
  // One level, no mipmaps, with the colour key made transparent by the loader.
  if (device && base::LoadFile(sheet, bytes, base::KIND_PICTURE) && bytes.size() > 0) {
    gpux::CreateTextureFromFileInMemoryEx(device, bytes.get_buffer(), static_cast<size_t>(bytes.size()),
                                          gpux::kDefault, gpux::kDefault, 1, 0, gpu::fmt::A8R8G8B8,
                                          gpu::pool::Managed, gpux::filter::Triangle, gpux::filter::Triangle,
                                          kColourKey, nullptr, &texture, path);
  }
  // On failure the font is marked invalid, so DrawText draws nothing. Any earlier texture is kept
  // until the destructor.
  if (!texture) {
    m_invalid = true;
    base::sys::Output("ERROR: TextureFont sheet '%s' could not be made into a texture\n", path);
    return false;
  }
  return Adopt(texture);
}

bool cl_TextureFont::BuildFromBitmap(const base::cl_Bitmap32& sheet) {
  gpu::Device* device = win32dx9::GetD3DDevice();
  gpu::Texture* texture = nullptr;
  if (!device || sheet.IsEmpty() ||
      gpu::Failed(device->CreateTexture(static_cast<uint32_t>(sheet.Width()), static_cast<uint32_t>(sheet.Height()),
                                        1, 0, gpu::fmt::A8R8G8B8, gpu::pool::Managed, &texture)))
    return false;
  gpu::LockedRect locked{};
  if (gpu::Failed(texture->LockRect(0, &locked, nullptr, 0))) {
    texture->Release();
    return false;
  }
  // The locked rows must hold at least width·4 bytes and the sheet's height in rows before they
  // are written.
  if (!gpu::FitsLock(locked, uint64_t(sheet.Width()) * 4, uint64_t(sheet.Height()), "a font sheet")) {
    texture->UnlockRect(0);
    texture->Release();
    return false;
  }
  for (int y = 0; y < sheet.Height(); ++y) {
    // Rows are stepped by the locked pitch, which may be wider than width·4.
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(locked.bits) + y * locked.pitch);
    for (int x = 0; x < sheet.Width(); ++x) {
      const uint32_t value = sheet.GetPixels()[y * sheet.Width() + x].value();
      row[x] = value == kColourKey ? 0u : value;
    }
  }
  texture->UnlockRect(0);
  return Adopt(texture);
}

// Adopt takes ownership of the texture and replaces the previous one. The glyph table is scanned
// from a bitmap copy, which is deleted here. The vertex buffer is made once and kept across
// sheets.
bool cl_TextureFont::Adopt(gpu::Texture* texture) {
  if (m_sheetTexture) m_sheetTexture->Release();
  m_sheetTexture = texture;
  m_invalid = false;
  base::cl_Bitmap32* bitmap = CreateBitmapFromTexture(texture);
  if (bitmap) ScanGlyphSheet(*bitmap, m_sheet);
  else ScanGlyphSheet(base::cl_Bitmap32(), m_sheet);
  delete bitmap;
  if (!m_vertexBuffer) {
    gpu::Device* device = win32dx9::GetD3DDevice();
    // The buffer holds kBufferVertices vertices. DrawText fills it in batches of that size at
    // most.
    if (!device || gpu::Failed(device->CreateVertexBuffer(kBufferVertices * sizeof(win32dx9::DIFFBITMAPVERTEX),
                                                          gpu::usage::Dynamic, win32dx9::kFvfDiffBitmap,
                                                          gpu::pool::Managed, &m_vertexBuffer))) {
      base::sys::Output("ERROR: TextureFont: its vertex buffer could not be made; it draws nothing\n");
      m_vertexBuffer = nullptr;
    }
  }
  return true;
}

// ---- Drawing and measuring

float cl_TextureFont::GlyphAdvance(unsigned char c) const {
  // GlyphAdvance uses the same advance as DrawText. The half-texel shifts cancel in R − L, leaving
  // the glyph's pixel width g, so the advance is spacing plus g − 1, truncated. For example g = 8
  // with spacing 1 gives 1 + 7.
  const float* g = m_sheet.glyphs[c];
  const float W = static_cast<float>(m_sheet.width);
  const float L = g[0] + 0.5f / W, R = g[2] + 0.5f / W;
  return static_cast<float>(m_spacing) + static_cast<float>(static_cast<int>(W * (R - L) - 1.0f));
}

void cl_TextureFont::DrawText(float x, float y, const char* text, uint32_t colour) {
  // m_lastDrawCalls counts the batches this call draws, and is 0 when it returns early.
  m_lastDrawCalls = 0;
  gpu::Device* device = win32dx9::GetD3DDevice();
  if (m_invalid || !text || !device || !m_vertexBuffer) return;
  const uint32_t saved = m_colour;
  m_colour = colour;
  // New lines return to the start x truncated to a whole pixel, while the first line starts at x
  // unrounded.
  const float x0 = static_cast<float>(static_cast<int>(x));
  float px = x, py = y;
  const float W = static_cast<float>(m_sheet.width), H = static_cast<float>(m_sheet.height);
  const float slant = m_italic ? kItalicSlant : 0.0f;

  // These states multiply each texel's colour and alpha by m_colour. Point sampling keeps the
  // glyph pixels unblurred.
  device->SetRenderState(gpu::rs::AlphaBlendEnable, 1);
  device->SetRenderState(gpu::rs::SrcBlend, gpu::blend::SrcAlpha);
  device->SetRenderState(gpu::rs::DestBlend, gpu::blend::InvSrcAlpha);
  device->SetRenderState(gpu::rs::TextureFactor, m_colour);
  device->SetTextureStageState(0, gpu::tss::ColorArg1, gpu::ta::Texture);
  device->SetTextureStageState(0, gpu::tss::ColorArg2, gpu::ta::TFactor);
  device->SetTextureStageState(0, gpu::tss::ColorOp, gpu::top::Modulate);
  device->SetTextureStageState(0, gpu::tss::AlphaOp, gpu::top::Modulate);
  device->SetTextureStageState(0, gpu::tss::AlphaArg1, gpu::ta::Texture);
  device->SetTextureStageState(0, gpu::tss::AlphaArg2, gpu::ta::TFactor);
  device->SetTextureStageState(1, gpu::tss::ColorOp, gpu::top::Disable);
  device->SetStreamSource(0, m_vertexBuffer, 0, sizeof(win32dx9::DIFFBITMAPVERTEX));
  device->SetTexture(0, m_sheetTexture);
  device->SetFVF(win32dx9::kFvfDiffBitmap);
  device->SetSamplerState(0, gpu::ss::MinFilter, gpu::filter::Point);
  device->SetSamplerState(0, gpu::ss::MagFilter, gpu::filter::Point);
  device->SetSamplerState(0, gpu::ss::MipFilter, gpu::filter::None);

  void* locked = nullptr;
  // Each lock discards the buffer and writes from its start.
  if (gpu::Succeeded(m_vertexBuffer->Lock(0, 0, &locked, gpu::lock::Discard)) && locked) {
    auto* v = static_cast<win32dx9::DIFFBITMAPVERTEX*>(locked);
    uint32_t batch = 0;
    // Vertices are given as screen positions, with depth 0.9 and 1 as the fourth value.
    auto put = [&](float vx, float vy, float u, float tv) { *v++ = {vx, vy, 0.9f, 1.0f, m_colour, u, tv}; };
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
      const unsigned char c = *p;
      if (c == '\n') {
        px = x0, py += m_sheet.lineHeight;
      } else if (c == '\t') {
        px += kTabAdvance;
      } else if (c == ' ') {
        px += m_sheet.spaceWidth - kBlankLess;
      } else if (c > ' ') {
        const float* g = m_sheet.glyphs[c];
        // The coordinates are shifted by half a texel so that point sampling hits pixel centres.
        const float L = g[0] + 0.5f / W, T = g[1] + 0.5f / H, R = g[2] + 0.5f / W, B = g[3] + 0.5f / H;
        const float GW = W * (R - L), GH = H * (B - T);
        // Each glyph is two triangles, six vertices. The top vertices are moved right by the
        // slant.
        put(px, py + GH, L, B);
        put(px + slant, py, L, T);
        put(px + GW, py + GH, R, B);
        put(px + GW + slant, py, R, T);
        put(px + GW, py + GH, R, B);
        put(px + slant, py, L, T);
        batch += 2;
        // batch·3 is the number of vertices written. The batch is drawn once the next glyph's six
        // might no longer fit.
        if (batch * 3 > kBufferVertices - 6) {  // full: draw what is there, start over
          m_vertexBuffer->Unlock();
          device->DrawPrimitive(gpu::prim::TriangleList, 0, batch);
          ++m_lastDrawCalls;
          batch = 0;
          locked = nullptr;
          // When the lock cannot be made again, the rest of the text is not drawn. locked stays
          // null, so nothing is unlocked or drawn twice.
          if (gpu::Failed(m_vertexBuffer->Lock(0, 0, &locked, gpu::lock::Discard)) || !locked) break;
          v = static_cast<win32dx9::DIFFBITMAPVERTEX*>(locked);
        }
        // Control characters other than line feed and tab fall through every branch: they draw
        // nothing and do not move.
        px += static_cast<float>(m_spacing) + static_cast<float>(static_cast<int>(GW - 1.0f));
      }
    }
    if (locked) {
      m_vertexBuffer->Unlock();
      if (batch > 0) {
        device->DrawPrimitive(gpu::prim::TriangleList, 0, batch);
        ++m_lastDrawCalls;
      }
    }
  }
  // Only blending is switched off again. The other states stay as set above.
  device->SetRenderState(gpu::rs::AlphaBlendEnable, 0);
  m_colour = saved;
}

// The result is the width of the widest line, with the same advances as DrawText, truncated at the
// end.
int cl_TextureFont::GetTextWidth(const char* text) {
  if (!text) return 0;
  float w = 0.0f, m = 0.0f;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\n') m = std::max(m, w), w = 0.0f;
    else if (*p == '\t') w += kTabAdvance;
    else if (*p == ' ') w += m_sheet.spaceWidth - kBlankLess;
    else if (*p > ' ') w += GlyphAdvance(*p);
  }
  return static_cast<int>(std::max(m, w));
}

base::tVector2<float> cl_TextureFont::GetTextSize(const char* text) {
  // A null text still measures one line high.
  if (!text) return {0.0f, m_sheet.lineHeight};
  float height = m_sheet.lineHeight, w = 0.0f, m = 0.0f;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      m = std::max(m, w), height += m_sheet.lineHeight, w = 0.0f;
    } else {
      // Each character is measured on its own through GetTextWidth. Each width is truncated before
      // summing, so this can come out narrower than GetTextWidth of the whole line.
      const char one[2] = {*p, 0};
      w += static_cast<float>(GetTextWidth(one));
    }
  }
  return {std::max(m, w), height};
}

}  // namespace gfx
