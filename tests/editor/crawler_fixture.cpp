#include "crawler_fixture.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string_view>

#include "../support/DemoResources.h"
#include "../support/FolderSnapshot.h"
#include "base/app/KeyCode.h"
#include "base/app/SystemRoot.h"
#include "base/system.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorMenu.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/levels/DanceEditor.h"
#include "quillane/editor/levels/TrainTravelEditor.h"
#include "quillane/frame/GameFrame.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {

namespace fs = std::filesystem;
using quillane::cl_DanceMinigameEditor;
using quillane::cl_TrainTravelEditor;

namespace {

// The number of stations the train editor's info line counts.
int CountedStations(cl_TrainTravelEditor& train) {
  const std::string info = train.GetEditorInfo().c_str();
  constexpr std::string_view kCount = "Stations: ";
  const size_t at = info.find(kCount);
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + kCount.size());
}

void CollectLists(base::cl_Window* root, std::vector<base::cl_Window*>& out) {
  for (base::cl_Window* child : root->m_Children) {
    if (!RowsOf(*child).empty()) out.push_back(child);
    CollectLists(child, out);
  }
}

// The texts of every window below root, each followed by a line feed.
void CollectTexts(const base::cl_Window* root, std::string& out) {
  for (const base::cl_Window* child : root->m_Children) {
    if (!child->m_Text.empty()) out += std::string(child->m_Text.c_str()) + "\n";
    CollectTexts(child, out);
  }
}

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& file) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return std::regex_match(file, std::regex(p, std::regex::icase)); });
}

std::string RegexQuoted(const std::string& text) {
  std::string quoted;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  return quoted;
}

}  // namespace

st_Step MenuEntryStep(const std::string& entry) {
  st_Step step;
  if (entry == "ExportAllScenes") step.own = {"data/Scenes/[^/]+\\.dat", "data/Scenes/([^/]+)/\\1_protocol\\.txt"};
  if (entry == "ExportAllCharacters") step.own = {"data/Characters/.*"};
  if (entry == "TrainTravel" || entry == "Book" || entry == "Wiretap" || entry == "Decoder" || entry == "Sabotage")
    step.own = {"data/gui/minigames/[^/]+\\.dat"};  // a game's data, compiled when missing
  return step;
}

void EditorCrawl::SetUp() {
  EditorTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  if (!fs::exists(fs::path(QUILLANE_DATA_DIR) / kLevels / "demo.xml"))
    GTEST_SKIP() << "no generated train-travel level (run demogen)";
  // The demo's own levels, dances, stage and scenes, and a level and a dance of the modder's.
  for (const char* part : {"gui/minigames", "Scenes/Stage", "Scenes/ParisTheater", "Scenes/Quay"}) CopyFromData(part);
  fs::create_directories(m_data / kDances);
  fs::copy_file(m_data / kLevels / "demo.xml", m_data / kLevels / "mine.xml", fs::copy_options::overwrite_existing);
  std::ofstream(m_data / kDances / "mine.xml") << "<Dance speed=\"1\" needed=\"1\" animation=\"quillane_dance_01\" "
                                                  "variation=\"quillane_dance_01_var01\"><Move dir=\"0\" time=\"1\"/></Dance>";
  ASSERT_GT(testsupport::LoadDemoResources(QUILLANE_DATA_DIR, m_data, {kLevels}, {"train_travel"},
                                           "train_resources.xml"),
            0);
  Step();
}

base::cl_GUI& EditorCrawl::Gui() const { return *m_frame->GetSystemGUI(); }

base::cl_Window* EditorCrawl::Dialog() const {
  const base::tWindowList& modal = Gui().GetModalWindows();
  if (!modal.empty()) return modal.front();
  return Window("DanceEditor");
}

std::set<base::cl_Window*> EditorCrawl::Shown() const { return {Gui().m_Children.begin(), Gui().m_Children.end()}; }

// ---- one step

std::map<std::string, std::string> EditorCrawl::Files() {
  std::map<std::string, std::string> files;
  for (const auto& [path, stamp] : testsupport::FolderStamps(m_dir)) {
    auto& known = m_digests[path];
    if (known.first != stamp) known = {stamp, Digest(Slurp(m_dir / path))};
    files[path] = known.second;
  }
  return files;
}

