// The load/save panel: its list, its slot names, its questions and its drawing.
#include "quillane/menu/LoadSavePanel.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

#include "base/FileTools.h"
#include "base/String.h"
#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/file/FileFinder.h"
#include "base/gui/GUIScrollControls.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"
#include "quillane/gui/Messagebox.h"
#include "quillane/menu/GameMenu.h"
#include "quillane/menu/RootMenu.h"
#include "quillane/menu/SavegameField.h"
#include "quillane/savegame/SaveSlots.h"
#include "quillane/savegame/SavegameFailure.h"
#include "quillane/savegame/SavegameImage.h"
#include "quillane/scene/SavegameScene.h"
#include "quillane/screen/InterfaceSounds.h"
#include "quillane/screen/ScreenDraw.h"
#include "quillane/text/Localised.h"

namespace {

// The mouse wheel's command kind; its signed delta is the first extra word.
constexpr uint8_t kMouseWheel = 11;
// The outline drawn round the parchment in RenderPanel.
constexpr uint32_t kFrameColour = 0xFFDCA459u;

// True only when the box reports a "ctrl_label" attribute and it is "Ok"; an event without the
// attribute counts as a refusal.
bool AnsweredOk(const base::Variant& event) {
  base::tString<base::BaseString> answer;
  return event.get_attribute_string("ctrl_label", answer) && answer == "Ok";
}

// A missing file is no error: it may never have been written.
// Failed, with the cause, when the file is there and stays (a read-only folder).
base::st_SavegameResult DeleteIfPresent(const base::tString<base::BaseString>& path) {
  // A file of the user's Savegames folder.
  const base::UserPath file(path.c_str());
  // Gives Done when there is no file to remove or the removal succeeded; only a file that exists
  // and stays reaches the error path.
  if (!base::FileExists(file) || base::DeleteFile(file)) return base::st_SavegameResult::Done();
  // errno is read at once, before the logging call below can overwrite it.
  const int error = errno;
  base::sys::Output("ERROR: savegame file '%s' could not be deleted (%s)\n", path.c_str(), std::strerror(error));
  return base::st_SavegameResult::Failed(quillane::SavegameFailureOf(error));
}

// A tooltip zone over the preview's score row; x0 and x1 are offsets from the preview's left edge
// (m_Margin), tested half-open as [x0, x1).
struct st_ScoreTip {
  const char* key;
  float x0, x1;
};
constexpr st_ScoreTip kScoreTips[] = {
    {"#loads0_1344 Wealth", 187, 220}, {"#loads0_1349 Spycraft", 240, 274}, {"#loads0_1352 Skill", 291, 325}};

}  // namespace

// Accepts "auto" and "slot" followed by at least one digit, with no other characters; RefreshList
// passes the stem lowercased, so "Slot007" also parses. Leading zeros are allowed, so "slot7" and
// "slot007" both give {1, 7}.
bool ParseSlotName(const char* name, st_SlotKey& out) {
  if (!name) return false;
  if (base::str::compare(name, "auto") == 0) {
    out = {2, 0};
    return true;
  }
  if (std::strncmp(name, "slot", 4) != 0 || name[4] == 0) return false;
  long long n = 0;
  for (const char* p = name + 4; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + (*p - '0');
    // Checked after every digit, so n never grows past kMaxSlotNumber times ten plus nine, which
    // fits a long long; "slot1000000000" is rejected here.
    if (n > kMaxSlotNumber) return false;
  }
  out = {1, static_cast<int>(n)};
  return true;
}

// ---- construction and names

cl_LoadSavePanel* cl_LoadSavePanel::Create(base::cl_GUI* gui, base::i_GameSession* session) {
  // With nothrow, a failed allocation gives null instead of throwing, as the header promises.
  return new (std::nothrow) cl_LoadSavePanel(gui, session);
}

