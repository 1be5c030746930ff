// The overlay kinds and their manager.
#include "quillane/hud/OverlayMgr.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numbers>

#include "base/data/Variant.h"
#include "base/file/DataPath.h"
#include "base/math/Color.h"
#include "base/math/Random.h"
#include "base/system.h"
#include "graphics/Texture.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"
#include "quillane/hud/InterfaceServices.h"
#include "quillane/screen/InterfaceSounds.h"
#include "quillane/screen/ScreenDraw.h"
#include "quillane/screen/ScreenLayout.h"

namespace {

using base::kWhite;
using base::kOutline;

// The alpha is clamped to 0..1 and truncated to a byte. For example, 0.5 gives 127.
uint8_t AlphaByte(float alpha) { return static_cast<uint8_t>(ClampFloat(alpha, 0.0f, 1.0f) * 255.0f); }

// The named font, centred, while alive; the previous font and its properties come back after.
class cl_OverlayFont {
 public:
  // The previous font is saved before switching. The properties are saved after the switch but
  // before the alignment changes. Without an alignment, the properties are left untouched.
  cl_OverlayFont(const char* name, const char* alignment) : m_previous(gfx::GetFont()) {
    if (gfx::cl_Font* font = gfx::FontExists(name)) gfx::SetFont(font);
    m_saved = gfx::GetFontProperties();
    if (!alignment) return;
    base::Variant properties;
    properties.set_element("Properties");
    properties.attribute("alignment")->set_string(alignment);
    gfx::SetFontProperties(properties);
  }
  ~cl_OverlayFont() {
    // Properties are restored before the previous font comes back, and only if some were saved.
    if (!m_saved.is_void()) gfx::SetFontProperties(m_saved);
    if (m_previous) gfx::SetFont(m_previous);
  }
  // Copying is disabled, so restoration happens only once.
  cl_OverlayFont(const cl_OverlayFont&) = delete;
  cl_OverlayFont& operator=(const cl_OverlayFont&) = delete;

 private:
  gfx::cl_Font* m_previous;
  base::Variant m_saved;
};

float WindowWidth() { return static_cast<float>(base::sys::GetWindowWidth()); }
float WindowHeight() { return static_cast<float>(base::sys::GetWindowHeight()); }

}  // namespace

// ---- cl_Overlay

void cl_Overlay::Update(float dt) { m_elapsed += dt; }

// The overlay expires only once its elapsed time is strictly past its total time.
bool cl_Overlay::IsExpired() const { return m_elapsed > GetTotalTime(); }

// The alpha ramps up linearly over fadeIn, holds at 1, then ramps down over fadeOut and stops at
// 0. With fadeIn 1, hold 2 and fadeOut 1, it reads 0.5 at 0.5 s, 1 at 2 s, 0.5 at 3.5 s and 0 past
// 4 s. A zero-length fade skips its ramp.
float cl_Overlay::GetAlpha() const {
  if (m_fadeIn > 0.0f && m_elapsed < m_fadeIn) return m_elapsed / m_fadeIn;
  if (m_fadeOut > 0.0f && m_elapsed > m_fadeIn + m_hold)
    return std::fmax(0.0f, 1.0f - (m_elapsed - m_fadeIn - m_hold) / m_fadeOut);
  return 1.0f;
}

// ---- image

cl_ImageOverlay::cl_ImageOverlay(const base::FileName& file) {
  // Layer 1, which RenderLayer uses to pick which overlays it draws.
  m_layer = 1;
  // A failed allocation leaves a null image, and Render then draws nothing.
  m_image = new (std::nothrow) gfx::cl_Image;
  if (m_image && !m_image->Load(file)) {
    // A name the door refused has its line already.
    if (!file.refused()) base::sys::Output("ERROR: overlay image '%s' cannot be read\n", file.c_str());
    // An unreadable image is freed. The overlay still lives out its time, drawing nothing.
    delete m_image;
    m_image = nullptr;
  }
}

cl_ImageOverlay::~cl_ImageOverlay() { delete m_image; }

void cl_ImageOverlay::Render() {
  if (!m_image) return;
  const float alpha = GetAlpha();
  if (alpha >= 1.0f)
    gfx::SetBlendNone();
  else
    gfx::SetBlendAlphaTextureColor(AlphaByte(alpha), true);
  // The image is drawn at the game viewport's top-left, scaled by the GUI scale.
  const base::tRectf viewport = GetGameViewportRect();
  gfx::DrawImage(m_image, viewport.min.x, viewport.min.y, GetGuiScale());
}