void EditorCrawl::Name(const st_NameRule& rule, const std::string& text) {
  std::string stem = text;
  const std::string& extension = rule.extension;
  if (stem.size() >= extension.size() &&
      strcasecmp(stem.c_str() + stem.size() - extension.size(), extension.c_str()) == 0)
    stem.resize(stem.size() - extension.size());
  if (stem.empty() || stem.find_first_of("/\\") != std::string::npos || stem.find_first_not_of('.') == std::string::npos)
    return;
  const std::string folder = "data/" + rule.folder;
  if (rule.family) {
    m_families.push_back(RegexQuoted(folder + stem) + "_[0-9]+" + RegexQuoted(extension));
    return;
  }
  // The game's file layer finds a name in any letter case.
  const std::string wanted = stem + extension;
  for (const auto& [file, digest] : m_before)
    if (file.size() == folder.size() + wanted.size() && file.starts_with(folder) &&
        strcasecmp(file.c_str() + folder.size(), wanted.c_str()) == 0) {
      m_named.push_back(file);
      return;
    }
  m_named.push_back(folder + wanted);
}

std::string EditorCrawl::OwnFile() {
  if (auto* train = dynamic_cast<cl_TrainTravelEditor*>(Window("TrainTravelGame")); train && !train->GetGraphFile().empty())
    return std::string("data/") + kLevels + train->GetGraphFile().c_str();
  if (auto* dance = dynamic_cast<cl_DanceMinigameEditor*>(Window("DanceGame")); dance && !dance->GetDanceName().empty())
    return std::string("data/") + kDances + dance->GetDanceName().c_str() + ".xml";
  return "";
}

bool EditorCrawl::Answer(bool ok, const st_Step& step) {
  base::cl_Window* dialog = Dialog();
  if (!dialog) return false;
  ++m_answered;
  const auto escape = [this] {
    Key(base::key::Escape);
    Step();
    return true;
  };
  // What the dialog says: its title, captions and question.
  std::string words;
  CollectTexts(dialog, words);
  if (Below(dialog, "button0") && Below(dialog, "button1")) {
    m_asked = true;
    // The file the question names is on disk under that very name.
    static const std::regex kExists(R"(([^ \n]+) already exists)");
    std::smatch named;
    if (step.names && std::regex_search(words, named, kExists)) {
      const std::string file = "data/" + step.names->folder + fs::path(named[1].str()).filename().string();
      EXPECT_TRUE(m_before.count(file)) << "the question \"" << words << "\" names a file that is not on disk so";
    }
  }
  // A dialog that names a file by its path from the data folder asks about that file: Ok (or Yes)
  // may change it, Escape may not.
  for (const auto& [file, digest] : m_before)
    if (file.starts_with("data/") && words.find(file.substr(5)) != std::string::npos) {
      m_asked = true;
      m_named.push_back(file);
    }
  base::cl_Window* field = nullptr;
  for (const char* label : {"Label", "label", "dance_name"})
    if (!field) field = Below(dialog, label);
  // A name the dialog refused leaves it open, saying why: the modder reads it and leaves it then.
  if (field && dialog == m_typedInto) {
    if (const base::cl_Window* why = Below(dialog, "Why")) m_refusal = why->m_Text.c_str();
    return escape();
  }
  const bool typing = step.typed && field && !m_typedInto;
  if (!ok && !typing) return escape();
  if (typing) {
    Type(field, *step.typed);
  } else {
    // A list's row first: the first one that is not the file the editor has open.
    std::vector<base::cl_Window*> lists;
    CollectLists(dialog, lists);
    for (base::cl_Window* list : lists) {
      const std::vector<std::string> rows = RowsOf(*list);
      auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) { return r != step.avoid; });
      if (row == rows.end()) row = rows.begin();
      if (base::cl_Window* w = Below(list, row->c_str())) PressMiddle(w);
      Step(0.0f);
    }
  }
  if (field) {
    m_typedInto = dialog;
    const char* text = field->m_Value.get_string();
    if (step.names) Name(*step.names, text ? text : "");
  }
  // Twice in one frame, as a hurried hand double-clicks or presses Return twice: the second press
  // lands on what the first left there (the dialog still open, the next one, or what lay under it).
  for (const char* label : {"Ok", "ok", "button0", "Start", "SaveNodeSettings"})
    if (base::cl_Window* button = Below(dialog, label)) {
      const size_t logged = Log().size();
      PressMiddle(button);
      Mouse(base::ICMD::LEFT_DOWN, m_mouseX, m_mouseY);
      Mouse(base::ICMD::LEFT_UP, m_mouseX, m_mouseY);
      Step();
      ExpectRefusalStillSaid(logged);
      return true;
    }
  Key(base::key::Enter);
  Key(base::key::Enter);
  Step();
  return true;
}