cl_LoadSavePanel::cl_LoadSavePanel(base::cl_GUI* gui, base::i_GameSession* session)
    : m_pGUI(gui), m_pSession(session) {
  m_Label = "LoadSavePanel";
  m_Rect.w = kWidth;
  m_Rect.h = kHeight;
  // Centred in the window and floored to a whole pixel: a 1280-wide window gives (1280 - 987) / 2
  // = 146.5, so x = 146.
  m_Rect.x = std::floor((static_cast<float>(base::sys::GetWindowWidth()) - kWidth) * 0.5f);
  m_Rect.y = std::floor((static_cast<float>(base::sys::GetWindowHeight()) - kHeight) * 0.5f);
  // The panel starts hidden and disabled; it takes input and draws only after an opener clears
  // these flags.
  SetFlag(base::WF_HIDDEN, true);
  SetFlag(base::WF_DISABLED, true);
}

cl_LoadSavePanel::~cl_LoadSavePanel() = default;

base::tString<base::BaseString> cl_LoadSavePanel::GetSaveFolder() { return GetSavegameFolder(); }

base::tString<base::BaseString> cl_LoadSavePanel::GetSavegamePath(const char* fileName) {
  return GetSavegameFilePath(fileName);
}

base::tString<base::BaseString> cl_LoadSavePanel::MakeSlotName() const {
  // Manual numbers start at 1, after the highest one listed, so a new save sorts to the top.
  const int first = m_HighestSlot + 1;
  base::tString<base::BaseString> path;
  // Numbers past what the list can read back are not handed out.
  const int last = first > kMaxSlotNumber - 10000 ? kMaxSlotNumber : first + 10000;
  for (int i = first; i <= last; ++i) {
    path.clear();
    // %03d pads to three digits only, so number 7 becomes "slot007.sav" and 1234 becomes
    // "slot1234.sav"; ParseSlotName reads both back.
    path.print("%sslot%03d.sav", GetSaveFolder().c_str(), i);
    if (!base::FileExists(base::UserPath(path.c_str()))) return path;
  }
  // Every name in the range exists; SaveTo turns this empty path into the "no free savegame name"
  // box.
  return base::tString<base::BaseString>();
}

bool cl_LoadSavePanel::AutoSave() { return WriteAutoSave(m_pSession); }

// ---- the list

