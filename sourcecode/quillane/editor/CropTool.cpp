// The crop tool: the rectangle's arithmetic, its drawing and its hand-off.
#include "quillane/editor/CropTool.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/file/DataPath.h"
#include "base/math/Color.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/PlaceTools.h"
#include "quillane/scene/Scene.h"

namespace quillane {

namespace {

constexpr uint32_t kCropColour = 0x40FF0000u;  // red at 64 / 255
using base::kWhite;
constexpr uint32_t kPaleGrey = 0xFFAAAAAAu;
// The note of the work under way: its box and its bar.
constexpr float kWorkWidth = 560.0f, kWorkHeight = 64.0f, kWorkMargin = 12.0f, kWorkBarHeight = 12.0f;
constexpr uint32_t kWorkBacking = 0xE0000000u;
constexpr uint32_t kWorkBarEmpty = 0xFF505050u;

// Left / Up: from the full size down to a power of two, then halves; never below 1.
int Smaller(int size, int full) {
  return size == full ? cl_CropTool::LargestPowerOfTwoBelow(full) : std::max(size / 2, 1);
}
// Right / Down: doubles, capped at the full size and at kMaxSize.
int Larger(int size, int full) { return 2 * size >= full ? full : std::min(2 * size, cl_CropTool::kMaxSize); }

}  // namespace

int cl_CropTool::LargestPowerOfTwoBelow(int n) {
  int p = 1;
  while (p * 2 < n) p *= 2;
  return p;
}

cl_CropTool* cl_CropTool::Create(base::cl_Window* listener, base::Variant answer, base::cl_Bitmap32 picture, int width,
                                 int height) {
  return new cl_CropTool(listener, std::move(answer), std::move(picture), width, height);
}

cl_CropTool::cl_CropTool(base::cl_Window* listener, base::Variant answer, base::cl_Bitmap32 picture, int width,
                         int height)
    : m_answer(std::move(answer)), m_listener(listener) {
  cl_Scene* scene = cl_Editor::GetEditedScene();
  m_useBackgroundPixels = scene && scene->GetFirstBackgroundLayerImage() != nullptr;
  if (!m_answer.is_element()) m_answer.set_element("AddElement");
  if (m_answer.size() < 1 || !m_answer[0].is_element()) m_answer.add_element("Layer");
  const base::Variant& layer = m_answer[0];
  layer.get_attribute_float("x", m_cropX);
  layer.get_attribute_float("y", m_cropY);
  layer.get_attribute_int("w", m_cropW);
  layer.get_attribute_int("h", m_cropH);
  m_fullW = m_cropW, m_fullH = m_cropH;
  const bool sceneSized = scene && scene->GetWidth() != 0.0f && scene->GetHeight() != 0.0f;
  m_limitW = sceneSized ? scene->GetWidth() : static_cast<float>(m_fullW);
  m_limitH = sceneSized ? scene->GetHeight() : static_cast<float>(m_fullH);
  base::tString<base::BaseString> file;
  if (!layer.get_attribute_string("file", file) || file.empty()) return;
  base::tString<base::BaseString> path = scene ? scene->GetScenePath() : base::tString<base::BaseString>();
  path += file;
  m_file = path.c_str();
  if (!picture.IsEmpty() && width > 0 && height > 0) {
    m_bitmap = std::move(picture);
    m_pictureW = width, m_pictureH = height;
    return;
  }
  int w = 0, h = 0;
  m_readPending = gfx::ReadPictureSize(Picture(), w, h) && (w > kQuickSide || h > kQuickSide);
  if (!m_readPending) ReadPicture();
}

base::DataName cl_CropTool::Picture() const {
  // The scene's project names the picture: through the door (quietly: the scene said it).
  return base::ReadNameQuietly(m_file);
}

void cl_CropTool::ReadPicture() {
  m_readPending = false;
  // A picture that does not load leaves none: the rectangle alone still works.
  if (gfx::ReadPictureFile(Picture(), m_bitmap, m_pictureW, m_pictureH) && m_pictureW > 0 && m_pictureH > 0) return;
  m_bitmap.Release();
  m_pictureW = m_pictureH = 0;
  base::sys::Output("Warning: Editor: %s could not be read; only the crop rectangle is shown\n", m_file.c_str());
}

void cl_CropTool::Update(float dt) {
  cl_Panel::Update(dt);
  // What the next step holds the window for is on the screen before it begins.
  const bool shown = m_workShown;
  m_workShown = false;
  if (m_finishing) {
    if (shown) Finish(true);  // the picture is not needed for the answer, read or not
    return;
  }
  if (m_readPending) {
    if (shown) ReadPicture();
    return;
  }
  if (m_pictureW < 1 || GetBandsMade() >= GetBandCount()) return;
  // A band's last texels repeat the next band's first row, as a tile's do: no seam between them.
  const int top = GetBandsMade() * kBandRows;
  auto band = std::make_unique<gfx::cl_Image>();
  band->CreateFromBitmap(&m_bitmap, 0, top, m_pictureW, std::min(kBandRows, m_pictureH - top), false, true);
  m_bands.push_back(std::move(band));
  if (GetBandsMade() == GetBandCount()) m_bitmap.Release();  // drawn from the bands from now on
}

void cl_CropTool::Render(float, float) {
  cl_Scene* scene = cl_Editor::GetEditedScene();
  const base::tRectf view = GetEditorViewportRect();
  gfx::SetViewport(static_cast<int>(view.min.x), static_cast<int>(view.min.y),
                   static_cast<int>(view.max.x - view.min.x), static_cast<int>(view.max.y - view.min.y), 0.0f, 1.0f);
  const float zoom = scene ? scene->GetEffectiveZoom() : 1.0f;
  const float scrollX = scene ? scene->GetScroll()[0] : 0.0f, scrollY = scene ? scene->GetScroll()[1] : 0.0f;
  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);
  for (size_t b = 0; b < m_bands.size(); ++b)
    gfx::DrawImage(m_bands[b].get(), view.min.x - scrollX * zoom,
                   view.min.y + (static_cast<float>(b) * kBandRows - scrollY) * zoom, zoom);
  gfx::FillRect(view.min.x + (m_cropX - scrollX) * zoom, view.min.y + (m_cropY - scrollY) * zoom,
                view.min.x + (m_cropX + static_cast<float>(m_cropW) - scrollX) * zoom,
                view.min.y + (m_cropY + static_cast<float>(m_cropH) - scrollY) * zoom, kCropColour);
  gfx::SetViewport(-1, -1, -1, -1, 0.0f, 1.0f);
  base::tString<base::BaseString> numbers;
  numbers.print("x0=%d y0=%d w=%d h=%d", static_cast<int>(m_cropX), static_cast<int>(m_cropY), m_cropW, m_cropH);
  gfx::DrawText(200, 0, numbers.c_str(), kWhite);
  if (m_useBackgroundPixels) {
    gfx::DrawText(200, 20, "UseBackgroundPixels", kPaleGrey);
    gfx::DrawText(200 + static_cast<int>(gfx::GetTextWidth("UseBackground")), 20, "P", kWhite);
  }
  DrawKeyHelp(200, 40, "Drag: move (Shift: finely)  Arrows: size  P: background pixels  Enter: done  Escape: cancel");
  // The rectangle cannot leave the scene: a picture larger than it is cut, which is said.
  if (static_cast<float>(m_fullW) > m_limitW || static_cast<float>(m_fullH) > m_limitH) {
    base::tString<base::BaseString> cut;
    cut.print("The picture is %d x %d pixels, the scene %d x %d: the layer is cut to the scene", m_fullW, m_fullH,
              static_cast<int>(m_limitW), static_cast<int>(m_limitH));
    DrawToolWarning(cut.c_str());
  }
  base::tString<base::BaseString> work;
  if (m_finishing) {
    DrawWork("Adding the layer to the scene...", -1.0f);
    m_workShown = true;
  } else if (m_readPending) {
    work.print("Reading %s (%d x %d pixels)...", m_file.c_str(), m_fullW, m_fullH);
    DrawWork(work.c_str(), 0.0f);
    m_workShown = true;
  } else if (m_pictureW > 0 && GetBandsMade() < GetBandCount()) {
    work.print("Preparing %s to be shown: part %d of %d", m_file.c_str(), GetBandsMade() + 1, GetBandCount());
    DrawWork(work.c_str(), static_cast<float>(GetBandsMade()) / static_cast<float>(GetBandCount()));
  }
}