void EditorCrawl::ExpectRefusalStillSaid(size_t logged) {
  const std::string since = Log().substr(std::min(logged, Log().size()));
  const size_t error = since.rfind("ERROR: ");
  if (error == std::string::npos) return;
  const std::string line = since.substr(error, since.find('\n', error) - error);
  // The file the refusal names (its first word, up to a colon), where it names one by its path.
  std::string file = line.substr(7, line.find_first_of(": ", 7) - 7);
  if (file.starts_with("file '")) file = file.substr(6);
  if (file.find('/') == std::string::npos) return;
  const std::string& status = quillane::GetEditorStatus().text;
  EXPECT_TRUE(status.find(file) != std::string::npos || DrawnWords().find(file) != std::string::npos)
      << "the second press hid the refusal \"" << line << "\"; the window says \"" << status << "\"";
}

void EditorCrawl::Walk(const std::string& name, bool ok, const std::function<void()>& act, const st_Step& step) {
  SCOPED_TRACE(name + (ok ? " / Ok" : " / Escape"));
  ++m_steps;
  m_before = Files();
  m_named.clear();
  m_families.clear();
  m_typedInto = nullptr;
  m_refusal.clear();
  m_asked = false;
  m_answered = 0;
  const std::string own = OwnFile();
  const bool unsavedBefore = Unsaved();
  const int stationsBefore = m_train ? CountedStations(*m_train) : 0;
  const bool overLevelEditor = Window("TrainTravelGame") || Window("DanceGame");
  const std::set<base::cl_Window*> shownBefore = Shown();
  const quillane::cl_Scene* sceneBefore = quillane::cl_Editor::GetEditedScene();
  act();
  Step();
  for (int i = 0; i < 8 && Answer(ok, step); ++i) {
  }
  // A dialog that an answer does not close is left with Escape.
  for (int i = 0; i < 4 && Dialog(); ++i) {
    Key(base::key::Escape);
    Step();
  }
  ASSERT_EQ(Dialog(), nullptr) << "a dialog that Escape does not close";
  if (step.typed) {
    EXPECT_NE(m_typedInto, nullptr) << "no name field took \"" << *step.typed << "\"";
  }
  m_ended = m_system->GetQuit();
  m_system->SetQuit(false);  // the next step goes on in the same program

  const auto after = Files();
  m_changed.clear();
  for (const auto& [file, digest] : after) {
    const auto old = m_before.find(file);
    if (old != m_before.end() && old->second == digest) continue;
    m_changed.push_back(file);
    if (file == own || MatchesAny(step.own, file)) continue;
    const bool named = std::find(m_named.begin(), m_named.end(), file) != m_named.end();
    const bool family = MatchesAny(m_families, file);
    if (old == m_before.end()) {
      if (!named && !family) ADD_FAILURE() << "made " << file << ", which this step does not name";
    } else if (!named) {
      ADD_FAILURE() << "changed " << file << ", which this step does not name";
    } else if (!m_asked || !ok) {
      ADD_FAILURE() << "replaced " << file << " without a question answered Yes";
    }
  }
  for (const auto& [file, digest] : m_before) {
    if (after.count(file)) continue;
    m_changed.push_back(file);
    if (file != own && !MatchesAny(step.own, file)) ADD_FAILURE() << "removed " << file;
  }
  const bool written = !m_changed.empty();

  // Unsaved work goes only with a question or into a file; a step may take one station away
  // ("Remove"), not the board.
  const bool kept = Unsaved() || (m_train && CountedStations(*m_train) > 0 && CountedStations(*m_train) >= stationsBefore - 1);
  EXPECT_TRUE(kept || !unsavedBefore || m_asked || written) << "unsaved work dropped without a question";
  EXPECT_TRUE(!m_ended || !unsavedBefore || (m_asked && ok)) << "the program ended over unsaved work without a question";
  // A level editor takes the whole window and its keys: nothing opens over it, and the scene
  // underneath stays as it was.
  if (overLevelEditor) {
    // The editor menu is the way out of a level editor: it may open over it.
    for (const base::cl_Window* w : Gui().m_Children)
      if (!shownBefore.count(const_cast<base::cl_Window*>(w)) && !dynamic_cast<const quillane::cl_EditorMenu*>(w))
        ADD_FAILURE() << "opened \"" << w->m_Label.c_str() << "\" over the running level editor";
    EXPECT_EQ(quillane::cl_Editor::GetEditedScene(), sceneBefore) << "the scene under the level editor changed";
  }
}

