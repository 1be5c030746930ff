// A sheet's text, fitted as the question box fits its own.
#include "quillane/editor/SheetText.h"

#include <algorithm>

#include "base/gui/GUI.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"

namespace quillane {

namespace {

constexpr float kSheetTextMargin = 16.0f;      // right of and below the text, as a sheet leaves beside its contents
constexpr float kLeastTextRoom = 120.0f;  // the text's width in a window too narrow for more

// Where w stands in the window: its own place and its parents'.
base::tVector2<float> InWindow(const base::cl_Window& w) {
  base::tVector2<float> at{0.0f, 0.0f};
  for (const base::cl_Window* p = &w; p; p = p->m_Parent) {
    at.x += p->m_Rect.x;
    at.y += p->m_Rect.y;
  }
  return at;
}

}  // namespace

float FitSheetText(base::cl_Window& sheet, base::cl_Window& field, const std::string& text) {
  // The editor draws its windows in the "system" font; the current one may be another's.
  gfx::cl_Font* font = gfx::FontExists("system");
  if (!font) font = gfx::GetFont();
  if (!font) return 0.0f;
  gfx::cl_Font* before = gfx::GetFont();
  gfx::SetFont(font);
  // The field's place inside the sheet (the sheet's frame between them, or none).
  const base::tVector2<float> sheetAt = InWindow(sheet), fieldAt = InWindow(field);
  const float left = fieldAt.x - sheetAt.x, top = fieldAt.y - sheetAt.y;
  const float window = static_cast<float>(base::sys::GetWindowWidth());
  const float room = std::max(kLeastTextRoom, window - left - kSheetTextMargin);
  const std::string wrapped = text.empty() ? std::string() : gfx::WrapText(text.c_str(), room);
  const float height = wrapped.empty() ? 0.0f : gfx::GetTextSize(wrapped.c_str()).y;
  int widest = 0;
  for (size_t at = 0; !wrapped.empty() && at <= wrapped.size();) {
    const size_t end = std::min(wrapped.find('\n', at), wrapped.size());
    widest = std::max(widest, font->GetTextWidth(wrapped.substr(at, end - at).c_str()));
    at = end + 1;
  }
  if (before) gfx::SetFont(before);
  // As a caption: a value would be drawn after it and a blank.
  field.m_Text = wrapped.c_str();
  field.m_Rect.w = static_cast<float>(widest);
  field.m_Rect.h = height;
  sheet.m_Rect.w = std::max(sheet.m_Rect.w, left + static_cast<float>(widest) + kSheetTextMargin);
  sheet.m_Rect.h = std::max(sheet.m_Rect.h, height > 0.0f ? top + height + kSheetTextMargin : 0.0f);
  // Back inside the window, as far as its left and top edges allow.
  const float windowHeight = static_cast<float>(base::sys::GetWindowHeight());
  if (const float past = sheetAt.x + sheet.m_Rect.w - window; past > 0.0f) sheet.m_Rect.x -= std::min(past, sheetAt.x);
  if (const float past = sheetAt.y + sheet.m_Rect.h - windowHeight; past > 0.0f)
    sheet.m_Rect.y -= std::min(past, sheetAt.y);
  return height;
}

}  // namespace quillane
