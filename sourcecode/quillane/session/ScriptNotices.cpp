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
};

std::deque<st_Notice>& Notices() {
  static std::deque<st_Notice> notices;
  return notices;
}

void OnScriptFailure(const char* text) { Add(text ? text : ""); }

constexpr uint32_t kNoticeText = 0xFFFF5040u;
constexpr uint32_t kNoticeShade = 0xFF191919u;
constexpr int kNoticeLeft = 16, kNoticeTop = 72;  // below the FPS line

}  // namespace

void Attach() { KRX::ScriptSystem::SetFailureCallback(&OnScriptFailure); }

void Add(const std::string& text) {
  if (!Debug_KeysEnabled || text.empty()) return;
  std::deque<st_Notice>& notices = Notices();
  std::erase_if(notices, [&](const st_Notice& n) { return n.text == text; });
  notices.push_back({text, kSeconds});
  while (notices.size() > kMost) notices.pop_front();
}

void Update(float dt) {
  std::deque<st_Notice>& notices = Notices();
  for (st_Notice& n : notices) n.left -= dt;
  std::erase_if(notices, [](const st_Notice& n) { return n.left <= 0.0f; });
}

void Render() {
  const std::deque<st_Notice>& notices = Notices();
  if (!Debug_KeysEnabled || notices.empty()) return;
  gfx::cl_Font* font = gfx::GetFont();
  if (gfx::cl_Font* system = gfx::FontExists("system")) gfx::SetFont(system);
  const float width = static_cast<float>(base::sys::GetWindowWidth() - 2 * kNoticeLeft);
  int y = kNoticeTop;
  for (const st_Notice& n : notices) {
    const std::string line = gfx::ShortenLongestWord(n.text.c_str(), width);
    gfx::DrawTextOutlined(kNoticeLeft, y, line.c_str(), kNoticeText, kNoticeShade);
    y += std::max(1, static_cast<int>(gfx::GetTextSize(line.c_str()).y)) + 4;
  }
  if (font) gfx::SetFont(font);
}

std::vector<std::string> Standing() {
  std::vector<std::string> texts;
  for (const st_Notice& n : Notices()) texts.push_back(n.text);
  return texts;
}

void Clear() { Notices().clear(); }

}  // namespace quillane::scriptnotices