// ---- text

void cl_TextOverlay::Render() {
  // The text is localised once, on the first Render rather than at creation.
  if (!m_localized) {
    base::sys::Localize(m_text.c_str(), m_wide);
    m_localized = true;
  }
  // An under-title belongs to its scene and to a free moment of the player.
  if (!hud::IsPlayerFree() || hud::IsSceneJustLoaded()) {
    End();
    return;
  }
  if (m_wide.empty()) return;
  cl_OverlayFont font("scene_undertitle", "center");
  const base::tVector2<float> size = gfx::GetTextSizeW(m_wide.c_str());
  // The text is centred horizontally. When a scene exists, it sits 50 pixels above the viewport's
  // bottom; otherwise it is at the window's top.
  const float x = (WindowWidth() - size.x) * 0.5f;
  float sceneHeight = 0.0f, y = 0.0f;
  if (hud::GetSceneHeight(sceneHeight)) y = GetGameViewportRect().max.y - size.y - 50.0f;
  // The frame is padded by 20 pixels and drawn at full strength. Only the text carries the fade,
  // in its colours' alpha.
  DrawRoundFrame(x - 20.0f, y - 20.0f, x + size.x + 20.0f, y + size.y + 20.0f, 255);
  const uint8_t alpha = AlphaByte(GetAlpha());
  SetBlendForAlpha(255);
  gfx::DrawTextBoxOutlinedW(x, y, size.x, size.y, m_wide.c_str(), base::with_alpha(m_colour, alpha), base::with_alpha(kOutline, alpha));
}

// ---- score

cl_ScoreOverlay::cl_ScoreOverlay(const char* type, const char* value) {
  base::tString<base::BaseString> icon("scoreicon_");
  // The icon name is built from the type in lower case, so "Skill" looks for "scoreicon_skill". A
  // missing image leaves the icon null.
  icon += base::tString<base::BaseString>(type).lower();
  m_icon = gfx::ImageExists(icon.c_str());
  // The sign is written once, before the magnitude.
  const int n = base::str::ascii_to_integer(value);
  // For example, "-5" gives "-5", "7" gives "+7" and "0" gives "0".
  const long v = std::labs(static_cast<long>(n));
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld", n > 0 ? "+" : (n < 0 ? "-" : ""), v);
  m_wide = base::str::convert_string_to_unicode(text);
  const float w = m_icon ? static_cast<float>(m_icon->GetWidth()) : 0.0f;
  const float h = m_icon ? static_cast<float>(m_icon->GetHeight()) : 0.0f;
  // The icon starts centred in the window. The starting y is also the distance it rises, so it
  // reaches the window's top as its total time ends. A 64-pixel icon in a 768-high window starts
  // at 352 and climbs 352 pixels.
  m_x = (WindowWidth() - w) * 0.5f;
  m_y = (WindowHeight() - h) * 0.5f;
  m_rise = m_y;
}

void cl_ScoreOverlay::Update(float dt) {
  const float total = GetTotalTime();
  // With a total time of zero the icon stays still. Elapsed time advances here, in place of the
  // base Update.
  if (total > 0.0f) m_y -= dt / total * m_rise;
  m_elapsed += dt;
}

void cl_ScoreOverlay::Render() {
  // The overlay ends when the player is not free and the current action is a spoken line.
  if (!hud::IsPlayerFree() && hud::GetCurrentActionKind() == quillane::ACTION_SPEAK) {
    End();
    return;
  }
  // The sound plays once, on the first frame drawn, not at creation.
  if (m_soundPending) {
    PlayInterfaceSample("sfx/ui/ui_aquiretoken.ogg", "GetScore", "GUI", 0.5f, true);
    m_soundPending = false;
  }
  const uint8_t alpha = AlphaByte(GetAlpha());
  SetBlendForAlpha(alpha);
  if (m_icon) gfx::DrawImage(m_icon, m_x, m_y, 1.0f);
  // The "score" font is used, with its alignment left as it is.
  cl_OverlayFont font("score", nullptr);
  const float width = gfx::GetTextWidthW(m_wide.c_str());
  // The number is right-aligned, 10 pixels left of the icon.
  gfx::DrawTextOutlinedW(static_cast<int>(m_x - 10.0f - width), static_cast<int>(m_y), m_wide.c_str(),
                         base::with_alpha(kWhite, alpha), base::with_alpha(kOutline, alpha));
}

