#include "quillane/session/ScriptNotices.h"

#include <algorithm>
#include <deque>

#include "KRX/ScriptSystem.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "quillane/settings/TweakSettings.h"

namespace quillane::scriptnotices {

namespace {

struct st_Notice {
  std::string text;
  float left = 0.0f;  // seconds
  // The text in lines of the window's width, wrapped again only when that changes.
  gfx::cl_WrappedText shown;
};

std::deque<st_Notice>& Notices() {
  static std::deque<st_Notice> notices;
  return notices;
}

// The newest notices, oldest first, whether they still stand or not.
std::deque<std::string>& Kept() {
  static std::deque<std::string> kept;
  return kept;
}

// text stands (anew) for kSeconds, the newest of at most kMost.
void Stand(std::deque<st_Notice>& notices, const std::string& text) {
  std::erase_if(notices, [&](const st_Notice& n) { return n.text == text; });
  notices.push_back({text, kSeconds, {}});
  while (notices.size() > kMost) notices.pop_front();
}

void OnScriptFailure(const char* text) { Add(text ? text : ""); }

constexpr uint32_t kNoticeText = 0xFFFF5040u;
constexpr uint32_t kNoticeShade = 0xFF191919u;
constexpr int kNoticeLeft = 16, kNoticeTop = 72;  // below the FPS line

}  // namespace

void Attach() { KRX::ScriptSystem::SetFailureCallback(&OnScriptFailure); }

void Add(const std::string& text) {
  if (!Debug_KeysEnabled || text.empty()) return;
  Stand(Notices(), text);
  std::deque<std::string>& kept = Kept();
  std::erase(kept, text);
  kept.push_back(text);
  while (kept.size() > kMost) kept.pop_front();
}

size_t Recall() {
  if (!Debug_KeysEnabled) return 0;
  for (const std::string& text : Kept()) Stand(Notices(), text);
  return Kept().size();
}

void Update(float dt) {
  std::deque<st_Notice>& notices = Notices();
  for (st_Notice& n : notices) n.left -= dt;
  std::erase_if(notices, [](const st_Notice& n) { return n.left <= 0.0f; });
}

void Render() {
  std::deque<st_Notice>& notices = Notices();
  if (!Debug_KeysEnabled || notices.empty()) return;
  gfx::cl_Font* font = gfx::GetFont();
  if (gfx::cl_Font* system = gfx::FontExists("system")) gfx::SetFont(system);
  const float width = static_cast<float>(base::sys::GetWindowWidth() - 2 * kNoticeLeft);
  int y = kNoticeTop;
  // Wrapped, not cut: the end of a notice is its cause or the hint that mends it.
  for (st_Notice& n : notices) {
    const std::string& lines = n.shown.Get(n.text.c_str(), width);
    gfx::DrawTextOutlined(kNoticeLeft, y, lines.c_str(), kNoticeText, kNoticeShade);
    y += std::max(1, static_cast<int>(gfx::GetTextSize(lines.c_str()).y)) + 4;
  }
  if (font) gfx::SetFont(font);
}

std::vector<std::string> Standing() {
  std::vector<std::string> texts;
  for (const st_Notice& n : Notices()) texts.push_back(n.text);
  return texts;
}

void Clear() {
  Notices().clear();
  Kept().clear();
}

}  // namespace quillane::scriptnotices