void cl_LoadSavePanel::Rebuild() {
  // Fit decides whether the panel must be drawn scaled; a scaled panel is placed at the origin of
  // its texture, hence the zeroed position.
  m_View.Fit({0.0f, 0.0f, kWidth, kHeight});
  if (m_View.IsScaled()) m_Rect.x = m_Rect.y = 0.0f;
  // Without the parchment image the sizes keep their last values, which start at 0.
  if (gfx::cl_Image* parchment = gfx::ImageExists("loadsave_perga")) {
    m_ParchmentW = static_cast<float>(parchment->GetWidth());
    m_ParchmentH = static_cast<float>(parchment->GetHeight());
  }
  // The list ends above the buttons: a picture padded to a power of two would reach into them.
  m_ParchmentH = std::min(m_ParchmentH, kButtonTop - kListTop - 8.0f);
  // Centres the parchment, the preview block and the gap between them: a 300-wide parchment gives
  // m_Margin = floor((987 - 887) / 2) = 50 and m_ListLeft = 987 - 50 - 300 = 637.
  m_Margin = std::floor((kWidth - (m_ParchmentW + 512 + 75)) * 0.5f);
  m_ListLeft = kWidth - m_Margin - m_ParchmentW;
  m_FirstVisible = 0;
  // Emptied before the old children go, so RefreshList below finds no rows of the old scroll area
  // to remove or delete.
  m_Rows.clear();
  // The old scroll area is one of the children deleted next, so the pointer must not outlive it.
  m_pScrollArea = nullptr;
  while (!m_Children.empty()) base::cl_GUI::DeleteFromTree(this, m_Children.back(), false);

  const float L = m_ListLeft, PW = m_ParchmentW, M = m_Margin;
  struct st_Button {
    const char* label;
    const char* text;
    float x;
  };
  std::vector<st_Button> buttons;
  // In a single-purpose mode the one action button is centred under the parchment (154 is the
  // button width used in every placement here).
  if (m_Mode == MODE_LOAD) buttons.push_back({"Load", "#loads0_824 Load", L + (PW - 154) * 0.5f});
  if (m_Mode == MODE_SAVE) buttons.push_back({"Save", "#loads0_844 Save", L + (PW - 154) * 0.5f});
  // With both actions, Load sits 25 pixels past the parchment's right edge and Save 25 pixels
  // before its left edge.
  if (m_Mode == MODE_LOADSAVE) {
    buttons.push_back({"Load", "#loads0_824 Load", L + PW - 154 + 25});
    buttons.push_back({"Save", "#loads0_844 Save", L - 25});
  }
  // MODE_NONE gets no buttons at all, not even Exit; Delete and Exit align with the preview block
  // starting at m_Margin.
  if (m_Mode != MODE_NONE) {
    buttons.push_back({"Delete", "#loads0_828 Delete", M + 512 - 154});
    buttons.push_back({"Exit", "#loads0_832 Exit", M});
  }
  for (const st_Button& b : buttons) {
    // Positions are truncated to whole pixels; a button that cannot be made is left out.
    if (cl_MainMenuButton* button = CreateMainMenuButton(b.label, b.text, std::trunc(b.x), kButtonTop, true))
      AddChild(button);
  }

  // Without a GUI, or when the GUI makes no "ScrollArea", m_pScrollArea stays null: rows are then
  // made but attached to no window, and ShowsRowAt treats every row as visible.
  base::cl_Window* area = m_pGUI ? m_pGUI->CreateWindow("ScrollArea") : nullptr;
  if (area) {
    area->Init(base::StaticVariantIterator());
    // The area starts 2 pixels left of and above the parchment (42 = kListTop - 2) and reaches
    // slightly past it on the right and bottom.
    area->m_Rect = {L - 2, 42, PW + 11, m_ParchmentH + 3};
    // A fresh list starts scrolled to the top.
    if (auto* scroll = dynamic_cast<base::cl_ScrollArea*>(area)) scroll->m_ScrollX = scroll->m_ScrollY = 0;
    AddChild(area);
    m_pScrollArea = area;
  }
  RefreshList();
}

