// Savegame rows: what they read, how they summarise a header, and how they draw.
#include "quillane/menu/SavegameField.h"

#include <cmath>

#include "base/File.h"
#include "base/app/ICMD.h"
#include "graphics/Texture.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "quillane/menu/LoadSavePanel.h"
#include "quillane/savegame/SaveSlots.h"
#include "quillane/savegame/SavegameHead.h"
#include "quillane/savegame/SavegameImage.h"
#include "quillane/screen/InterfaceSounds.h"
#include "quillane/text/Localised.h"

namespace {

// The one frame colour for both the thumbnail box of every row and the selected row's large
// preview frame.
constexpr uint32_t kFieldFrameColour = 0xFFDCA459u;

// A float from a file as an int, clamped first: out-of-range and NaN conversions are undefined.
int ClampToInt(float v, float lo, float hi) {
  // `!(v >= lo)` also holds for NaN, so NaN becomes lo just as values below lo do; e.g.
  // ClampToInt(NaN, 0, 2e9) gives 0.
  if (!(v >= lo)) return static_cast<int>(lo);
  if (v > hi) return static_cast<int>(hi);
  return static_cast<int>(v);
}

// A savegame's pictures are shown opaque, whatever alpha the file gave them. With their alpha
// made full they draw in the alpha-blended state of the panel's other pictures, to the same
// pixels: a state of their own cost the renderer a pipeline of its own in the panel's first frame.
void MakeOpaque(base::cl_Bitmap32& picture) {
  // Only alpha is overwritten and the colour channels stay; it must run before CreateFromBitmap,
  // because the image is built from these pixels.
  base::Color32* pixel = picture.GetPixels();
  for (int i = 0, n = picture.NumPixels(); i < n; ++i) pixel[i].a = 255;
}

// A label with no image draws nothing, so a missing frame piece leaves a gap instead of failing.
void DrawNamedImage(const char* label, float x, float y) {
  if (gfx::cl_Image* image = gfx::ImageExists(label)) gfx::DrawImage(image, x, y, 1.0f);
}

// A bar's header attribute names for value and maximum, its horizontal extent x0…x1 measured from
// the preview's left edge, and its tint.
struct st_ScoreBar {
  const char* value;
  const char* maximum;
  float x0, x1;
  uint32_t colour;
  const char* name;  // the bar's tooltip text, also its line in the legend
};
constexpr float kLegendRight = 184.0f;  // the legend's right edge, left of the first bar
// The bars run left to right in this order, and the legend lists them top to bottom in the same
// order.
constexpr st_ScoreBar kScoreBars[] = {
    {"wealth", "maxwealth", 196, 210, 0xFF80FF80u, "#loads0_1344 Wealth"},
    {"spycraft", "maxspycraft", 249, 263, 0xFFFF8080u, "#loads0_1349 Spycraft"},
    {"skill", "maxskill", 301, 315, 0xFF8080FFu, "#loads0_1352 Skill"},
};

}  // namespace

// ---- the header's summary

int ChapterOfMission(int mission) {
  // Missions 1 and 2 fall through to chapter 1, as does any number outside 1…8, including the 0 of
  // a missing header.
  if (mission >= 3 && mission <= 4) return 2;
  if (mission >= 5 && mission <= 7) return 3;
  if (mission == 8) return 4;
  return 1;
}

st_SavegameSummary SummariseSavegame(const base::Variant* header) {
  st_SavegameSummary s;
  // A header that is not an element counts as none, and every value stays 0: mission 0, chapter 1,
  // 0:00.
  const base::Variant* h = header && header->is_element() ? header : nullptr;
  float seconds = 0.0f;
  if (h) h->get_attribute_float("game_time", seconds);
  // Clamping keeps the int conversion defined. Example: 3930.7 s gives 3930, so hours = 1 and
  // minutes = 65 % 60 = 5.
  const int t = ClampToInt(seconds, 0.0f, 2.0e9f);
  s.hours = t / 3600;
  s.minutes = (t / 60) % 60;
  int mission = 0, started = 0;
  if (h) {
    h->get_attribute_int("current_mission", mission);
    h->get_attribute_int("mission4_started", started);
  }
  // A save with mission4_started = 1 but an earlier current mission shows as mission 4, which is
  // chapter 2.
  if (started == 1 && mission < 4) mission = 4;
  s.mission = mission;
  s.chapter = ChapterOfMission(mission);
  return s;
}

