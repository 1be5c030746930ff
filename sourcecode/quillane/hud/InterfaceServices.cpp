/*
 * Holds the program's single table of session entries as a function-local static, built on first
 * use, and wraps each entry so that callers get a fixed fallback answer whenever the session has
 * left that entry empty. Most wrappers go through Ask, which either calls the entry with the given
 * arguments or returns the fallback. A few wrappers handle output parameters themselves or fall
 * back to the engine's video player. FindTokenDefinition falls back to FindTokenDefinitionIn,
 * which walks a two-level tree of categories and entries to find a token by its "label" attribute.
 */
#include "quillane/hud/InterfaceServices.h"

#include "base/data/Variant.h"
#include "graphics/video/VideoFunctions.h"

st_InterfaceServices& InterfaceServices() {
  static st_InterfaceServices services;
  return services;
}

namespace {

// R is given explicitly where the fallback literal's type differs from the entry's return type, as
// with nullptr or a string literal. The arguments are forwarded by value, unchanged.
template <typename R, typename F, typename... A>
R Ask(F entry, R empty, A... args) {
  return entry ? entry(args...) : empty;
}

}  // namespace

namespace hud {

base::Variant* GameState() { return Ask<base::Variant*>(InterfaceServices().GetGameState, nullptr); }

const base::Variant* FindTokenDefinition(const char* label) {
  const st_InterfaceServices& s = InterfaceServices();
  // The session's own lookup takes precedence. Otherwise the token table is searched, and a
  // missing table gives null.
  if (s.FindTokenDefinition) return s.FindTokenDefinition(label);
  return FindTokenDefinitionIn(s.GetTokenTable ? s.GetTokenTable() : nullptr, label);
}

bool CanUseToken(const char* token) { return Ask(InterfaceServices().CanUseToken, false, token); }
bool CallTokenHandler(const char* target, const char* token) {
  return Ask(InterfaceServices().CallTokenHandler, false, target, token);
}
bool CheckTokenOnTarget(const char* target, const char* token) {
  return Ask(InterfaceServices().CheckTokenOnTarget, false, target, token);
}
void PlayTokenHandler(const char* target, const char* token) {
  if (InterfaceServices().PlayTokenHandler) InterfaceServices().PlayTokenHandler(target, token);
}
void AnswerRefusedDrop(const char* target, const char* token) {
  if (InterfaceServices().AnswerRefusedDrop) InterfaceServices().AnswerRefusedDrop(target, token);
}
bool GetTooltipText(const char* label, base::tString<base::BaseUnicodeString>& text, float hover, bool& special) {
  // Cleared before the call, so it reads false whenever there is no entry. In that case the text
  // is left as it was.
  special = false;
  auto entry = InterfaceServices().GetTooltipText;
  return entry && entry(label, text, hover, special);
}
bool IsDialogActive() { return Ask(InterfaceServices().IsDialogActive, false); }
int GetDialogPendingCount() { return Ask(InterfaceServices().GetDialogPendingCount, 0); }
const char* GetDialogPartner() {
  // A session entry that itself returns null also yields "", so callers never receive null.
  const char* partner = Ask<const char*>(InterfaceServices().GetDialogPartner, "");
  return partner ? partner : "";
}
bool IsPlayerFree() { return Ask(InterfaceServices().IsPlayerFree, true); }
bool HasForegroundAction() { return Ask(InterfaceServices().HasForegroundAction, false); }
bool IsCutscene() { return Ask(InterfaceServices().IsCutscene, false); }
quillane::en_GameActionKind GetCurrentActionKind() {
  return Ask(InterfaceServices().GetCurrentActionKind, quillane::ACTION_EVENT);
}
bool IsDiaryVisible() { return Ask(InterfaceServices().IsDiaryVisible, false); }
bool IsSceneJustLoaded() { return Ask(InterfaceServices().IsSceneJustLoaded, false); }
bool GetSceneHeight(float& height) {
  auto entry = InterfaceServices().GetSceneHeight;
  return entry && entry(height);
}
bool IsVideoPlaying() {
  auto entry = InterfaceServices().IsVideoPlaying;
  // Without a session entry, the engine's own player answers.
  return entry ? entry() : gfx::IsVideoPlaying();
}
float GetVideoTime() {
  auto entry = InterfaceServices().GetVideoTime;
  return entry ? entry() : gfx::GetVideoTime();
}

}  // namespace hud

const base::Variant* FindTokenDefinitionIn(const base::Variant* table, const char* label,
                                           base::tString<base::BaseString>* category) {
  // A null label finds nothing, just as a null table does.
  if (!table || !label) return nullptr;
  // The first match in table order wins: categories in order, then entries within each.
  // Non-element children at either level are skipped, and labels must match exactly.
  for (int c = 0; c < table->size(); ++c) {
    const base::Variant* group = table->child(c);
    if (!group || !group->is_element()) continue;
    for (int i = 0; i < group->size(); ++i) {
      const base::Variant* entry = group->child(i);
      if (!entry || !entry->is_element()) continue;
      const base::Variant* l = entry->get_attribute("label");
      if (!l || base::str::compare(l->get_string(), label) != 0) continue;
      // A category without a label is reported as "".
      if (category) *category = group->get_label() ? group->get_label() : "";
      return entry;
    }
  }
  return nullptr;
}