void cl_LoadSavePanel::RefreshList() {
  base::cl_Window* client = nullptr;
  // Old rows are detached from the area's client before deletion so the client keeps no dangling
  // child.
  if (auto* scroll = dynamic_cast<base::cl_ScrollArea*>(m_pScrollArea)) client = scroll->m_pClient;
  for (cl_SavegameField* row : m_Rows) {
    if (client) client->RemoveChild(row);
    delete row;
  }
  m_Rows.clear();

  base::tString<base::BaseString> pattern;
  // Only ".sav" files are listed; the ".xml" side files are handled by DeleteSavegameFiles.
  pattern.print("%s*.sav", GetSaveFolder().c_str());
  base::list<base::tString<base::BaseString>> files;
  base::cl_FileFinder finder;
  finder.AddToFileList(files, base::UserPath(pattern.c_str()), false);

  std::map<st_SlotKey, cl_SavegameField*> sorted;
  // Recounted from scratch, so MakeSlotName works from what the folder holds now.
  m_HighestSlot = 0;
  for (const base::tString<base::BaseString>& file : files) {
    const int dot = file.find_last('.');
    // m_FileName keeps the stem with its original case, while parsing uses the lowercase form.
    const base::tString<base::BaseString> stem = dot >= 0 ? file.left(dot) : file;
    st_SlotKey key;
    // Names outside the slot scheme are skipped, and so is a second file mapping to an existing
    // key (slot7 beside slot007): only the first listed is kept.
    if (!ParseSlotName(stem.lower().c_str(), key) || sorted.count(key)) continue;
    if (key.group == 1 && key.number > m_HighestSlot) m_HighestSlot = key.number;
    cl_SavegameField* row = new cl_SavegameField(this);
    row->m_FileName = stem;
    // The file name is shown until the header read below has its say.
    row->m_DisplayName.print(u"%hs", file.c_str());
    row->ReadHeader();
    sorted[key] = row;
  }
  // Only the save modes get the "New Entry" row; MODE_LOAD lists existing savegames only.
  if (m_Mode == MODE_SAVE || m_Mode == MODE_LOADSAVE) {
    // The current game goes to a scratch file, read back, so its row shows what would be saved.
    cl_SavegameField* row = new cl_SavegameField(this);
    row->m_FileName = "tmp_save";
    row->m_DisplayName = Localised("#loads0_584 New Entry");
    row->m_bNewEntry = true;
    if (m_pSession) {
      const base::Variant header = BuildSaveHeader(m_pSession);
      if (m_pSession->SaveGame(SavegameFile("tmp_save"), row->m_DisplayName, &header)) {
        row->ReadHeader();
        row->ReadPreview();
      } else {
        // A folder that takes no file (read-only, full) still shows the game a save would keep;
        // saving there then says why it fails.
        row->ShowUnsaved(header, m_pSession->GetSavePicture());
      }
      // The row holds what it shows, and the scratch file goes at once: with it on the disk a
      // save needed room for two savegames.
      DeleteSavegameFiles("tmp_save");
      // Set again after the header was read, so the row keeps the localised caption and not the
      // name it was written under.
      row->m_DisplayName = Localised("#loads0_584 New Entry");
    }
    // Key {0, 0} sorts before every manual and automatic key, so the new entry is always row 0.
    sorted[st_SlotKey{0, 0}] = row;
  }

  int index = 0;
  // The map's order gives the list order: new entry, then manual saves from the highest number
  // down, then "auto".
  for (auto& [key, row] : sorted) {
    row->m_Index = index;
    // Rows sit kRowPitch apart inside the area's client: row 3 is at y = 195.
    row->m_Rect = {0, kRowPitch * static_cast<float>(index), 256, 64};
    if (client) client->AddChild(row);
    m_Rows.push_back(row);
    ++index;
  }
  m_RowCount = index;
  // Selection resets to the first row; with no rows SelectedRow then returns null.
  m_Selected = 0;

  // The arrows appear only when the rows outnumber the six visible ones; they are children of the
  // panel, not of the area, so Rebuild removes them with the rest.
  if (m_RowCount > kVisibleRows) {
    const float L = m_ListLeft, PW = m_ParchmentW;
    if (gfx::cl_Image* up = gfx::ImageExists("scroll_up"))
      AddChild(new cl_QLImageButton("scroll_up", L + PW - static_cast<float>(up->GetWidth()) + 6,
                                    kListTop - static_cast<float>(up->GetHeight()) + 7, up));
    if (gfx::cl_Image* down = gfx::ImageExists("scroll_down"))
      AddChild(new cl_QLImageButton("scroll_down", L + PW - static_cast<float>(down->GetWidth()) + 6,
                                    kListTop + m_ParchmentH - 7, down));
  }
}

bool cl_LoadSavePanel::ShowsRowAt(const base::st_ScreenRect& row) const {
  if (!m_pScrollArea) return true;
  // A row's frame reaches a pixel above its rectangle; the area clips inside its own.
  const base::st_ScreenRect& area = m_pScrollArea->m_AbsRect;
  // Two pixels of slack on each side keep a row whose frame still shows at the area's edge counted
  // as visible.
  return row.top - 2 < area.bottom && row.bottom + 2 > area.top;
}

cl_SavegameField* cl_LoadSavePanel::SelectedRow() const {
  // Null for any index outside the list, including the initial -1.
  return m_Selected >= 0 && m_Selected < static_cast<int>(m_Rows.size()) ? m_Rows[static_cast<size_t>(m_Selected)]
                                                                          : nullptr;
}