base::tString<base::BaseUnicodeString> FormatSavegameInfo(const st_SavegameSummary& s) {
  base::tString<base::BaseUnicodeString> line;
  // Minutes print as tens digit then units digit, so 5 minutes show as "05"; hours have no
  // padding.
  line.print(u"%s %i, %s %i, %i:%i%i%s", Localised("#loads0_2616 Mission").c_str(), s.mission,
             Localised("#loads0_2620 Chapter").c_str(), s.chapter, s.hours, s.minutes / 10, s.minutes % 10,
             Localised("#loads0_2624 h").c_str());
  return line;
}

float ScoreRatio(const base::Variant* header, const char* value, const char* maximum) {
  float v = 0.0f, m = 0.0f;
  if (header && header->is_element()) {
    header->get_attribute_float(value, v);
    header->get_attribute_float(maximum, m);
  }
  // A missing maximum leaves m at 0. Then 0/0 is NaN and gives 0, a positive v/0 is +infinity and
  // clamps to 1, and a negative v/0 clamps to 0.
  const float ratio = v / m;
  if (std::isnan(ratio)) return 0.0f;
  return ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
}

int ScoreBarHeight(float ratio, int fullHeight) {
  // The ratio is already in 0…1, so the product lies in 0…fullHeight. For example, 0.5 × 99 = 49.5
  // truncates to 49.
  return ClampToInt(static_cast<float>(fullHeight) * ratio, 0.0f, static_cast<float>(fullHeight));
}

base::tString<base::BaseUnicodeString> CutNameToWidth(const base::tString<base::BaseUnicodeString>& name,
                                                     float maxWidth, const char16_t* ellipsis,
                                                     float (*measure)(const char16_t*)) {
  // A name that fits comes back unchanged, without an ellipsis.
  if (measure(name.c_str()) <= maxWidth) return name;
  const float e = measure(u"e");
  // The first guess is how many "e"s fit, capped at the name's length; e.g. 175 / 7 gives 25
  // characters. When "e" measures 0 the guess is the whole name. The loop then drops one character
  // at a time until the prefix fits.
  int k = e > 0.0f ? ClampToInt(maxWidth / e, 0.0f, static_cast<float>(name.size())) : name.size();
  base::tString<base::BaseUnicodeString> cut;
  for (; k > 0; --k) {
    cut = name.left(k);
    if (measure(cut.c_str()) <= maxWidth) break;
  }
  // When even one character is too wide, the loop ends at k = 0 holding a prefix that does not
  // fit, so it is emptied and the result is the ellipsis alone.
  if (k == 0) cut.clear();
  // Only the prefix was measured, so the prefix plus ellipsis can come out somewhat wider than
  // maxWidth.
  cut.print(u"%s", ellipsis);
  return cut;
}

// ---- the row

cl_SavegameField::cl_SavegameField(cl_LoadSavePanel* owner) : m_pOwner(owner) {}

bool cl_SavegameField::ReadHeader() {
  const base::tString<base::BaseString> path = cl_LoadSavePanel::GetSavegamePath(m_FileName.c_str());
  base::File file;
  // If the file cannot be opened, the method returns before any member changes, so the row keeps
  // whatever it showed before.
  if (!file.open(SavegameFile(m_FileName.c_str()), base::File::STATUS_READ)) return false;
  st_SavegameHead head;
  // Only name, header and thumbnails are taken here. ReadPreview reads the head again with this
  // flag true and uses its preview.
  if (!ReadSavegameHead(file, head, false)) {
    // The fallback row: the name it had (the file's), no pictures, no header.
    m_Header.set_nil();
    m_bHasGrey = m_bHasColour = false;
    return false;
  }
  m_DisplayName = head.m_name;
  // These are moved out because head is discarded when the method returns.
  m_Header = std::move(head.m_header);
  m_bHasGrey = !head.m_grey.IsEmpty();
  m_bHasColour = !head.m_colour.IsEmpty();
  // The bitmaps stay plain pictures for now; ImageOf turns each one into an image the first time
  // the row draws it.
  m_Grey.picture = std::move(head.m_grey);
  m_Colour.picture = std::move(head.m_colour);
  return true;
}

gfx::cl_Image* cl_SavegameField::ImageOf(st_Thumbnail& thumbnail) {
  // A non-empty picture means the image has not been built yet. The picture is released after the
  // attempt, even if creation failed, so a failure is never retried and the function returns null
  // from then on.
  if (!thumbnail.picture.IsEmpty()) {
    base::cl_Bitmap32& picture = thumbnail.picture;
    MakeOpaque(picture);
    thumbnail.image.CreateFromBitmap(&picture, 0, 0, picture.Width(), picture.Height(), false, true);
    thumbnail.picture.Release();
  }
  return thumbnail.image.IsBuilt() ? &thumbnail.image : nullptr;
}