// ---- dust

cl_DustEffect::cl_DustEffect(const base::FileName& maskFile, int count) {
  // Named "dust", so RemoveOverlay("dust") takes it away.
  m_name = "dust";
  // Without a mask there are no particles, so Update moves nothing and Render draws nothing.
  if (maskFile.refused()) {
    m_mask.Release();  // the door has said why
    return;
  }
  if (maskFile.empty() || !m_mask.LoadBMP(maskFile) || m_mask.IsEmpty()) {
    base::sys::Output("ERROR: dust mask '%s' cannot be read; no dust\n", maskFile.c_str());
    m_mask.Release();
    return;
  }
  if (count < 0 || count > kMaxParticles)
    base::sys::Output("Warning: dust count %d kept within 0 … %d\n", count, kMaxParticles);
  // The count is clamped to the allowed range. For example, −3 gives 0 motes, and any count above
  // kMaxParticles gives kMaxParticles.
  m_particles.resize(static_cast<size_t>(count < 0 ? 0 : (count > kMaxParticles ? kMaxParticles : count)));
  for (st_Particle& p : m_particles) {
    p = {};
    p.life = base::Random() + 1.0f;  // every mote spawns at the first update
  }
}

// The point is mapped proportionally from the viewport onto the mask, and any non-black pixel
// allows dust there. With a viewport 1024 wide and a mask 256 wide, x = 512 reads mask column 128.
bool cl_DustEffect::InMask(float x, float y) const {
  if (m_mask.IsEmpty()) return false;
  const base::tRectf v = GetGameViewportRect();
  const float w = v.max.x - v.min.x, h = v.max.y - v.min.y;
  if (!(w > 0.0f && h > 0.0f)) return false;
  const float u = (x - v.min.x) / w, t = (y - v.min.y) / h;
  if (!(u >= 0.0f && u < 1.0f && t >= 0.0f && t < 1.0f)) return false;  // also NaN
  const int px = static_cast<int>(u * static_cast<float>(m_mask.Width()));
  const int py = static_cast<int>(t * static_cast<float>(m_mask.Height()));
  const base::Color32 c = m_mask.Point(px, py);
  return c.r != 0 || c.g != 0 || c.b != 0;
}

// Up to kSpawnTries random points are tried. If none lands on the mask, the mote stays at
// brightness 0 and invisible until its life runs out. Update also skips the mask test for such a
// mote.
void cl_DustEffect::Spawn(st_Particle& p) {
  const base::tRectf v = GetGameViewportRect();
  p.brightness = 0.0f;  // unseen until a try lands on the mask
  for (int i = 0; i < kSpawnTries; ++i) {
    p.x = v.min.x + base::Random() * (v.max.x - v.min.x);
    p.y = v.min.y + base::Random() * (v.max.y - v.min.y);
    if (!InMask(p.x, p.y)) continue;
    p.brightness = 0.3f + 0.7f * base::Random();
    break;
  }
  p.vx = base::RandBetween(-8.0f, 8.0f);
  p.vy = base::RandBetween(-4.0f, 4.0f);
  p.ax = base::RandBetween(-2.0f, 2.0f);
  p.ay = base::RandBetween(-1.0f, 1.0f);
  p.life = 0.0f;
  // The mote's life runs from 0 to 1 at this rate per second, and Update respawns it past 1.
  p.lifeSpeed = 0.15f + 0.35f * base::Random();
  p.size = 0.5f + base::Random();
}

void cl_DustEffect::Update(float dt) {
  m_elapsed += dt;
  for (st_Particle& p : m_particles) {
    p.life += p.lifeSpeed * dt;
    p.vx += p.ax * dt;
    p.vy += p.ay * dt;
    // Motion is scaled by size, so larger motes drift faster.
    p.x += p.vx * dt * p.size;
    p.y += p.vy * dt * p.size;
    // A mote that drifts off the mask starts anew rather than showing where dust may not be.
    if (p.life > 1.0f || (p.brightness > 0.0f && !InMask(p.x, p.y))) Spawn(p);
  }
}