float cl_LoadSavePanel::GetScrollY() const {
  auto* scroll = dynamic_cast<base::cl_ScrollArea*>(m_pScrollArea);
  return scroll ? scroll->m_ScrollY : 0.0f;
}

void cl_LoadSavePanel::ScrollBy(float dy) {
  if (auto* scroll = dynamic_cast<base::cl_ScrollArea*>(m_pScrollArea)) scroll->m_ScrollY += dy;
}

void cl_LoadSavePanel::ScrollToFirstVisible() {
  // Puts the first visible row at the top: m_FirstVisible 4 gives m_ScrollY 260.
  if (auto* scroll = dynamic_cast<base::cl_ScrollArea*>(m_pScrollArea))
    scroll->m_ScrollY = static_cast<float>(m_FirstVisible) * kRowPitch;
}

// ---- saving, loading, deleting

void cl_LoadSavePanel::Ask(const char* type, const char* textKey, const char* id, const char16_t* editDefault) {
  // The box is kept so the name dialog's answer can still read its edit text.
  m_pMessageBox = cl_Messagebox::Show(type, textKey, id, editDefault, m_pGUI, this);
}

void cl_LoadSavePanel::TellFailure(const char* textKey, base::st_SavegameResult result, bool reading) {
  // The failure box answers as "MB_savefailed", which only clears m_pMessageBox.
  m_pMessageBox = cl_Messagebox::ShowFailure(textKey, quillane::SavegameFailureText(result.failure, reading),
                                             "MB_savefailed", m_pGUI, this);
}

base::st_SavegameResult cl_LoadSavePanel::DeleteSavegameFiles(const char* fileName) {
  const base::tString<base::BaseString> path = GetSavegamePath(fileName);
  // Both removals are attempted even when the first fails.
  const base::st_SavegameResult save = DeleteIfPresent(path);
  base::tString<base::BaseString> side = path;
  base::ReplaceFileExtension(side, "xml");
  const base::st_SavegameResult sideFile = DeleteIfPresent(side);
  // The result of the savegame file wins when it failed; otherwise that of the side file.
  return save ? sideFile : save;
}

void cl_LoadSavePanel::SaveTo(const base::tString<base::BaseString>& path, const cl_SavegameField* replaced) {
  if (path.empty()) {
    // An empty path comes from MakeSlotName finding no free name.
    Ask("MB_OK", "#loads0_9001 There is no free savegame name left.", "MB_savefailed");
    return;
  }
  const base::Variant header = BuildSaveHeader(m_pSession);
  // The writer has logged what happened; the player gets the box with the cause.
  const base::st_SavegameResult saved = m_pSession
                                            ? m_pSession->SaveGame(base::UserPath(path.c_str()), m_EnteredName, &header)
                                            : base::st_SavegameResult::Failed(base::en_SavegameFailure::Other);
  if (!saved) {
    TellFailure("#loads0_9002 The game could not be saved.", saved, false);
    return;
  }
  // Only now is the replaced savegame expendable: a failed write keeps it.
  if (replaced) DeleteSavegameFiles(replaced->m_FileName.c_str());
  // Close also removes any leftover scratch files and unpauses or returns to the main menu.
  Close();
}

void cl_LoadSavePanel::LoadGame() {
  cl_SavegameField* row = SelectedRow();
  if (!row) return;
  const base::UserPath file = SavegameFile(row->m_FileName.c_str());
  if (m_pSession) {
    // A savegame the session cannot read leaves the running game as it was, its sounds too (the
    // session fades them only once the file has read whole): say so and stay.
    if (const base::st_SavegameResult loaded = m_pSession->LoadGame(file); !loaded) {
      TellFailure("#loads0_9003 The game could not be loaded.", loaded, true);
      return;
    }
    Close();
    return;
  }
  // From the root menu the game is loaded behind the loading screen, where a file that does not
  // read, or whose scene the game does not have, would leave the player before an empty game: it
  // is read and its scene looked for here first, and the menu and its theme stay for one that
  // does not load.
  quillane::st_SavegameImage image;
  if (const base::st_SavegameResult read = quillane::ReadSavegameFile(file, image); !read) {
    TellFailure("#loads0_9003 The game could not be loaded.", read, true);
    return;
  }
  if (!quillane::CheckSavegameScene(file, image.sceneName, "the menu stays")) {
    TellFailure("#loads0_9003 The game could not be loaded.",
                base::st_SavegameResult::Failed(base::en_SavegameFailure::Foreign), true);
    return;
  }
  // Past both checks the menu's sounds fade and the panel hides; the root menu then starts the
  // load behind its fader.
  FadeOutAllSoundGroups();
  Show(false);
  SetFlag(base::WF_DISABLED, true);
  if (cl_RootMenu* root = cl_RootMenu::GetInstance()) root->LoadSavegame(file);
}