bool cl_SavegameField::ReadPreview() {
  // Every later call only reports whether the first attempt built the preview.
  if (m_bPreviewTried) return m_Preview.IsBuilt();
  m_bPreviewTried = true;
  st_SavegameHead head;
  if (!ReadSavegameHead(SavegameFile(m_FileName.c_str()), head, true)) return false;
  if (head.m_preview.IsEmpty()) return false;
  MakeOpaque(head.m_preview);
  return m_Preview.CreateFromBitmap(&head.m_preview, 0, 0, head.m_preview.Width(), head.m_preview.Height(), false,
                                    true);
}

void cl_SavegameField::ShowUnsaved(const base::Variant& header, const base::cl_Bitmap32* picture) {
  m_Header.copy(header);
  m_bHasGrey = m_bHasColour = false;
  // Marking the preview as tried keeps RenderDetails' call to ReadPreview away from the file,
  // which this row may not have. That call then reports the preview built here.
  m_bPreviewTried = true;
  // A null or empty picture leaves the row with the header only: no thumbnails and no preview.
  if (!picture || picture->IsEmpty()) return;
  quillane::MakeSavegameThumbnails(*picture, m_Grey.picture, m_Colour.picture);
  m_bHasGrey = !m_Grey.picture.IsEmpty();
  m_bHasColour = !m_Colour.picture.IsEmpty();
  // The picture is copied because the caller's bitmap is const and MakeOpaque writes to the
  // pixels.
  base::cl_Bitmap32 preview = *picture;
  MakeOpaque(preview);
  m_Preview.CreateFromBitmap(&preview, 0, 0, preview.Width(), preview.Height(), false, true);
}

void cl_SavegameField::Render(float px, float py) {
  // A hidden row also skips UpdateRect, so its absolute rectangle keeps the value from the last
  // frame it was shown.
  if (HasFlag(base::WF_HIDDEN)) return;
  UpdateRect(px, py);
  // Past the list's area the row would be clipped whole: it keeps its place (hit tests, the
  // area's measure) and draws nothing.
  if (m_pOwner && !m_pOwner->ShowsRowAt(m_AbsRect)) return;
  const float left = m_AbsRect.left, top = m_AbsRect.top;
  gfx::SetBlendNone();
  // A half-transparent box of 66×64 sits behind the thumbnail; its frame starts one pixel higher
  // and reaches one pixel wider.
  gfx::FillRect(left, top, left + 66, top + 64, 0x80000000u);
  gfx::DrawRect(static_cast<int>(left), static_cast<int>(top - 1), static_cast<int>(left + 67),
                static_cast<int>(top + 64), kFieldFrameColour);
  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);

  // A selected row uses the colour thumbnail and white text. Any other row uses the grey thumbnail
  // and grey text.
  const bool selected = m_pOwner && m_pOwner->GetSelected() == m_Index;
  if (gfx::cl_Image* thumbnail = ImageOf(selected ? m_Colour : m_Grey)) gfx::DrawImage(thumbnail, left + 2, top, 1.0f);
  const uint32_t colour = selected ? 0xFFFFFFFFu : 0xFFA0A0A0u;

  const int x = static_cast<int>(left + 80);
  const int y = static_cast<int>(top) + 2;
  // If the font does not exist, whatever font was already current is used.
  if (gfx::cl_Font* diary = gfx::FontExists("diary")) gfx::SetFont(diary);
  const base::tString<base::BaseUnicodeString> name =
      CutNameToWidth(m_DisplayName, kNameWidth, Localised("#loads0_2872 ...").c_str(), &gfx::GetTextWidthW);
  gfx::DrawTextW(x, y + 10, name.c_str(), colour);

  // previous is taken after "diary" was set, so the restore brings back "diary" (when it exists),
  // not the font from before Render.
  gfx::cl_Font* previous = gfx::GetFont();
  if (gfx::cl_Font* small = gfx::FontExists("game_small")) gfx::SetFont(small);
  gfx::DrawTextW(x, y + 32, FormatSavegameInfo(SummariseSavegame(&m_Header)).c_str(), colour);
  if (previous) gfx::SetFont(previous);
}