void cl_DustEffect::Render() {
  gfx::cl_Texture* texture = gfx::TextureExists("helper/dust.tga");
  // Without the dust texture, nothing is drawn.
  if (!texture) return;
  CollectSprites();
  if (m_sprites.empty()) return;
  // One draw for every mote: each mote's grey rides in its vertex colour.
  gfx::SetBlendMultiplyVertexColor();
  texture->DrawSprites(m_sprites.data(), m_sprites.size());
}

// The flicker factor, sin(life × pi), peaks at mid-life. The mote's alpha is brightness × flicker
// × 165, and motes below 16 are skipped. Size shrinks with the flicker. The grey is written into
// all three colour channels at full opacity; for example, alpha 100 gives 0xFF646464.
void cl_DustEffect::CollectSprites() {
  m_sprites.clear();
  for (const st_Particle& p : m_particles) {
    const float flicker = std::sin(ClampFloat(p.life, 0.0f, 1.0f) * std::numbers::pi_v<float>);
    const float alpha = ClampFloat(p.brightness * flicker * 165.0f, 0.0f, 255.0f);
    if (alpha < 16.0f || !(p.size * flicker > 0.0f)) continue;
    const uint32_t grey = static_cast<uint8_t>(alpha);
    m_sprites.push_back({p.x, p.y, p.size * flicker * 0.55f, 0xFF000000u + grey * 0x010101u});
  }
}

// ---- cl_OverlayMgr

cl_Overlay* cl_OverlayMgr::CreateOverlay(const char* type, const char* text, float fadeIn, float hold, float fadeOut,
                                         uint32_t colour) {
  // A null type or an unknown type adds nothing and returns null.
  if (!type) return nullptr;
  std::unique_ptr<cl_Overlay> made;
  const base::tString<base::BaseString> lower = base::tString<base::BaseString>(type).lower();
  // "image" is matched case-sensitively, while the other types are compared in lower case. A score
  // overlay receives the type exactly as given.
  if (base::str::compare(type, "image") == 0)
    made.reset(new cl_ImageOverlay(base::ReadName("image overlay", "image", text ? text : "", "not shown")));
  else if (lower == "text")
    made.reset(new cl_TextOverlay(colour));
  else if (lower == "skill" || lower == "wealth" || lower == "spycraft")
    made.reset(new cl_ScoreOverlay(type, text));
  if (!made) return nullptr;
  made->m_name = type;
  made->m_text = text;
  // Scripts pass the times; a negative one would run the clock backwards.
  made->m_fadeIn = std::fmax(fadeIn, 0.0f);
  made->m_hold = std::fmax(hold, 0.0f);
  made->m_fadeOut = std::fmax(fadeOut, 0.0f);
  // The manager keeps ownership. The returned pointer stays valid only until the overlay expires,
  // is removed or is cleared.
  m_overlays.push_back(std::move(made));
  return m_overlays.back().get();
}

cl_DustEffect* cl_OverlayMgr::AddDustEffect(const base::FileName& maskFile, int count) {
  m_overlays.push_back(std::make_unique<cl_DustEffect>(maskFile, count));
  return static_cast<cl_DustEffect*>(m_overlays.back().get());
}

void cl_OverlayMgr::Update(float dt) {
  // Every overlay is updated first, and the expired ones are destroyed in the same call.
  for (auto& o : m_overlays) o->Update(dt);
  std::erase_if(m_overlays, [](const std::unique_ptr<cl_Overlay>& o) { return o->IsExpired(); });
}

void cl_OverlayMgr::RemoveOverlay(const char* name) {
  // Removes every overlay with exactly this name, not just the first.
  std::erase_if(m_overlays, [name](const std::unique_ptr<cl_Overlay>& o) {
    return base::str::compare(o->m_name.c_str(), name) == 0;
  });
}

bool cl_OverlayMgr::IsBusy() const {
  for (const auto& o : m_overlays)
    if (o->IsBusy()) return true;
  return false;
}

void cl_OverlayMgr::RenderLayer(int layer) {
  // Overlays are drawn in the order they were added, restricted to the requested layer.
  for (size_t i = 0; i < m_overlays.size(); ++i)
    if (m_overlays[i]->m_layer == layer) m_overlays[i]->Render();
}

void cl_OverlayMgr::Clear() { m_overlays.clear(); }