void cl_LoadSavePanel::Close() {
  // Removes a scratch save that RefreshList may have left.
  DeleteSavegameFiles("tmp_save");
  Show(false);
  SetFlag(base::WF_DISABLED, true);
  if (m_pSession) {
    // In a game, closing resumes it; otherwise the main menu panel comes back and takes input
    // again.
    m_pSession->SetPaused(false);
    return;
  }
  if (base::cl_Window* menu = m_pGUI ? m_pGUI->FindChild("MainMenuPanel") : nullptr) {
    menu->Show(true);
    menu->SetFlag(base::WF_DISABLED, false);
  }
}

// ---- events and input

bool cl_LoadSavePanel::ProcessEvent(const base::Variant& event) {
  if (event.is_string()) {
    base::tString<base::BaseString> mode;
    mode = event.get_string();
    // Any other string leaves the mode as it was, but the panel is rebuilt all the same.
    if (mode == "loadgame") m_Mode = MODE_LOAD;
    if (mode == "loadsavegame") m_Mode = MODE_LOADSAVE;
    if (mode == "savegame") m_Mode = MODE_SAVE;
    Rebuild();
    return true;
  }
  const char* name = event.get_label();
  if (base::str::equals(name, "ButtonPressed")) {
    base::tString<base::BaseString> pressed;
    if (!event.get_attribute_string("ctrl_label", pressed)) return false;
    PlayClickSound();
    if (pressed == "Save") {
      const cl_SavegameField* row = SelectedRow();
      // The name field starts with the selected row's caption, "New Entry" for the new row.
      Ask("MB_EDIT", "#loads0_1500 Enter your Savegame Name?", "MB_entersavename",
          row ? row->m_DisplayName.c_str() : u"");
    } else if (pressed == "Load") {
      // Only a running game needs the warning that its progress is lost; from the root menu the
      // load starts at once.
      if (!m_pSession)
        LoadGame();
      else
        Ask("MB_YESNO", "#loads0_1532 Do you really want to load? All progress will be lost!", "MB_load");
    } else if (pressed == "Delete") {
      Ask("MB_YESNO", "#loads0_1572 Delete the Savegame?", "MB_delete");
    } else if (pressed == "Exit") {
      Close();
      // Reported as unhandled even though the panel has closed.
      return false;
    } else if (pressed == "scroll_up" || pressed == "scroll_down") {
      ScrollBy(pressed == "scroll_up" ? -kRowPitch : kRowPitch);
    } else {
      return false;
    }
    return true;
  }
  if (base::str::equals(name, "MB_load")) {
    m_pMessageBox = nullptr;
    if (AnsweredOk(event)) LoadGame();
    return true;
  }
  if (base::str::equals(name, "MB_entersavename")) {
    // The box pointer is read before it is cleared so its text can still be taken.
    cl_Messagebox* box = m_pMessageBox;
    m_pMessageBox = nullptr;
    if (!AnsweredOk(event) || !box) return true;
    m_EnteredName = box->GetEditText();
    // An empty name cancels the save without a box.
    if (m_EnteredName.empty()) return true;
    // Only the new entry row saves without asking; any other row asks before it is overwritten.
    if (m_Selected == 0 && SelectedRow() && SelectedRow()->m_bNewEntry)
      SaveTo(MakeSlotName(), nullptr);
    else
      Ask("MB_YESNO", "#loads0_1824 Do you want to overwrite the existing save?", "MB_saveoverwrite");
    return true;
  }
  if (base::str::equals(name, "MB_saveoverwrite")) {
    m_pMessageBox = nullptr;
    // An overwrite writes a new, higher slot number and removes the chosen row's files only after
    // that write succeeds, so the overwritten save moves to the top.
    if (AnsweredOk(event)) SaveTo(MakeSlotName(), SelectedRow());
    return true;
  }
  if (base::str::equals(name, "MB_delete")) {
    m_pMessageBox = nullptr;
    if (AnsweredOk(event) && SelectedRow()) {
      const base::st_SavegameResult deleted = DeleteSavegameFiles(SelectedRow()->m_FileName.c_str());
      // The list is rebuilt before the failure box, so it shows whatever is left on disk.
      Rebuild();
      if (!deleted) TellFailure("#loads0_9004 The savegame could not be deleted.", deleted, false);
    }
    return true;
  }
  if (base::str::equals(name, "MB_savefailed")) {
    m_pMessageBox = nullptr;
    return true;
  }
  return false;
}

