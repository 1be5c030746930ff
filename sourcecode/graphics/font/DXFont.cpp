// The TrueType font: creation with the private-file registry, box drawing, the own line breaker,
// measuring and the property Variant.
#include "graphics/font/DXFont.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "base/text/Textsystem.h"
#include "platform/gpux/Font.h"

namespace gfx {

namespace {

// These are the weights passed to Font::Create: the first for regular faces, the second when m_fat
// is set.
constexpr int kWeightNormal = 400, kWeightFat = 700;
// A private font file is read whole into memory; the largest faces (whole CJK collections) stay below.
constexpr size_t kMaxFontBytes = size_t{128} << 20;

// Private font files by name, with the number of fonts using each.
std::map<base::tString<base::BaseString>, int>& Registry() {
  // This is built on first use and shared by every cl_DXFont. A count goes up for each font that
  // creates from the file and down in ReleasePrivateFile.
  static std::map<base::tString<base::BaseString>, int> registry;
  return registry;
}

// Private font files read whole but refused by the font layer (no font, or one it cannot draw or
// afford): said when first read, then the default face is taken for them quietly, at every height.
std::set<base::tString<base::BaseString>>& Refused() {
  static std::set<base::tString<base::BaseString>> refused;
  return refused;
}

// text must not be null: every caller checks before this.
int Length(const char16_t* text) { return static_cast<int>(std::char_traits<char16_t>::length(text)); }

// Narrow texts as the text system reads them: typed names and editor labels are UTF-8.
base::tString<base::BaseUnicodeString> Widen(const char* text) {
  base::tString<base::BaseUnicodeString> wide;
  base::DecodeNarrowText(text, base::str::len(text), wide);
  return wide;
}

// A null breakChars list makes no character a break.
bool IsBreakChar(char16_t c, const char16_t* breakChars) {
  for (const char16_t* p = breakChars; p && *p; ++p)
    if (*p == c) return true;
  return false;
}

}  // namespace

// Returns the start index of each line, always beginning with 0. Line feeds are only counted until
// the next other character, which then adds one start per feed. For "ab\n\ncd", reaching 'c'
// (index 4) with two pending feeds adds 3 and 4, where 3 is the empty line. Trailing feeds add
// nothing. When a line overflows, the search walks back to the nearest break character, and the
// next line starts after it.
std::vector<int> BreakTextLines(const char16_t* text, int length, int maxWidth,
                                const std::function<int(char16_t)>& charWidth, const char16_t* breakChars) {
  std::vector<int> lines{0};
  // A null text or a zero width gives a single line.
  if (!text || maxWidth == 0) return lines;
  int lineStart = 0, width = 0, pending = 0;
  for (int i = 0; i < length;) {
    const char16_t c = text[i];
    if (c == u'\n') {
      ++pending, ++i;
      continue;
    }
    if (pending > 0) {
      for (int k = pending - 1; k >= 0; --k) lines.push_back(i - k);
      lineStart = i, pending = 0, width = 0;
      continue;
    }
    // Worked example with every character 3 wide and maxWidth 10 on "ab cd": the running width is
    // 3, 6, 9, then 12 at 'c'. The search steps back from 'c' to the blank at 2, so the lines are
    // {0, 3}. Characters after the blank are measured again for the new line.
    width += charWidth(c);
    if (width <= maxWidth) {
      ++i;
      continue;
    }
    // When even the first character is too wide, breaking stops, and the whole text is one line.
    if (i == 0) break;
    // The search stays inside the current line: past a line feed it would find a blank of an
    // earlier line and walk backwards for ever.
    int j = i;
    while (j > lineStart && j > 0 && !IsBreakChar(text[j], breakChars)) --j;
    // When there is no break character inside the current line, breaking stops there, and the rest
    // of the text stays on the last line uncut.
    if (j == 0 || !IsBreakChar(text[j], breakChars)) break;
    const int next = j + 1;
    // A start equal to the current one would never move i forward, so breaking stops instead.
    if (next <= lineStart) break;
    lines.push_back(next);
    lineStart = next, width = 0, i = next;
  }
  return lines;
}

// ---- Life cycle

cl_DXFont::cl_DXFont() : m_breakChars(u" ") {}

// The font object goes first, then this font's share of its private file.
cl_DXFont::~cl_DXFont() {
  if (m_font) m_font->Release();
  m_font = nullptr;
  ReleasePrivateFile();
}

// When the count of a file reaches zero, its memory font resource is removed and its registry
// entry dropped. A font without a registered file changes nothing.
void cl_DXFont::ReleasePrivateFile() {
  auto found = Registry().find(m_fileName);
  if (m_fileName.empty() || found == Registry().end()) return;
  if (--found->second == 0) {
    gpux::RemoveFontMemResource(m_fileName.c_str());
    Registry().erase(found);
  }
  m_fileName.clear();
}

int cl_DXFont::GetPrivateFontCount(const char* fileName) {
  auto found = Registry().find(base::tString<base::BaseString>(fileName));
  return found == Registry().end() ? 0 : found->second;
}

// Without a "file" attribute no font object is made, and drawing and measuring then give nothing
// or 0. A "system" value above 0 takes the face from the installed fonts by name, with no private
// file.
bool cl_DXFont::Init(base::StaticVariantIterator element) {
  cl_Font::Init(element);
  m_changed = false;
  base::tString<base::BaseString> face;
  int system = 0;
  const bool hasFace = element.get_attribute_string("file", face);
  element.get_attribute_int("system", system);
  if (hasFace) CreateD3DFont(face.c_str(), system > 0);
  return true;
}

void cl_DXFont::CreateD3DFont(const char* face, bool system) {
  if (!face) return;
  // The private file is gui\fonts\<face>.ttf. Any file this font held before is given up first, so
  // creating again does not count it twice.
  if (!system) {
    ReleasePrivateFile();
    base::tString<base::BaseString> file = "gui\\fonts\\";
    file += face;
    file += ".ttf";
    auto found = Registry().find(file);
    // When another font has already registered the file, this one only shares it and adds to its
    // count.
    if (found != Registry().end()) {
      ++found->second;
      m_fileName = file;
    } else if (Refused().count(file) == 0) {
      // A file the font layer cannot register is not counted; the face then falls back. The face
      // is a name from the data: the door opens the file it names, once and only as a file, and
      // the font layer gets its bytes. A missing file is told by the warning alone, as it was.
      const base::DataName name = base::ReadName("DXFont", "private font", file.c_str(), "a default face is used");
      std::vector<unsigned char> bytes;
      base::st_FileOpen met;
      const bool read = base::ReadFileBytes(name, bytes, kMaxFontBytes, &met);
      // Failures to open are reported except a missing file, which the ReadName warning covers.
      if (met.kind != base::FILE_MISSING) base::SayNotOpened(name, met);
      // The file is registered only when the font layer reports at least one font added from its
      // bytes.
      if (read && gpux::AddFontMemResource(file.c_str(), std::move(bytes)) > 0) {
        Registry()[file] = 1;
        m_fileName = file;
      } else {
        // Only files that were read but rejected are remembered. After that they skip the registry
        // attempt and its warning, while a missing file is tried again on the next creation.
        if (read) Refused().insert(file);
        base::sys::Output("Warning: DXFont '%s': private font file %s not registered; using a default face\n",
                          face, file.c_str());
      }
    }
  }
  // The font object is made again on every call, from the face name, whether or not a private file
  // was registered. A failure leaves m_font null.
  if (m_font) m_font->Release();
  m_font = nullptr;
  const uint32_t result = gpux::Font::Create(win32dx9::GetD3DDevice(), m_size, 0, m_fat ? kWeightFat : kWeightNormal,
                                             1, m_italic, face, &m_font);
  if (gpu::Failed(result) || !m_font) {
    base::sys::Output("ERROR: DXFont '%s': the font object could not be made (size %d)\n", face, m_size);
    m_font = nullptr;
  }
}

void cl_DXFont::Refresh() {
  if (m_font) {
    gpux::FontDesc desc{};
    m_font->GetDesc(&desc);
  }
  m_changed = false;
}

// OnLost and OnRestore pass the device-reset pair on to the font object, in that order around a
// reset.
void cl_DXFont::OnLost() {
  if (m_font) m_font->OnLostDevice();
}

void cl_DXFont::OnRestore() {
  if (m_font) m_font->OnResetDevice();
}

// ---- Drawing

int cl_DXFont::CharWidth(char16_t c) {
  // The character is measured through CalcRect, which does not draw it. The one pixel added
  // matches GetTextWidthW, so summed widths and BreakTextLines use the same measure.
  if (!m_font) return 0;
  gpu::Rect rect{0, 0, 0, 0};
  m_font->DrawTextW(&c, 1, &rect, gpux::dt::CalcRect, 0xFFFFFFFFu);
  return rect.right - rect.left + 1;
}

int cl_DXFont::CharHeight(char16_t c) {
  if (!m_font) return 0;
  gpu::Rect rect{0, 0, 0, 0};
  m_font->DrawTextW(&c, 1, &rect, gpux::dt::CalcRect, 0xFFFFFFFFu);
  return rect.bottom - rect.top;
}

std::vector<int> cl_DXFont::BreakLines(const char16_t* text, int width) {
  if (!text) return {0};
  return BreakTextLines(text, Length(text), width, [this](char16_t c) { return CharWidth(c); },
                        m_breakChars.c_str());
}

void cl_DXFont::DrawBroken(int left, int top, int right, int bottom, const char16_t* text, uint32_t format) {
  // All lines are spaced by the height of the first character. An empty text gives 0.
  const int lineHeight = text[0] ? CharHeight(text[0]) : 0;
  const std::vector<int> lines = BreakLines(text, right - left);
  const int count = static_cast<int>(lines.size());
  // The block is moved up by half its extra lines so that it centres as a whole. With 3 lines of
  // 16 pixels, up = 16.
  if (format & gpux::dt::VCenter) {
    const int up = ((count - 1) * lineHeight) / 2;
    top -= up, bottom -= up;
  }
  const int length = Length(text);
  for (int i = 0; i < count && m_font; ++i) {
    // The break character (or line feed) before the next line's start is not drawn.
    const int end = i + 1 < count ? lines[static_cast<size_t>(i) + 1] - 1 : length;
    const int start = lines[static_cast<size_t>(i)];
    gpu::Rect rect{left, top, right, bottom};
    if (end > start) m_font->DrawTextW(text + start, end - start, &rect, format, m_colour);
    top += lineHeight, bottom += lineHeight;
  }
}

void cl_DXFont::DrawBox(float x, float y, float w, float h, const char16_t* text) {
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  const int right = static_cast<int>(x + w + 0.5f), bottom = static_cast<int>(y + h + 0.5f);
  uint32_t format = 0;
  // The diagonal is zero only when w and h are both zero, which is DrawText's case: the text is
  // drawn unclipped from its top-left, without word breaks or vertical centring.
  if (std::sqrt(w * w + h * h) == 0.0f) {
    format = gpux::dt::NoClip;
  } else {
    if (!m_customLineFeed) format |= gpux::dt::WordBreak;
    if (m_vAlign == ALIGN_CENTER) format |= gpux::dt::VCenter;
  }
  if (m_align == ALIGN_RIGHT) format |= gpux::dt::Right;
  else if (m_align == ALIGN_CENTER) format |= gpux::dt::Center;
  // The own breaker is used only when custom line feeds and word breaks are both set and the box
  // has a width. With custom line feeds alone, the font layer draws without its WordBreak flag.
  if (m_customLineFeed && m_wordBreak && right - left > 0) {
    DrawBroken(left, top, right, bottom, text, format);
    return;
  }
  if (!m_font) return;
  gpu::Rect rect{left, top, right, bottom};
  m_font->DrawTextW(text, -1, &rect, format, m_colour);
}

void cl_DXFont::DrawTextBoxW(float x, float y, float w, float h, const char16_t* text, uint32_t colour) {
  if (!text) return;
  // Pending property changes are applied before drawing.
  if (m_changed) Refresh();
  // The call's colour stands in for m_colour only while the box is drawn, then the old colour
  // returns.
  const uint32_t saved = m_colour;
  m_colour = colour;
  DrawBox(x, y, w, h, text);
  m_colour = saved;
}

void cl_DXFont::DrawTextW(float x, float y, const char16_t* text, uint32_t colour) {
  DrawTextBoxW(x, y, 0.0f, 0.0f, text, colour);
}

void cl_DXFont::DrawTextBox(float x, float y, float w, float h, const char* text, uint32_t colour) {
  if (!text) return;
  DrawTextBoxW(x, y, w, h, Widen(text).c_str(), colour);
}

void cl_DXFont::DrawText(float x, float y, const char* text, uint32_t colour) {
  DrawTextBox(x, y, 0.0f, 0.0f, text, colour);
}

// ---- Measuring

int cl_DXFont::GetTextWidthW(const char16_t* text) {
  if (!text || !m_font) return 0;
  // With custom line feeds, the width is the sum of per-character widths, the same measure
  // BreakLines uses. Line feeds are summed too, so this is not the widest line.
  if (m_customLineFeed) {
    int sum = 0;
    for (const char16_t* p = text; *p; ++p) sum += CharWidth(*p);
    return sum;
  }
  gpu::Rect rect{0, 0, 0, 0};
  m_font->DrawTextW(text, -1, &rect, gpux::dt::CalcRect, 0xFFFFFFFFu);
  return rect.right - rect.left + 1;
}

int cl_DXFont::GetTextWidth(const char* text) { return text ? GetTextWidthW(Widen(text).c_str()) : 0; }

int cl_DXFont::GetWrappedTextHeightW(const char16_t* text, int width) {
  if (!text || !m_font) return 0;
  if (m_customLineFeed) {
    const int lineHeight = text[0] ? CharHeight(text[0]) : 0;
    return lineHeight * static_cast<int>(BreakLines(text, width).size());
  }
  // A width below 1 measures without word breaks, so only line feeds make lines.
  gpu::Rect rect{0, 0, width, 0};
  const uint32_t format = width < 1 ? gpux::dt::CalcRect : gpux::dt::CalcRect | gpux::dt::WordBreak;
  m_font->DrawTextW(text, -1, &rect, format, 0xFFFFFFFFu);
  return rect.bottom - rect.top;
}

int cl_DXFont::GetWrappedTextHeight(const char* text, int width) {
  return text ? GetWrappedTextHeightW(Widen(text).c_str(), width) : 0;
}

base::tVector2<float> cl_DXFont::GetTextSizeW(const char16_t* text) {
  if (!m_font || !text) return {0.0f, 0.0f};
  const int w = GetTextWidthW(text);
  // The height is measured at the text's own width, so word breaks add few or no lines.
  return {static_cast<float>(w), static_cast<float>(GetWrappedTextHeightW(text, w))};
}

base::tVector2<float> cl_DXFont::GetTextSize(const char* text) {
  return text ? GetTextSizeW(Widen(text).c_str()) : base::tVector2<float>(0.0f, 0.0f);
}

// ---- Properties

void cl_DXFont::SetProperties(const base::Variant& properties) {
  cl_Font::SetProperties(properties);
  base::tString<base::BaseString> text;
  // Matching ignores case. An unknown word leaves m_align as it was.
  if (properties.get_attribute_string("alignment", text)) {
    text = text.lower();
    if (text == "left") m_align = ALIGN_LEFT;
    else if (text == "right") m_align = ALIGN_RIGHT;
    else if (text == "center") m_align = ALIGN_CENTER;
  }
  if (properties.get_attribute_string("v_alignment", text))
    m_vAlign = text.lower() == "center" ? ALIGN_CENTER : ALIGN_DEFAULT;
  // word_break is read as text, and only a value that atoi reads as 1 sets it.
  if (properties.get_attribute_string("word_break", text)) m_wordBreak = std::atoi(text.c_str()) == 1;
  int value = 0;
  if (properties.get_attribute_int("custom_linefeed", value)) m_customLineFeed = value == 1;
}

base::Variant cl_DXFont::GetProperties() {
  base::Variant properties;
  properties.set_element("Properties");
  // The alignment attribute is left out when m_align holds none of the three named values.
  const char* align = m_align == ALIGN_LEFT ? "left" : m_align == ALIGN_RIGHT ? "right" : m_align == ALIGN_CENTER ? "center" : nullptr;
  if (align) properties.attribute("alignment")->set_string(align);
  properties.attribute("v_alignment")->set_string(m_vAlign == ALIGN_CENTER ? "center" : "default");
  properties.attribute("word_break")->set_int(m_wordBreak ? 1 : 0);
  properties.attribute("custom_linefeed")->set_int(m_customLineFeed ? 1 : 0);
  return properties;
}

}  // namespace gfx
