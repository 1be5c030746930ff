// Screen, scene-image and world coordinates of the current scene; picking under the pointer;
// lights for a character at a point; layer, caption and debug drawing.
#include <algorithm>
#include <cmath>

#include "base/data/Variant.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "quillane/scene/Scene.h"
#include "quillane/screen/ScreenLayout.h"
#include "quillane/world/NavMesh.h"
#include "quillane/world/WorldServices.h"
#include "sound/Sfx.h"

namespace quillane {

namespace {

// The editor counts as active only when the services supply the query and it returns true. An
// unset query is never called and reads as inactive.
bool IsEditorActive() { return WorldServices().IsEditorActive && WorldServices().IsEditorActive(); }

}  // namespace

// ---- Transforms

float cl_Scene::GetEffectiveZoom() const { return GetGuiScale() * m_zoom; }

// Takes off the viewport's origin, divides by the effective zoom (GUI scale times m_zoom), then
// adds the scroll. For example, with origin x 100, scale 1, zoom 2 and scroll x 300, screen x 500
// gives (500 - 100) / 2 + 300 = 500. SceneToScreen undoes this exactly.
base::tVector2<float> cl_Scene::ScreenToScene(float x, float y) const {
  float x0, y0, x1, y1;
  m_camera.GetViewportRect(x0, y0, x1, y1);
  const float s = GetEffectiveZoom();
  return {(x - x0) / s + m_scroll[0], (y - y0) / s + m_scroll[1]};
}

// The inverse of ScreenToScene: with the same numbers, scene x 500 gives (500 - 300) * 2 + 100 =
// 500.
base::tVector2<float> cl_Scene::SceneToScreen(float x, float y) const {
  float x0, y0, x1, y1;
  m_camera.GetViewportRect(x0, y0, x1, y1);
  const float s = GetEffectiveZoom();
  return {(x - m_scroll[0]) * s + x0, (y - m_scroll[1]) * s + y0};
}

// The matrix returned by GetProjectionMatrix is thrown away. The call is made before World2Screen
// here, just as in PickRay and PickFloorPoint.
base::tVector2<float> cl_Scene::WorldToScene(const base::tVector3<float>& p) {
  m_camera.GetProjectionMatrix();
  const base::tVector3<float> screen = m_camera.World2Screen(p);
  return ScreenToScene(screen.x, screen.y);
}

// The negated comparisons reject zero, negative and NaN sizes. Zoom is chosen so the rectangle
// fits a 1024 by 640 view, and the scroll target centres that view on the rectangle. For example,
// the rectangle (0,0)-(512,640) gives zoom min(2, 1) = 1 and target x 256 - 512 = -256, which is
// clamped to 0.
bool cl_Scene::ZoomToRect(float x0, float y0, float x1, float y1) {
  if (!(x1 - x0 > 0.0f) || !(y1 - y0 > 0.0f)) {
    base::sys::Output("Warning: scene %s: cannot zoom to the empty rectangle (%g,%g,%g,%g)\n", m_name.c_str(),
                      static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
                      static_cast<double>(y1));
    return false;
  }
  m_zoom = std::min(1024.0f / (x1 - x0), 640.0f / (y1 - y0));
  m_scrollTarget[0] = (x0 + x1) * 0.5f - 512.0f / m_zoom;
  m_scrollTarget[1] = (y0 + y1) * 0.5f - 320.0f / m_zoom;
  // Only the horizontal target is clamped, to [0, m_width - 1024 / zoom]. The vertical target is
  // left as computed.
  if (m_scrollTarget[0] < 0.0f)
    m_scrollTarget[0] = 0.0f;
  else if (m_scrollTarget[0] > m_width - 1024.0f / m_zoom)
    m_scrollTarget[0] = m_width - 1024.0f / m_zoom;
  // m_clock restarts at zero with each new zoom target.
  m_clock = 0.0f;
  return true;
}

// Scene size less the 1024 by 640 view. It is negative on an axis where the scene is smaller than
// the view.
base::tVector2<float> cl_Scene::GetScrollRange() const { return {m_width - 1024.0f, m_height - 640.0f}; }

// Moves the camera's viewport centre so the scene scrolls under it. At a zoom of exactly 1 it
// follows the current scroll horizontally only and keeps the vertical centre. At any other zoom it
// uses the centre of the target view on both axes. The camera is then handed to gfx, and the sound
// listener is placed at the camera's pose so sounds follow the view.
void cl_Scene::UpdateViewFromCamera() {
  float x0, y0, x1, y1;
  m_camera.GetViewportRect(x0, y0, x1, y1);
  const float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
  const float s = GetEffectiveZoom();
  float cx, cy;
  if (m_zoom == 1.0f) {
    // For example, with m_width 2048, scroll 512 and s 1: (1024 - 512 - 512) * 1 = 0, so the
    // centre stays at mx.
    cx = mx + ((m_width - 1024.0f) * 0.5f - m_scroll[0]) * s;
    cy = my;
  } else {
    // The centre of the 1024 by 640 view when it stands at the scroll target.
    const float vx = m_scrollTarget[0] + 512.0f / m_zoom, vy = m_scrollTarget[1] + 320.0f / m_zoom;
    cx = mx + (m_width * 0.5f - vx) * s;
    cy = my + (m_height * 0.5f - vy) * s;
  }
  m_camera.SetViewportCenter(cx, cy);
  m_camera.SetZoom(m_zoom);
  gfx::SetCamera(&m_camera);
  const base::tVector3<float>& p = m_camera.GetPos();
  const base::tVector3<float> look = m_camera.GetLookDir(), up = m_camera.GetUpDir();
  sfx::SetListener(p.x, p.y, p.z, look.x, look.y, look.z, up.x, up.y, up.z);
}

// ---- Picking

bool cl_Scene::PickRay(float x, float y, base::tVector3<float>& out) {
  m_camera.GetProjectionMatrix();
  base::tVector3<float> origin, direction;
  m_camera.GetPickRay(base::tVector2<float>(x, y), origin, direction);
  // Only the first nav mesh is tried. If it misses, the floor plane is used instead.
  if (!NavMeshes.empty() && NavMeshes.front()->PickRay(origin, direction, out)) return true;
  // The floor plane y = 0, only where the ray from the eye meets it in front of the camera (the
  // ray's origin lies on the near plane, which may already be below the floor).
  if (!(direction.y != 0.0f)) return false;
  const base::tVector3<float>& eye = m_camera.GetPos();
  // The eye's distance along the ray to y = 0. For example, eye y 10 and direction y -0.5 give t =
  // 20.
  const float t = -eye.y / direction.y;
  // A zero or negative t means the floor lies behind the eye. A non-finite t comes from extreme
  // ratios.
  if (!std::isfinite(t) || t <= 0.0f) return false;
  const base::tVector3<float> hit = eye + direction * t;
  if (!std::isfinite(hit.x) || !std::isfinite(hit.z)) return false;
  // The height is set to exactly 0 so the hit lies on the plane despite rounding.
  out = base::tVector3<float>(hit.x, 0.0f, hit.z);
  return true;
}

// Tries three things in turn: the first nav mesh's ray test, then its screen-space pick, then
// PickRay. PickRay repeats the same nav mesh ray test before it tries the floor plane.
bool cl_Scene::PickFloorPoint(float x, float y, base::tVector3<float>& out) {
  m_camera.GetProjectionMatrix();
  base::tVector3<float> origin, direction;
  m_camera.GetPickRay(base::tVector2<float>(x, y), origin, direction);
  if (!NavMeshes.empty()) {
    if (NavMeshes.front()->PickRay(origin, direction, out)) return true;
    if (NavMeshes.front()->PickScreen(x, y, m_camera, out)) return true;
  }
  return PickRay(x, y, out);
}

// Returns the first hotspot, in HotSpots order, whose outline holds the point, so an earlier
// hotspot wins where outlines overlap. When the services give no IsHotspotActive query, every
// hotspot counts as active. Returns nullptr when nothing is hit.
cl_SceneHotspot* cl_Scene::PickHotspot(float x, float y) {
  for (cl_SceneHotspot* hotspot : HotSpots) {
    if (!hotspot->outline.Contains(x, y)) continue;
    if (WorldServices().IsHotspotActive && !WorldServices().IsHotspotActive(hotspot->label.c_str())) continue;
    return hotspot;
  }
  return nullptr;
}

// ---- Lights

void cl_Scene::SetupLightsAt(const base::tVector3<float>& p) {
  // Lighting is reset on every call, so lights from an earlier character never carry over.
  gfx::DisableLighting();
  gfx::SetDiffuseCoefficient(m_exposure);
  // With no scene lights, a fixed grey ambient light and a directional light along the view are
  // used.
  if (Lights.empty()) {
    gfx::EnableLighting(0xFF3C3C3C);
    gfx::SetDirectionalLight(m_camera.GetLookDir(), 0xFFB4A0A0);
    return;
  }
  // u and v give the point's place as a fraction of the scene image, clamped to [0, 1]. For
  // example, at.x 500 in a scene 2000 wide gives u 0.25. std::clamp passes NaN through, which the
  // isfinite checks below turn into 0.
  const base::tVector2<float> at = WorldToScene(p);
  const float u = m_width > 0.0f ? std::clamp(at.x / m_width, 0.0f, 1.0f) : 0.0f;
  const float v = m_height > 0.0f ? std::clamp(at.y / m_height, 0.0f, 1.0f) : 0.0f;
  for (const cl_SceneLight* light : Lights) {
    const uint32_t colour = light->SampleColour(std::isfinite(u) ? u : 0.0f, std::isfinite(v) ? v : 0.0f);
    switch (light->kind) {
      case LIGHT_AMBIENT: gfx::EnableLighting(colour); break;
      case LIGHT_DIRECTIONAL: gfx::SetDirectionalLight(light->vector, colour); break;
      case LIGHT_POINT: gfx::SetPointLight(light->vector, light->range, colour); break;
      default: break;  // the shadow kinds set no light
    }
  }
}

// ---- Drawing

void cl_Scene::RenderBackgroundLayers(float x0, float y0, float x1, float y1) {
  // Heaven layers are drawn before background layers, and all layers get the same viewport
  // rectangle.
  for (cl_HeavenLayer* layer : HeavenElements) layer->Render(x0, y0, x1, y1);
  for (cl_Layer* layer : BackgroundElements) layer->Render(x0, y0, x1, y1);
}

void cl_Scene::RenderForegroundLayers(float x0, float y0, float x1, float y1) {
  for (cl_Layer* layer : ForegroundElements) layer->Render(x0, y0, x1, y1);
}

// Draws nothing while the player is not free. In the editor, or when ShowDebugHotspots is 1, it
// draws every hotspot's debug shape and no captions. Otherwise, with allExcept set, it captions
// every hotspot but label, and only if showHotspots is on. With allExcept clear it captions only
// label, with highlight 1.
void cl_Scene::RenderHotspotCaptions(bool allExcept, const char* label, std::vector<base::tRectf>* taken) {
  if (WorldServices().IsPlayerFree && !WorldServices().IsPlayerFree()) return;
  const base::Variant* debug = base::sys::GetConfig().get_element("Debug");
  int showDebug = 0;
  if (debug) debug->get_attribute_int("ShowDebugHotspots", showDebug);
  if (IsEditorActive() || showDebug == 1) {
    for (const cl_SceneHotspot* hotspot : HotSpots) hotspot->DrawDebug(*this);
    return;
  }
  if (allExcept && !SceneDisplay().showHotspots) return;
  gfx::cl_Font* previous = gfx::GetFont();
  if (gfx::cl_Font* tooltip = gfx::FontExists("tooltip")) gfx::SetFont(tooltip);
  const base::tString<base::BaseString> wanted(label);
  const base::Variant* table = WorldServices().GetHotspotTable ? WorldServices().GetHotspotTable() : nullptr;
  for (const cl_SceneHotspot* hotspot : HotSpots) {
    // Skips the named hotspot when allExcept is set, and every other hotspot when it is clear.
    if ((hotspot->label == wanted) == allExcept) continue;
    if (WorldServices().IsHotspotActive && !WorldServices().IsHotspotActive(hotspot->label.c_str())) continue;
    const base::Variant* entry = nullptr;
    // Linear search per hotspot. The first table entry whose label matches is used, and a missing
    // table means no entry at all.
    for (int i = 0; table && i < table->size(); ++i) {
      base::tString<base::BaseString> l;
      if ((*table)[i].get_attribute_string("label", l) && l == hotspot->label) {
        entry = &(*table)[i];
        break;
      }
    }
    base::tString<base::BaseString> type, displayName;
    // Hotspots without a table entry of type "game" get no caption.
    if (!entry || !entry->get_attribute_string("type", type) || type != "game") continue;
    entry->get_attribute_string("display_name", displayName);
    base::tString<base::BaseUnicodeString> text;
    bool special = false;
    const float highlight = allExcept ? 0.0f : 1.0f;
    // Tooltip text from the services takes precedence. display_name is used when the services give
    // none.
    if (WorldServices().GetTooltipText && WorldServices().GetTooltipText(hotspot->label.c_str(), text, 0.0f, special))
      hotspot->DrawCaptionText(*this, text.c_str(), highlight, false, taken);
    else
      hotspot->DrawCaption(*this, displayName.c_str(), highlight, false, taken);
  }
  if (previous) gfx::SetFont(previous);
}

void cl_Scene::RenderDebug() {
  gfx::DisableLighting();
  gfx::EnableLighting(0xFF373737);
  gfx::SetDirectionalLight(m_camera.GetLookDir(), 0xFFC8C8C8);
  gfx::SetCamera(&m_camera);
  st_SceneDisplay& display = SceneDisplay();
  if (display.showLocators) {
    for (const cl_SceneLocator* locator : Locators) {
      if (!display.selectedLocator.empty() && locator->name != display.selectedLocator) continue;
      locator->DrawDebug();
      locator->DrawName(m_camera);
    }
  } else if (IsEditorActive()) {
    // The editor is active here, so RenderHotspotCaptions takes its debug-shape path, unless the
    // player is not free.
    RenderHotspotCaptions(true, "");
  }
}

// Draws the layers in back, stage, fore order before UpdateViewFromCamera runs. The nav meshes and
// debug drawing come after that update. frameCounter is set to 0 before any layer is drawn.
void cl_Scene::RenderEditorInfo(float x0, float y0, float x1, float y1) {
  m_camera.SetViewportRect(x0, y0, x1, y1);
  SceneDisplay().frameCounter = 0;
  RenderBackgroundLayers(x0, y0, x1, y1);
  for (cl_Layer* layer : StageElements) layer->Render(x0, y0, x1, y1);
  RenderForegroundLayers(x0, y0, x1, y1);
  UpdateViewFromCamera();
  if (SceneDisplay().showNavMesh)
    for (i_NavMesh* mesh : NavMeshes) mesh->RenderDebug();
  RenderDebug();
  float zNear, zFar;
  m_camera.GetClippingRange(zNear, zFar);
  base::tString<base::BaseString> text("Scene: ");
  text += m_name;
  // Three lines at 16-pixel steps down from the viewport's top-left corner, inset 10 pixels.
  gfx::DrawText(static_cast<int>(x0) + 10, static_cast<int>(y0) + 10, text.c_str(), 0xFFFFFFFF);
  text.clear();
  text.print("near_z: %.01f", static_cast<double>(zNear));
  gfx::DrawText(static_cast<int>(x0) + 10, static_cast<int>(y0) + 26, text.c_str(), 0xFFFFFFFF);
  text.clear();
  text.print("far_z:  %.01f", static_cast<double>(zFar));
  gfx::DrawText(static_cast<int>(x0) + 10, static_cast<int>(y0) + 42, text.c_str(), 0xFFFFFFFF);
}

}  // namespace quillane