bool EditorCrawl::RestoreFromData(const std::string& part) {
  const std::string prefix = "data/" + part + "/";
  bool restored = false;
  for (const std::string& file : m_changed) {
    if (!file.starts_with(prefix)) continue;
    const fs::path shipped = fs::path(QUILLANE_DATA_DIR) / file.substr(5);
    if (fs::exists(shipped))
      fs::copy_file(shipped, m_dir / file, fs::copy_options::overwrite_existing);
    else
      fs::remove(m_dir / file);
    restored = true;
  }
  m_changed.clear();
  return restored;
}

bool EditorCrawl::Unsaved() {
  m_train = dynamic_cast<cl_TrainTravelEditor*>(Window("TrainTravelGame"));
  m_dance = dynamic_cast<cl_DanceMinigameEditor*>(Window("DanceGame"));
  return (m_train && m_train->HasUnsavedChanges() && CountedStations(*m_train) > 0) ||
         (m_dance && m_dance->HasUnsavedTaps());
}

// ---- the hands

void EditorCrawl::CloseAllBut(const std::set<base::cl_Window*>& keep) {
  for (int i = 0; i < 8 && Dialog(); ++i) {
    Dialog()->Close();
    Step(0.0f);
  }
  for (base::cl_Window* w : std::vector<base::cl_Window*>(Gui().m_Children.begin(), Gui().m_Children.end()))
    if (!keep.count(w)) w->Close();
  Step();
  m_train = nullptr;
  m_dance = nullptr;
}

std::vector<std::string> EditorCrawl::Entries(const char* menu, int x, int y) {
  RightClick(x, y);
  std::vector<std::string> labels;
  if (base::cl_Window* popup = Window(menu))
    for (const base::cl_Window* entry : popup->m_Children) labels.emplace_back(entry->m_Label.c_str());
  Key(base::key::Escape);
  Step();
  return labels;
}

void EditorCrawl::RightClick(int x, int y) {
  Mouse(base::ICMD::MOUSE_MOVE, x, y);
  Mouse(base::ICMD::RIGHT_DOWN, x, y);
  Mouse(base::ICMD::RIGHT_UP, x, y);
  Step();
}

void EditorCrawl::PopupEntry(int x, int y, const std::string& entry) {
  RightClick(x, y);
  ASSERT_TRUE(Click(entry.c_str())) << entry;
}

void EditorCrawl::Type(base::cl_Window* field, const std::string& text) {
  // The caret placed in the field, its text selected whole: what is typed replaces it.
  ASSERT_TRUE(PressMiddle(field));
  Key('A', kCtrl);
  if (text.empty()) Key(base::key::Backspace);
  for (const char c : text) {
    base::ICMD press;
    press.type = base::ICMD::KEY_PRESSED;
    press.typed = true;
    press.text = static_cast<unsigned char>(c);
    press.mouseX = static_cast<uint16_t>(m_mouseX);
    press.mouseY = static_cast<uint16_t>(m_mouseY);
    Input(press);
  }
  const char* shown = field->m_Value.get_string();
  EXPECT_EQ(std::string(shown ? shown : ""), text) << "typed into " << field->m_Label.c_str();
}