bool cl_LoadSavePanel::ProcessInput(base::ICMD& cmd) {
  // A disabled panel lets the command go on to other windows.
  if (HasFlag(base::WF_DISABLED)) return false;
  // The view maps the command to the panel's own coordinates when it is drawn scaled.
  return m_View.Input(cmd, [this](base::ICMD& laidOut) { return ProcessPanelInput(laidOut); });
}

bool cl_LoadSavePanel::ProcessPanelInput(base::ICMD& cmd) {
  // The same test as rows outnumbering kVisibleRows in RefreshList.
  const bool scrollable = m_RowCount >= kVisibleRows + 1;
  if (cmd.type == kMouseWheel) {
    if (scrollable && m_pScrollArea && m_pScrollArea->HitTest(cmd))
      ScrollBy(static_cast<int16_t>(cmd.extra[2]) > 0 ? -kRowPitch : kRowPitch);
    // Wheel commands are taken even when nothing scrolls.
    return true;
  }
  if (cmd.type != base::ICMD::KEY_PRESSED) {
    ProcessInputChildren(cmd);
    m_FirstVisible = m_Selected;
    return true;
  }
  switch (cmd.key) {
    case base::key::Escape: Close(); break;
    case base::key::Up:
      if (m_Selected > 0) {
        --m_Selected;
        // Keeps the selection inside the six-row window: moving up from row 4 with first visible 4
        // makes row 3 the first.
        if (m_Selected < m_FirstVisible) m_FirstVisible = m_Selected;
        ScrollToFirstVisible();
        PlayClickSound();
      }
      break;
    case base::key::Down:
      if (m_Selected < m_RowCount - 1) {
        ++m_Selected;
        // Moving down from row 5 to 6 with first visible 0 makes row 1 the first, so rows 1 to 6
        // show.
        if (m_Selected > m_FirstVisible + kVisibleRows - 1) m_FirstVisible = m_Selected - (kVisibleRows - 1);
        ScrollToFirstVisible();
        PlayClickSound();
      }
      break;
    case base::key::Enter:
      // m_bSelectedIsSavegame is set by RenderPanel each frame, so Enter loads only a row drawn as
      // a real savegame.
      if (m_Mode == MODE_LOAD && m_bSelectedIsSavegame) {
        if (!m_pSession)
          LoadGame();
        else
          Ask("MB_YESNO", "#loads0_1308 Do you really want to load? All progress will be lost!", "MB_load");
      } else if (m_Mode == MODE_SAVE) {
        const cl_SavegameField* row = SelectedRow();
        Ask("MB_EDIT", "#loads0_1348 Enter your Savegame Name?", "MB_entersavename",
            row ? row->m_DisplayName.c_str() : u"");
      }
      break;
    case base::key::Delete:
      // Outside MODE_LOAD row 0 is the new entry, which cannot be deleted; this matches the Delete
      // button's rule in RenderPanel.
      if (m_RowCount > 0 && (m_Mode == MODE_LOAD || m_Selected >= 1))
        Ask("MB_YESNO", "#loads0_1372 Delete the Savegame?", "MB_delete");
      break;
    case base::key::PageUp:
    case base::key::PageDown:
      if (scrollable) ScrollBy(cmd.key == base::key::PageUp ? -kRowPitch : kRowPitch);
      break;
    default:
      break;
  }
  // Every key counts as handled, so keys do not reach windows behind the panel.
  return true;
}

