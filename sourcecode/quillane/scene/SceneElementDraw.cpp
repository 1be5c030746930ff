// Drawing of single locators and hotspots for the scene's captions and debug views.
#include <algorithm>
#include <string>
#include <vector>

#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/gfx.h"
#include "graphics/model/Model.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneRecord.h"

namespace quillane {

namespace {

constexpr uint32_t kDebugOutline = 0xFFC89696;  // (200, 150, 150)
constexpr float kMaxNameWidth = 240.0f;         // a name typed long would reach across the whole view

constexpr float kCaptionPadX = 6.0f, kCaptionPadY = 4.0f;  // the backing of a bubble caption

// Centred text with a dark outline; as a framed box when bubble is set.
void DrawCentredText(float x, float y, const char16_t* text, uint32_t colour, uint32_t outline, bool bubble) {
  // The text's measured size centres it on (x, y): text of 100 by 20 at (400, 300) starts at (350,
  // 290), and its bubble backing spans 344..456 by 286..314.
  const base::tVector2<float> size = gfx::GetTextSizeW(text);
  const float left = x - size.x * 0.5f, top = y - size.y * 0.5f;
  if (bubble)
    gfx::FillRect(left - kCaptionPadX, top - kCaptionPadY, left + size.x + kCaptionPadX, top + size.y + kCaptionPadY,
                  0xC0191919);
  // Positions are truncated to whole pixels for the outlined draw.
  gfx::DrawTextOutlinedW(TruncToInt(left), TruncToInt(top), text, colour, outline);
}

bool Overlap(const base::tRectf& a, const base::tRectf& b) {
  // The comparisons are strict, so rectangles that only share an edge do not overlap, and a
  // caption moved to touch another counts as clear.
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

}  // namespace

float MoveCaptionOff(const base::tRectf& box, const std::vector<base::tRectf>& taken) {
  float dy = 0.0f;
  // Each step clears one rectangle; a crowded spot gives up after a few and stays where it got.
  for (int step = 0; step < 8; ++step) {
    const base::tRectf at(box.min.x, box.min.y + dy, box.max.x, box.max.y + dy);
    // Only the first taken rectangle that is hit gets cleared in each step, so a later step can
    // move the box back onto one cleared before.
    const auto hit = std::find_if(taken.begin(), taken.end(), [&at](const base::tRectf& r) { return Overlap(at, r); });
    if (hit == taken.end()) break;
    const float up = hit->min.y - at.max.y, down = hit->max.y - at.min.y;  // up < 0 < down
    // The shorter move wins, and ties go down: a box at y 100..120 against a hit at 110..150 gives
    // up = -10 and down = 50, so dy becomes -10.
    dy += -up < down ? up : down;
  }
  return dy;
}

base::tVector2<float> PlaceCaption(const base::tRectf& box, const std::vector<base::tRectf>& taken, float width,
                                   float height) {
  const auto inside = [](float low, float high, float limit) {
    // This is the shift that brings low..high inside 0..limit: a box at 780..840 in a width of 800
    // moves by -40; a box at 0..900 moves by max(-100, 0) = 0 and keeps its low edge at 0; a box
    // starting at -20 moves by +20.
    if (high > limit) return std::max(limit - high, -low);
    return low < 0.0f ? -low : 0.0f;
  };
  base::tVector2<float> shift(inside(box.min.x, box.max.x, width), inside(box.min.y, box.max.y, height));
  base::tRectf at(box.min.x + shift.x, box.min.y + shift.y, box.max.x + shift.x, box.max.y + shift.y);
  // Only the vertical shift is adjusted for other captions; the horizontal one comes from the
  // window alone.
  shift.y += MoveCaptionOff(at, taken);
  return shift;
}

void cl_SceneLocator::DrawName(const base::cl_Camera& camera) const {
  const base::tVector3<float> p = camera.World2Screen(locator.GetPos());
  // The name is shortened to kMaxNameWidth before centring, and the black copy drawn one pixel
  // down and right gives it a shadow.
  const std::string shown = gfx::ShortenText(name.c_str(), kMaxNameWidth);
  const float x = p.x - gfx::GetTextWidth(shown.c_str()) * 0.5f;
  gfx::DrawText(TruncToInt(x + 1.0f), TruncToInt(p.y + 1.0f), shown.c_str(), 0xFF000000);
  gfx::DrawText(TruncToInt(x), TruncToInt(p.y), shown.c_str(), 0xFFFFFFFF);
}

void cl_SceneLocator::DrawDebug() const {
  const int n = areaPolygon.size();
  // Fewer than three points make no area; the polygon is drawn in world space at height 0 under an
  // identity world matrix.
  if (n >= 3) {
    gfx::SetWorldMatrix(base::Matrix4());
    auto at = [&](int i) { return base::tVector3<float>(areaPolygon.points[i].x, 0.0f, areaPolygon.points[i].y); };
    // The triangles fan out from point 0, and the lines join consecutive points without closing
    // the outline.
    for (int i = 2; i < n; ++i) gfx::DrawTriangle3D(at(0), at(i - 1), at(i), 0xFF0000C8);
    for (int i = 1; i < n; ++i) gfx::DrawLine3D(at(i - 1), at(i), 0xFF9696C8);
  }
  // The axis model is drawn only when a model named axis exists, placed by the locator's
  // orientation matrix.
  if (gfx::cl_Model* axis = gfx::ModelExists("axis")) gfx::DrawModel(axis, locator.GetOrientationMatrix());
}

void cl_SceneHotspot::DrawCaption(const cl_Scene& scene, const char* textKey, float highlight, bool bubble,
                                  std::vector<base::tRectf>* taken) const {
  base::tString<base::BaseUnicodeString> text;
  // A null key is localised as the empty string.
  base::sys::Localize(textKey ? textKey : "", text);
  DrawCaptionText(scene, text.c_str(), highlight, bubble, taken);
}

void cl_SceneHotspot::DrawCaptionText(const cl_Scene& scene, const char16_t* text, float highlight, bool bubble,
                                      std::vector<base::tRectf>* taken) const {
  // An empty outline draws nothing, which also keeps the mean below from dividing by zero.
  if (outline.points.empty()) return;
  float x = 0.0f, y = 0.0f;
  for (const auto& p : outline.points) {
    const base::tVector2<float> s = scene.SceneToScreen(p.x, p.y);
    x += s.x, y += s.y;
  }
  // The anchor is the mean of the outline's vertices on screen, not the centroid of its area.
  const float n = static_cast<float>(outline.points.size());
  const uint32_t colour = highlight > 0.0f ? 0xFFFFFFFF : 0xFFB4B4B4;
  float cx = x / n + labelOffset[0], cy = y / n + labelOffset[1];
  if (taken) {
    const base::tVector2<float> size = gfx::GetTextSizeW(text);
    // The box matches the bubble backing of DrawCentredText: half the text size plus padding on
    // each side of the anchor.
    const float w = size.x * 0.5f + kCaptionPadX, h = size.y * 0.5f + kCaptionPadY;
    base::tRectf box(cx - w, cy - h, cx + w, cy + h);
    const base::tVector2<float> shift = PlaceCaption(box, *taken, static_cast<float>(base::sys::GetWindowWidth()),
                                                     static_cast<float>(base::sys::GetWindowHeight()));
    cx += shift.x, cy += shift.y;
    // The placed box is added to the list, so captions drawn later with the same list keep off it.
    taken->push_back(base::tRectf(box.min.x + shift.x, box.min.y + shift.y, box.max.x + shift.x, box.max.y + shift.y));
  }
  DrawCentredText(cx, cy, text, colour, 0xFF191919, bubble);
}

void cl_SceneHotspot::DrawDebug(const cl_Scene& scene) const {
  // An empty selected label never selects a hotspot, so with the display off only a named
  // selection is drawn.
  if (!SceneDisplay().showHotspots && (g_SelectedElementLabel.empty() || label != g_SelectedElementLabel)) return;
  const int n = outline.size();
  if (n == 0) return;
  float mx = 0.0f, my = 0.0f;
  for (int i = 0; i < n; ++i) {
    const base::tVector2<float> a = scene.SceneToScreen(outline.points[i].x, outline.points[i].y);
    // (i + 1) % n joins the last point back to the first, which closes the outline.
    const base::tVector2<float> b = scene.SceneToScreen(outline.points[(i + 1) % n].x, outline.points[(i + 1) % n].y);
    gfx::FillRect(a.x - 2.0f, a.y - 2.0f, a.x + 2.0f, a.y + 2.0f, kDebugOutline);
    gfx::DrawLine(a.x, a.y, b.x, b.y, kDebugOutline);
    mx += a.x, my += a.y;
  }
  mx /= static_cast<float>(n), my /= static_cast<float>(n);
  const std::string shown = gfx::ShortenText(label.c_str(), kMaxNameWidth);
  const float x = mx - gfx::GetTextWidth(shown.c_str()) * 0.5f + labelOffset[0];
  // The label is centred on the mean point, 8 pixels above it, and then shifted by labelOffset.
  gfx::DrawText(TruncToInt(x), TruncToInt(my - 8.0f + labelOffset[1]), shown.c_str(), kDebugOutline);
}

}  // namespace quillane