void cl_CropTool::DrawWork(const char* text, float done) {
  // A box in the middle of the viewport: the text, and under it a bar filled to done (none below 0).
  const base::tRectf view = GetEditorViewportRect();
  const float cx = (view.min.x + view.max.x) * 0.5f, cy = (view.min.y + view.max.y) * 0.5f;
  const float left = cx - kWorkWidth * 0.5f, right = cx + kWorkWidth * 0.5f;
  gfx::FillRect(left, cy - kWorkHeight * 0.5f, right, cy + kWorkHeight * 0.5f, kWorkBacking);
  const std::string shown = gfx::ShortenLongestWord(text, kWorkWidth - 2.0f * kWorkMargin);
  gfx::DrawText(static_cast<int>(left + kWorkMargin), static_cast<int>(cy - kWorkHeight * 0.5f + kWorkMargin),
                shown.c_str(), kWhite);
  if (done < 0.0f) return;
  const float barTop = cy + kWorkHeight * 0.5f - kWorkMargin - kWorkBarHeight, barLeft = left + kWorkMargin;
  const float barRight = right - kWorkMargin;
  gfx::FillRect(barLeft, barTop, barRight, barTop + kWorkBarHeight, kWorkBarEmpty);
  gfx::FillRect(barLeft, barTop, barLeft + (barRight - barLeft) * std::clamp(done, 0.0f, 1.0f), barTop + kWorkBarHeight,
                kWhite);
}