// ---- drawing

void cl_LoadSavePanel::Render(float px, float py) {
  // Nothing is drawn without the parchment image.
  if (HasFlag(base::WF_HIDDEN) || !gfx::ImageExists("loadsave_perga")) return;
  m_View.Render(px, py, {0.0f, 0.0f, kWidth, kHeight}, kSkinCornerSize,
                [this](float x, float y) { RenderPanel(x, y); });
}

void cl_LoadSavePanel::RenderPanel(float px, float py) {
  gfx::cl_Image* parchment = gfx::ImageExists("loadsave_perga");
  // Computes m_AbsRect, which every position below is taken from.
  UpdateRect(px, py);
  const float left = m_AbsRect.left, top = m_AbsRect.top;
  DrawRoundFrame(m_AbsRect.left, m_AbsRect.top, m_AbsRect.right, m_AbsRect.bottom, 255);

  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);
  gfx::DrawImage(parchment, left + m_ListLeft, top + kListTop, 1.0f);
  gfx::DrawRect(static_cast<int>(left + m_ListLeft), static_cast<int>(top + kListTop),
                static_cast<int>(left + m_ListLeft + m_ParchmentW), static_cast<int>(top + kListTop + m_ParchmentH),
                kFrameColour);

  // Recomputed every frame from the current selection; it gates both the Load button and the Enter
  // key.
  m_bSelectedIsSavegame = false;
  if (cl_SavegameField* row = SelectedRow()) {
    row->RenderDetails();
    if (!row->m_bNewEntry) m_bSelectedIsSavegame = true;
  }
  if (base::cl_Window* load = FindChild("Load")) load->SetFlag(base::WF_DISABLED, !m_bSelectedIsSavegame);
  if (base::cl_Window* del = FindChild("Delete"))
    del->SetFlag(base::WF_DISABLED, m_RowCount == 0 || (m_Mode != MODE_LOAD && m_Selected < 1));

  RenderChildren(px, py);

  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);
  // The decoration is drawn after the children so it lies over the list's top edge, centred,
  // reaching 8 pixels down into it.
  if (gfx::cl_Image* deco = gfx::ImageExists("deco_list")) {
    gfx::DrawImage(deco, left + m_ListLeft + (m_ParchmentW - static_cast<float>(deco->GetWidth())) * 0.5f,
                   top + kListTop - static_cast<float>(deco->GetHeight()) + 8, 1.0f);
  }

  if (m_RowCount == 0) return;
  // y is the score row of the preview; each zone spans from 13 pixels above it to 24 below.
  const float x = left + m_Margin, y = top + 364;
  const base::tVector2<float> mouse = cl_ScaledView::Mouse();
  const float mx = mouse.x, my = mouse.y;
  for (const st_ScoreTip& tip : kScoreTips) {
    // Over the first zone, with m_Margin 50, the mouse must be within x 237 to 270; the caption is
    // centred at 253.5.
    if (mx >= x + tip.x0 && mx < x + tip.x1 && my >= y - 13 && my < y + 24) {
      DrawTextCentered((x + tip.x0 + x + tip.x1) * 0.5f, y - 13, Localised(tip.key).c_str(), 0xFFFFFFFFu, 0xFF191919u,
                       true);
      // Only the first zone under the mouse shows its caption.
      break;
    }
  }
}
