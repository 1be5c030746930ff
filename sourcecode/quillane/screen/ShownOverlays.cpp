// The overlays each picture showed, kept as long as a press can wait to be read.
#include "quillane/screen/ShownOverlays.h"

#include <vector>

#include "base/app/ICMD.h"
#include "base/app/PictureRecords.h"
#include "base/system.h"

namespace quillane {

namespace {

// One per picture; number tells whether a reused record's overlays belong to this picture.
struct st_Picture {
  uint32_t number = 0;  // base::sys::FramesShown() once presented: a reused record is another's
  std::vector<st_ShownOverlay> overlays;  // in drawing order
};

// One instance for the program's run, built on first use; ForgetShownOverlays empties it.
base::tPictureRecords<st_Picture>& Records() {
  static base::tPictureRecords<st_Picture> records;
  return records;
}

// Half-open: for x from 0 to 100, x = 100 is outside, so touching overlays never share a pixel.
bool CoversPoint(const base::tRectf& rect, float x, float y) {
  return x >= rect.min.x && x < rect.max.x && y >= rect.min.y && y < rect.max.y;
}

}  // namespace

const char* OverlayName(en_Overlay kind) {
  // ORDER OVERLAY
  static constexpr const char* kNames[] = {"a help box", "the mini-game", "a message box", "a panel", "the diary",
                                           "the token bar"};
  // Indexed by the enum value, so kNames follows en_Overlay's order; any other value gives an
  // empty string.
  const int i = static_cast<int>(kind);
  return i >= 0 && i < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[i] : "";
}

void ShowOverlay(const st_ShownOverlay& overlay) {
  st_Picture& picture = Records().Drawn();
  // The picture being drawn is presented next, so it is numbered one past the frames shown; a
  // record left from an older picture is emptied first.
  const uint32_t number = base::sys::FramesShown() + 1;
  if (picture.number != number) {
    picture.number = number;
    picture.overlays.clear();
  }
  // The same kind and owner drawn again replaces its record in place, keeping its first drawing
  // position.
  for (st_ShownOverlay& drawn : picture.overlays)
    if (drawn.kind == overlay.kind && drawn.owner == overlay.owner) {
      drawn = overlay;
      return;
    }
  picture.overlays.push_back(overlay);
}

void ShowOverlay(en_Overlay kind, const void* owner, const base::tRectf& rect) {
  st_ShownOverlay shown;
  shown.kind = kind;
  shown.owner = owner;
  shown.rect = rect;
  ShowOverlay(shown);
}

void ShowOverlayOverWindow(en_Overlay kind, const void* owner) {
  ShowOverlay(kind, owner,
              {0.0f, 0.0f, static_cast<float>(base::sys::GetWindowWidth()),
               static_cast<float>(base::sys::GetWindowHeight())});
}

const st_ShownOverlay* OverlayUnderPress(const base::ICMD& cmd) {
  if (cmd.type != base::ICMD::LEFT_DOWN && cmd.type != base::ICMD::RIGHT_DOWN) return nullptr;
  // The last picture drawn shows the overlays as they stand (tPictureRecords::Seen).
  const st_Picture* picture = Records().Seen(cmd.picturesAgo);
  // With 40 frames shown and picturesAgo 2, the record must carry number 38; any other number
  // means its slot held another picture.
  if (!picture || picture->number != base::sys::FramesShown() - cmd.picturesAgo) return nullptr;
  const float x = static_cast<float>(cmd.mouseX), y = static_cast<float>(cmd.mouseY);
  // Backwards, so the last drawn, topmost overlay wins.
  for (auto it = picture->overlays.rbegin(); it != picture->overlays.rend(); ++it)
    if (CoversPoint(it->rect, x, y)) return &*it;
  return nullptr;
}

void ForgetShownOverlays() { Records().Clear(); }

}  // namespace quillane