bool cl_CropTool::ProcessInput(base::ICMD& cmd) {
  if (m_finishing) return true;  // the answer is on its way
  if (cl_Editor::HandleToggleKeys(cmd)) return true;
  if (cmd.type == base::ICMD::KEY_PRESSED) {
    switch (cmd.key) {
      case base::key::Enter: m_finishing = true; break;
      case base::key::Escape: Finish(false); break;
      case base::key::Left: m_cropW = Smaller(m_cropW, m_fullW); break;
      case base::key::Right: m_cropW = Larger(m_cropW, m_fullW); break;
      case base::key::Up: m_cropH = Smaller(m_cropH, m_fullH); break;
      case base::key::Down: m_cropH = Larger(m_cropH, m_fullH); break;
      case 'P': m_useBackgroundPixels = !m_useBackgroundPixels; break;
      default: break;
    }
    return true;
  }
  // The way is measured between the pointer's positions from the press on: the commands'
  // relative motion is scaled and carries a move's x twice, and the click the root module sends
  // after a press comes late with the press's old position.
  if (cmd.type == base::ICMD::LEFT_DOWN || cmd.type == base::ICMD::MOUSE_MOVE) {
    if (cmd.type == base::ICMD::LEFT_DOWN) {
      m_dragging = true;
    } else if (m_dragging) {
      const float step = (cmd.modifiers & base::ICMD::MOD_SHIFT) ? 0.1f : 1.0f;
      m_cropX += step * static_cast<float>(cmd.mouseX - m_pointerX);
      m_cropY += step * static_cast<float>(cmd.mouseY - m_pointerY);
    }
    m_pointerX = cmd.mouseX, m_pointerY = cmd.mouseY;
  } else if (cmd.type == base::ICMD::LEFT_UP) {
    m_dragging = false;
  }
  Clamp();
  return false;
}

void cl_CropTool::Clamp() {
  // A rectangle larger than the scene is first cut to it, so that the position bounds cannot
  // cross and push the rectangle out of the picture.
  m_cropW = std::clamp(m_cropW, 1, std::max(1, static_cast<int>(m_limitW)));
  m_cropH = std::clamp(m_cropH, 1, std::max(1, static_cast<int>(m_limitH)));
  m_cropX = std::clamp(m_cropX, 0.0f, std::max(0.0f, m_limitW - static_cast<float>(m_cropW)));
  m_cropY = std::clamp(m_cropY, 0.0f, std::max(0.0f, m_limitH - static_cast<float>(m_cropH)));
}

void cl_CropTool::Finish(bool send) {
  Close();
  if (send) {
    Clamp();
    base::Variant& layer = m_answer[0];
    layer.attribute("x")->set_float(m_cropX);
    layer.attribute("y")->set_float(m_cropY);
    layer.attribute("w")->set_float(static_cast<float>(m_cropW));
    layer.attribute("h")->set_float(static_cast<float>(m_cropH));
    base::tString<base::BaseString> category;
    m_answer.get_attribute_string("category", category);
    if (category == "StageElements") layer.attribute("ysort")->set_float(m_cropY + 0.8f * static_cast<float>(m_cropH));
    layer.attribute("use_background_pixels")->set_int(m_useBackgroundPixels ? 1 : 0);
  }
  if (m_listener) {
    m_listener->Show(true);
    if (send) m_listener->ProcessEvent(m_answer);
  }
}

}  // namespace quillane