void EditorCrawl::Choose(const std::string& file) {
  base::cl_Window* browser = Dialog();
  base::cl_Window* list = browser ? Below(browser, "FileNames") : nullptr;
  ASSERT_NE(list, nullptr) << "no file browser";
  ASSERT_TRUE(PressMiddle(Below(list, file.c_str()))) << file << " is not listed";
  Step(0.0f);
  ASSERT_TRUE(PressMiddle(Below(browser, "Ok")));
  Step(0.0f);
}

void EditorCrawl::AnswerYesIfAsked() {
  if (!Window("DialogBox")) return;
  Step(0.0f);
  ASSERT_TRUE(Click("button0"));
  Step(0.0f);
}

void EditorCrawl::CloseWindow() {
  if (!base::sys::CustomQuit()) m_system->SetQuit(true);
}

template <class T>
T* EditorCrawl::Opened(const char* entry, const char* label) {
  if (!Window(label)) {
    EXPECT_TRUE(Menu(entry)) << entry;
    Step();
  }
  T* editor = dynamic_cast<T*>(Window(label));
  EXPECT_NE(editor, nullptr) << Log();
  return editor;
}

void EditorCrawl::OpenBoard(const char* level) {
  m_train = Opened<cl_TrainTravelEditor>("TrainTravel", "TrainTravelGame");
  ASSERT_NE(m_train, nullptr);
  if (m_train->IsPlaying()) {
    ASSERT_NO_FATAL_FAILURE(PopupEntry(900, 300, "Stop"));
    Step();
  }
  ASSERT_NO_FATAL_FAILURE(PopupEntry(900, 300, "Load"));
  Step();
  ASSERT_NO_FATAL_FAILURE(AnswerYesIfAsked());  // the last step's stations, dropped
  ASSERT_NO_FATAL_FAILURE(Choose(level));
  ASSERT_STREQ(m_train->GetGraphFile().c_str(), level) << Log();
  for (const int x : {kStationX, kStationX + 150}) PopupEntry(x, kStationY, "AddNode");
  Step();
  ASSERT_TRUE(m_train->HasUnsavedChanges());
}

void EditorCrawl::WithUnsavedWork(const std::string& editor) {
  if (Unsaved() && Window(editor == "Dance" ? "DanceGame" : "TrainTravelGame")) return;
  if (editor == "Dance") {
    ASSERT_NO_FATAL_FAILURE(OpenRecording());
  } else {
    ASSERT_NO_FATAL_FAILURE(OpenBoard("demo.xml"));
  }
}

void EditorCrawl::OpenRecording(const char* list) {
  m_dance = Opened<cl_DanceMinigameEditor>("Dance", "DanceGame");
  ASSERT_NE(m_dance, nullptr);
  if (Window("DanceEditor")) {  // the save panel left open by the last step
    ASSERT_TRUE(Click("cancel"));
    Step(0.0f);
  }
  if (list) {
    Key('L');
    Step(0.0f);
    ASSERT_NO_FATAL_FAILURE(AnswerYesIfAsked());  // the last step's recording, dropped
    ASSERT_NO_FATAL_FAILURE(Choose(list));
    ASSERT_STREQ(m_dance->GetDanceName().c_str(), fs::path(list).stem().c_str()) << Log();
  }
  Key(base::key::Enter);
  Step(0.0f);
  ASSERT_NO_FATAL_FAILURE(AnswerYesIfAsked());  // the last step's recording, dropped
  // A note needs 3.62 s to reach its goal: a tap before is not recorded.
  Step(5.0f);
  Key('Q');
  Step(0.0f);
  ASSERT_TRUE(m_dance->HasUnsavedTaps());
}

}  // namespace editortest