void cl_SavegameField::RenderDetails() {
  ReadPreview();
  // The panel is the row's great-grandparent; if any link is missing nothing is drawn, although
  // ReadPreview has already run.
  base::cl_Window* panel = m_Parent && m_Parent->m_Parent ? m_Parent->m_Parent->m_Parent : nullptr;
  if (!panel || !m_pOwner) return;
  const float px = panel->m_AbsRect.left + m_pOwner->GetPreviewLeft();
  const float py = panel->m_AbsRect.top + cl_LoadSavePanel::kListTop;
  // The frame pieces beneath start 320 pixels below the preview's top, the height of the preview
  // frame.
  const float bottom = py + 320;

  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);
  if (m_Preview.IsBuilt()) gfx::DrawImage(&m_Preview, px, py, 1.0f);
  gfx::DrawRect(static_cast<int>(px), static_cast<int>(py), static_cast<int>(px + 513), static_cast<int>(py + 320),
                kFieldFrameColour);

  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);
  DrawNamedImage("corner_02", px - 8, py - 8);
  DrawNamedImage("corner_03", px + 464, py - 8);
  DrawNamedImage("load_save_bottom", px, bottom);
  if (gfx::cl_Font* diary = gfx::FontExists("diary")) gfx::SetFont(diary);

  // The bars stand on bottom + 121 and can reach up to bottom + 22, so full is about 99. Example:
  // bottom = 500 gives b = 621 and full = 99; a ratio of 0.5 gives h = 49, a quad from 572 to 621.
  const int b = static_cast<int>(bottom + 121);
  const int full = b - static_cast<int>(bottom + 22);
  gfx::cl_Texture* filler = gfx::TextureExists("load_save_vbarfiller");
  for (const st_ScoreBar& bar : kScoreBars) {
    const int h = ScoreBarHeight(ScoreRatio(&m_Header, bar.value, bar.maximum), full);
    // The tint is set with no texture here; the filler texture goes to DrawTextureQuad.
    gfx::SetTextureTinted(nullptr, bar.colour);
    gfx::SetBlendAlpha(true);
    gfx::DrawTextureQuad(base::tRectf(px + bar.x0, static_cast<float>(b - h), px + bar.x1, static_cast<float>(b)),
                         filler);
  }
  // What each bar counts, in its colour, right-aligned left of the bars: without it the three
  // bars say nothing until the pointer rests on one.
  gfx::cl_Font* previous = gfx::GetFont();
  if (gfx::cl_Font* small = gfx::FontExists("game_small")) gfx::SetFont(small);
  int line = 0;
  for (const st_ScoreBar& bar : kScoreBars) {
    const base::tString<base::BaseUnicodeString> name = Localised(bar.name);
    const float width = gfx::GetTextWidthW(name.c_str());
    // Subtracting the width right-aligns each name at px + 184, just left of the first bar at px +
    // 196. The lines sit at bottom + 26, + 48 and + 70.
    gfx::DrawTextW(static_cast<int>(px + kLegendRight - width), static_cast<int>(bottom) + 26 + 22 * line++,
                   name.c_str(), bar.colour);
  }
  if (previous) gfx::SetFont(previous);

  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);
  DrawNamedImage("load_save_center", px, bottom - 15);
  gfx::cl_Image* under = gfx::ImageExists("load_save_bottom");
  // The lower corners sit 48 pixels above the lower edge of "load_save_bottom"; without that image
  // they sit at bottom.
  const float d = under ? static_cast<float>(under->GetHeight() - 48) : 0.0f;
  DrawNamedImage("corner_01", px - 8, bottom + d);
  DrawNamedImage("corner_04", px + 464, bottom + d);
}

bool cl_SavegameField::ProcessInput(base::ICMD& cmd) {
  // The press selects the row, yet false is returned so the rest of the GUI still sees the
  // command.
  if (cmd.type == base::ICMD::LEFT_DOWN && HitTest(cmd)) {
    PlayClickSound();
    if (m_pOwner) m_pOwner->SetSelected(m_Index);
  }
  return false;
}

// ---- the image button

cl_QLImageButton::cl_QLImageButton(const char* label, float x, float y, gfx::cl_Image* image) : m_pImage(image) {
  m_Label = label;
  m_Rect.x = x;
  m_Rect.y = y;
  // A null image gives a button of size 0×0.
  m_Rect.w = image ? static_cast<float>(image->GetWidth()) : 0.0f;
  m_Rect.h = image ? static_cast<float>(image->GetHeight()) : 0.0f;
}

void cl_QLImageButton::Render(float px, float py) {
  if (HasFlag(base::WF_HIDDEN)) return;
  UpdateRect(px, py);
  // The lighter factor brightens the button while it is pressed; the darker one applies otherwise.
  gfx::SetBlendTextureFactor2X(m_Pressed ? 0xFFB4B4B4u : 0xFF808080u);
  gfx::SetBlendAlpha(true);
  if (m_pImage) gfx::DrawImage(m_pImage, m_AbsRect.left, m_AbsRect.top, 1.0f);
}
