// The options panel driven through the GUI: opening from both menus, rows and columns, live
// effects, "Ok", "Cancel" and "Default", the restart question and the quality preset.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../editor/write_faults.h"
#include "OptionsFixture.h"
#include "base/app/KeyCode.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/system.h"
#include "quillane/gui/Messagebox.h"
#include "quillane/menu/RootMenu.h"
#include "support/EngineLogCapture.h"

namespace optionstest {
namespace {

using menutest::Cmd;

// Reads the whole file. A file that cannot be opened yields an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The local x of each row in tab order. Equal values mean the rows share a column.
std::vector<float> RowXs(const OptionsTab& tab) {
  std::vector<float> xs;
  for (const base::cl_Window* row : tab.rows) xs.push_back(row->m_Rect.x);
  return xs;
}

// ---- opening

TEST_F(OptionsTest, IngameMenuOpensThePanelInGameModeWithTabsColumnsAndIngameRowsDisabled) {
  cl_StandInSession session;
  m_panel = cl_OptionsPanel::Create(m_gui, &session);
  m_gui->AddChild(m_panel);
  auto* menu = new cl_IngameMenuPanel(&session);
  m_gui->AddChild(menu);
  menu->Show(true);
  menu->SetFlag(base::WF_DISABLED, false);
  base::Variant press;
  press.set_element("ButtonPressed");
  press.attribute("ctrl_label")->set_string("options");
  // The in-game menu gets the same event its "options" button sends.
  menu->ProcessEvent(press);

  EXPECT_EQ(m_panel->GetMode(), "game");
  EXPECT_FALSE(m_panel->HasFlag(base::WF_HIDDEN));
  EXPECT_TRUE(menu->HasFlag(base::WF_HIDDEN));
  const auto& tabs = m_panel->GetTabs();
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].x, 153);  // (937 - 3 x 210) / 2
  // 573 = 153 + 2 x 210: the tabs are 210 wide and placed edge to edge.
  EXPECT_EQ(tabs[2].x, 573);
  EXPECT_TRUE(tabs[0].selected);
  // Seven options: five in the first column, two in the second; the comment makes no row.
  EXPECT_EQ(RowXs(tabs[2]), (std::vector<float>{44, 44, 44, 44, 44, 494, 494}));
  EXPECT_EQ(tabs[2].rows[5]->m_Rect.y, 75);
  // The advanced rows always begin a new column.
  EXPECT_EQ(RowXs(tabs[1]), (std::vector<float>{44, 44, 44, 44, 44, 494, 494, 494, 494, 494}));
  // Difficulty carries No_Ingame="1", so it is disabled in game mode. TextSpeed has no such flag
  // and stays enabled.
  EXPECT_TRUE(Row("Game/Difficulty")->HasFlag(base::WF_DISABLED));
  EXPECT_FALSE(Row("Game/TextSpeed")->HasFlag(base::WF_DISABLED));
  ASSERT_NE(m_panel->FindChild("Ok"), nullptr);
  EXPECT_EQ(m_panel->FindChild("Ok")->m_Rect.x, 740);  // 739, and a menu button sits one to the right
  EXPECT_EQ(m_panel->FindChild("Default")->m_Rect.x, 392);

  // A disabled row ignores clicks; Esc closes and the game goes on.
  m_panel->SelectTab(2);
  base::cl_Window* difficulty = Row("Game/Difficulty");
  RenderFrame();
  EndFrame();
  Click(difficulty->m_AbsRect.right - 5, difficulty->m_AbsRect.top + 10);
  EXPECT_EQ(OptionValueText(difficulty->m_Value), "0.5");
  // Escape closes the panel like Cancel. The session is unpaused and the tabs are dropped.
  Send(Cmd(base::ICMD::KEY_PRESSED, 0, 0, base::key::Escape));
  EXPECT_TRUE(m_panel->HasFlag(base::WF_HIDDEN));
  EXPECT_FALSE(session.m_paused);
  EXPECT_TRUE(m_panel->GetTabs().empty());
}

TEST_F(OptionsTest, RootModeEnablesIngameRowsAndClosingShowsTheMainMenuAgain) {
  OpenPanel();
  EXPECT_EQ(m_panel->GetMode(), "root");
  EXPECT_FALSE(Row("Game/Difficulty")->HasFlag(base::WF_DISABLED));
  // Opening again rebuilds the rows but keeps one set of buttons.
  OpenPanel();
  // A second open is expected to leave the panel with three children, not a second set added on
  // top.
  EXPECT_EQ(m_panel->m_Children.size(), 3u);
  PressButton("Cancel");
  EXPECT_FALSE(m_mainMenu->HasFlag(base::WF_HIDDEN));
  EXPECT_FALSE(m_mainMenu->HasFlag(base::WF_DISABLED));
}

TEST_F(OptionsTest, AdvancedRowsTakePartOnlyWhileTheToggleIsOnAndQualityOnlyWhileOff) {
  OpenPanel();
  m_panel->SelectTab(1);
  RenderFrame();
  EndFrame();
  base::cl_Window* scene = Row("Gfx/SceneLOD");
  base::cl_Window* quality = Row("Gfx/GfxQuality");
  EXPECT_FALSE(quality->HasFlag(base::WF_HIDDEN));
  // Hidden behind the toggle: a click where the row would be changes nothing.
  Click(scene->m_AbsRect.left + 395, scene->m_AbsRect.top + 10);
  EXPECT_EQ(OptionValueText(scene->m_Value), "1");
  Click(scene->m_AbsRect.left + 15, scene->m_AbsRect.top + 10);
  EXPECT_EQ(OptionValueText(scene->m_Value), "1");

  base::cl_Window* toggle = Row("Gfx/ToggleAdvancedGraphics");
  // A click 5 px inside the checkbox turns the toggle on.
  Click(toggle->m_AbsRect.left + 5, toggle->m_AbsRect.top + 5);
  EXPECT_EQ(toggle->m_Value.get_int(), 1);
  RenderFrame();
  EndFrame();
  EXPECT_TRUE(quality->HasFlag(base::WF_HIDDEN));
  Click(scene->m_AbsRect.left + 15, scene->m_AbsRect.top + 10);
  // SceneLOD has Steps="3", so it takes 0, 0.5 or 1. The click near its left end is expected to
  // move it one step, from 1 to 0.5.
  EXPECT_EQ(OptionValueText(scene->m_Value), "0.5");
}

TEST_F(OptionsTest, RootMenuOptionsOpenTheRootMenusPanelAndExitRestoresTheMusic) {
  base::smart_ptr<cl_RootMenu> root(cl_RootMenu::Create(m_gui));
  // The root menu makes its own options panel, which is found here by label and starts hidden.
  m_panel = dynamic_cast<cl_OptionsPanel*>(m_gui->FindByLabel("OptionsPanel"));
  ASSERT_NE(m_panel, nullptr);
  EXPECT_TRUE(m_panel->HasFlag(base::WF_HIDDEN));
  base::Variant press;
  press.set_element("ButtonPressed");
  press.attribute("ctrl_label")->set_string("options");
  root->ProcessEvent(press);
  EXPECT_EQ(m_panel->GetMode(), "root");
  ASSERT_FALSE(m_panel->HasFlag(base::WF_HIDDEN));
  base::cl_Window* main = m_gui->FindByLabel("MainMenuPanel");
  EXPECT_TRUE(main->HasFlag(base::WF_HIDDEN));

  RenderFrame();
  EndFrame();
  base::cl_Window* music = Row("Sfx/MusicVolume");
  // A click near the music slider's right end is expected to fade the music to 1 over 0.5 s.
  Click(music->m_AbsRect.right - 5, music->m_AbsRect.top + 10);
  EXPECT_EQ(m_effects.LastFor("FadeChannelVolume MUSIC"), "FadeChannelVolume MUSIC 1 0.5");
  // Cancel fades back to the level saved before, 0.5.
  ClickWindow(m_panel->FindChild("Cancel"));
  EXPECT_EQ(m_effects.LastFor("FadeChannelVolume MUSIC"), "FadeChannelVolume MUSIC 0.5 0.5");
  EXPECT_TRUE(m_panel->HasFlag(base::WF_HIDDEN));
  EXPECT_FALSE(main->HasFlag(base::WF_HIDDEN));
}

TEST_F(OptionsTest, TheDemoOptionsBuildThreeTabsWithASecondGameColumn) {
  // Uses the shipped config pair instead of the fixture's own, so the counts below describe the
  // shipped options.
  std::filesystem::copy_file(std::filesystem::path(QUILLANE_DATA_DIR) / "default_config.xml",
                             m_dir / "default_config.xml", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(std::filesystem::path(QUILLANE_DATA_DIR) / "config.xml", m_dir / "config.xml",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(m_system->LoadConfig("config.xml"));
  OpenPanel();
  const auto& tabs = m_panel->GetTabs();
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].rows.size(), 5u);
  EXPECT_EQ(tabs[1].rows.size(), 10u);
  EXPECT_EQ(RowXs(tabs[2]), (std::vector<float>{44, 44, 44, 44, 44, 494}));
  EXPECT_NE(m_panel->FindChild("Default"), nullptr);
  PressButton("Default");
  // Answers the confirmation box that "Default" raises. The panel is expected to rebuild its three
  // tabs.
  Answer(13);
  EXPECT_EQ(m_panel->GetTabs().size(), 3u);
  PressButton("Ok");
  EXPECT_TRUE(m_panel->HasFlag(base::WF_HIDDEN));
}

// ---- live effects, Ok, Cancel

TEST_F(OptionsTest, MusicSliderFadesAtOnceAndCancelFadesTheOldLevelBack) {
  OpenPanel();
  base::cl_Window* music = Row("Sfx/MusicVolume");
  m_effects.m_calls.clear();
  // Continuous: a track click puts the handle under the mouse.
  Click(music->m_AbsRect.left + 30, music->m_AbsRect.top + 10);
  const float v = music->m_Value.get_float();
  EXPECT_LT(v, 0.5f);
  char expected[64];
  // Formats with "%g", like the recorder, so the slider's exact float compares as the same text.
  std::snprintf(expected, sizeof expected, "FadeChannelVolume MUSIC %g 0.5", static_cast<double>(v));
  EXPECT_EQ(m_effects.LastFor("FadeChannelVolume MUSIC"), expected);
  // m_calls was cleared just before the click, so these lines show that moving one slider also
  // re-sends the ambient level (0.6) and the master level (0.8).
  EXPECT_EQ(m_effects.LastFor("FadeChannelVolume AMBIENT2"), "FadeChannelVolume AMBIENT2 0.6 0.5");
  EXPECT_EQ(m_effects.LastFor("FadeMasterVolume"), "FadeMasterVolume 0.8 0.5");

  PressButton("Cancel");
  EXPECT_EQ(m_effects.LastFor("FadeChannelVolume MUSIC"), "FadeChannelVolume MUSIC 0.5 0.5");
  EXPECT_EQ(Live("Sfx/MusicVolume/Value"), "0.5");
  // Cancel must not leave a "config.xml.tmp" behind in the data folder.
  EXPECT_FALSE(std::filesystem::exists(m_dir / "config.xml.tmp"));
}

TEST_F(OptionsTest, OkWritesAConfigThatReadsBackEqualWithTheChosenMode) {
  OpenPanel();
  m_panel->SelectTab(2);
  base::cl_Window* speed = Row("Game/TextSpeed");
  RenderFrame();
  EndFrame();
  Click(speed->m_AbsRect.right - 5, speed->m_AbsRect.top + 10);
  // TextSpeed has Steps="5" (0, 0.25, 0.5, 0.75, 1). The click is expected to move it one step,
  // from 0.5 to 0.75.
  EXPECT_EQ(Live("Game/TextSpeed/Value"), "0.75");

  m_panel->SelectTab(1);
  Row("Gfx/ScreenResolution")->m_Value.set_float(0.0f);  // 800 x 600
  // The value was set directly rather than by a click, so ApplyImmediate is needed to make it
  // live.
  m_panel->ApplyImmediate();
  // Enter is expected to act like "Ok".
  Send(Cmd(base::ICMD::KEY_PRESSED, 0, 0, base::key::Enter));
  EXPECT_TRUE(m_panel->HasFlag(base::WF_HIDDEN));
  // Slider value 0 is the first mode, 800 x 600 at 60 Hz, and saving writes it into Display.
  EXPECT_EQ(Display("Width"), "800");
  EXPECT_EQ(Display("Height"), "600");
  EXPECT_EQ(Display("RefreshRate"), "60");

  base::Variant saved;
  ASSERT_TRUE(base::sys::LoadConfig(saved, "config.xml"));
  base::Variant live = base::sys::GetConfig();
  // Both trees are turned to text first, so a number read from the file and one held live compare
  // as equal.
  saved.number_to_text();
  live.number_to_text();
  EXPECT_TRUE(base::variant_equal(saved, live)) << ReadFile(m_dir / "config.xml");
}

// What a modder wrote into config.xml while the game ran (a tweak, an option the player leaves
// alone, comments, the layout) is there after the player moved one slider and saved.
TEST_F(OptionsTest, SaveAfterAHandEditKeepsItAndEveryComment) {
  OpenPanel();
  std::string edited = ReadFile(m_dir / "config.xml");
  edited.insert(0, "<?xml version=\"1.0\"?>\n<!-- shipped: the settings -->\n");
  // A replace of length 0 is an insert: the comment and Tweakables go just before the Display
  // element.
  edited.replace(edited.find("<Display"), 0, "\n  <!-- mine -->\n  <Tweakables Debug_ScriptWarningLevel=\"2\"/>\n  ");
  const std::string gamma = "<Gamma Type=\"Slider\" Value=\"0.5\"";
  // The gamma on disk becomes 0.7 while the live gamma stays 0.5. Since expected keeps 0.7, only
  // the value the player changed may be written over.
  edited.replace(edited.find(gamma), gamma.size(), "<Gamma Type=\"Slider\" Value=\"0.7\"");
  edited += "\n<!-- after -->\n";
  std::ofstream(m_dir / "config.xml") << edited;

  const std::string chosen = SaveWithMusicMoved();

  std::string expected = edited;
  const std::string was = "<MusicVolume Type=\"Slider\" Value=\"0.5\"";
  expected.replace(expected.find(was), was.size(), "<MusicVolume Type=\"Slider\" Value=\"" + chosen + "\"");
  EXPECT_EQ(ReadFile(m_dir / "config.xml"), expected);
}

TEST_F(OptionsTest, RestartQuestionOnlyForAChangedRestartOptionAndTheSaveFollowsTheAnswer) {
  OpenPanel();
  // With nothing changed, "Ok" closes at once and raises no box.
  PressButton("Ok");
  EXPECT_TRUE(m_panel->HasFlag(base::WF_HIDDEN));
  EXPECT_TRUE(m_gui->GetModalWindows().empty());

  OpenPanel();
  m_panel->SelectTab(2);
  const std::string before = ReadFile(m_dir / "config.xml");
  base::cl_Window* windowed = Row("Game/Windowed");
  RenderFrame();
  EndFrame();
  // Windowed carries Needs_Restart="1". Clicking its box changes it from 0 to 1.
  Click(windowed->m_AbsRect.left + 5, windowed->m_AbsRect.top + 5);
  PressButton("Ok");
  ASSERT_EQ(m_gui->GetModalWindows().size(), 1u);
  EXPECT_FALSE(m_panel->HasFlag(base::WF_HIDDEN));
  // Until the restart question is answered, the file on disk stays exactly as it was.
  EXPECT_EQ(ReadFile(m_dir / "config.xml"), before);
  // After this answer the save goes ahead and Windowed is 1 in the file.
  Answer(13);
  EXPECT_TRUE(m_panel->HasFlag(base::WF_HIDDEN));
  base::Variant saved;
  ASSERT_TRUE(base::sys::LoadConfig(saved, "config.xml"));
  EXPECT_EQ(base::get_int(base::variant_get_attribute_by_path(saved, "Options/Game/Windowed/Value", false)), 1);
}

TEST_F(OptionsTest, DefaultThenCancelKeepsTheDefaults) {
  OpenPanel();
  m_panel->SelectTab(2);
  PressButton("Default");
  ASSERT_EQ(m_gui->GetModalWindows().size(), 1u);
  Answer(13);
  EXPECT_EQ(m_panel->GetSelectedTab(), 2);
  EXPECT_EQ(OptionValueText(Row("Sfx/MusicVolume")->m_Value), "1");
  // Not the selected tab, yet live: "Ok" would save what the rows show.
  EXPECT_EQ(Live("Sfx/MusicVolume/Value"), "1");
  PressButton("Cancel");
  // Cancel after an accepted "Default" keeps the defaults. The music stays at 1 and its fade stays
  // at 1.
  EXPECT_EQ(Live("Sfx/MusicVolume/Value"), "1");
  EXPECT_EQ(m_effects.LastFor("FadeChannelVolume MUSIC"), "FadeChannelVolume MUSIC 1 0.5");
}

TEST_F(OptionsTest, WithoutDefaultsThereIsNoDefaultButton) {
  // An empty defaults argument means no default_config.xml is written, and the panel shows no
  // "Default" button.
  WriteConfig(StandardOptions(), "");
  OpenPanel();
  EXPECT_EQ(m_panel->FindChild("Default"), nullptr);
  EXPECT_NE(m_panel->FindChild("Ok"), nullptr);
}

// Every way Save can be refused says so in the box that follows, naming the file and the cause
// in red: a hand edit that left the file malformed (its line and column), a folder in its place,
// a read-only folder and a full disk (write_faults.h). The values stay applied for this run.
TEST_F(OptionsTest, ARefusedSaveNamesTheFileAndItsCauseInRedAndTheValuesStayApplied) {
  const std::filesystem::path file = m_dir / "config.xml";
  const std::string good = ReadFile(file);
  std::string malformed = good;
  // The quotes around 1024 are dropped. The unquoted value begins at column 39: "<Config><Display
  // Fullscreen="0" " takes 32 characters and "Width=" six more.
  malformed.replace(malformed.find("Width=\"1024\""), 13, "Width=1024");
  struct st_Case {
    std::string name;
    editortest::en_WriteFault fault;  // FolderInPlace for the hand edit, which makes its own file
    bool handEdit;
    std::string cause;
  };
  std::vector<st_Case> cases = {{"a malformed hand edit", editortest::en_WriteFault::FolderInPlace, true,
                                 ": attribute value without opening quote at line 1, column 39"}};
  // The Deleted fault is left out here because deletion has its own test below.
  for (const editortest::st_WriteFaultCase& way : editortest::WriteFaults())
    if (way.fault != editortest::en_WriteFault::Deleted) cases.push_back({way.name, way.fault, false, ""});
  // Indices 1 to 3 are the write faults in the order WriteFaults gives them after Deleted is
  // removed: a folder in place, a read-only folder, a full disk.
  cases[1].cause = ": a folder stands in its place";
  cases[2].cause = std::strerror(EROFS);
  cases[3].cause = std::strerror(EFBIG);
  for (const st_Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh config, so a case's changes and faults do not carry over into
    // the next one.
    WriteConfig(StandardOptions(), DefaultOptions());
    OpenPanel();
    m_panel->SelectTab(1);
    Row("Gfx/ScreenResolution")->m_Value.set_float(1.0f);  // 1280 x 720
    m_panel->ApplyImmediate();
    std::unique_ptr<editortest::cl_BrokenWrite> broken;
    if (c.handEdit) {
      std::ofstream(file, std::ios::trunc) << malformed;
    } else {
      broken = std::make_unique<editortest::cl_BrokenWrite>(c.fault, file);
      // Some faults cannot be made on every system. That case is reported as skipped and the loop
      // goes on.
      if (!broken->Made()) {
        std::printf("[ SKIPPED  ] %s: %s\n", c.name.c_str(), broken->Why().c_str());
        continue;
      }
    }
    // The log is captured only around "Ok", so exactly one save error is expected.
    testsupport::LogCapture log;
    PressButton("Ok");
    EXPECT_EQ(log.count("ERROR: options: \"config.xml\" could not be saved"), 1) << log.text("\n");
    ASSERT_EQ(m_gui->GetModalWindows().size(), 1u);
    auto* box = static_cast<cl_Messagebox*>(m_gui->GetModalWindows().front());
    EXPECT_EQ(box->GetType(), "MB_OK");
    const std::string shown = base::str::convert_unicode_to_string(box->GetMessageText()).c_str();
    // The message, then the cause on a line of its own: the file, and why.
    const std::string cause = shown.substr(shown.find('\n') + 1);
    EXPECT_NE(shown.find("Your settings could not be saved."), std::string::npos) << shown;
    EXPECT_EQ(cause.rfind(file.string() + ": ", 0), 0u) << shown;
    // The search starts after the path, so a path that happens to contain the cause text cannot
    // satisfy it.
    EXPECT_NE(cause.find(c.cause, file.string().size()), std::string::npos) << shown;
    // One second of 0.2 s frames runs before the frame whose pixels are counted.
    for (int i = 0; i < 5; ++i) {
      RenderFrame(0.2f);
      EndFrame();
    }
    RenderFrame();
    int red = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = Pixel(x, y);
        // A pixel counts as red when R > 200 and both G and B < 120. More than 50 such pixels are
        // required.
        red += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 120 && (p & 0xFF) < 120 ? 1 : 0;
      }
    EndFrame();
    EXPECT_GT(red, 50) << "the cause is not drawn in red";
    // The save failed, but 1280 x 720 stays applied for this run.
    EXPECT_EQ(Display("Width"), "1280");
    EXPECT_TRUE(m_panel->HasFlag(base::WF_HIDDEN));
    broken.reset();
    if (c.handEdit) {
      EXPECT_EQ(ReadFile(file), malformed) << "a hand edit is never written over";
    }
    Answer(13);
    ASSERT_TRUE(m_gui->GetModalWindows().empty());
  }
}

// The user's config.xml another program deleted while the game ran is written anew at the next
// Save with the settings in use (the developer keys and QuickLaunch it held among them), not the
// shipped file's, and the box that follows says so; one that is a symbolic link is written
// through to its file, and stays a link; a link whose file went is no deletion: its file is made
// where the link names it, and the box says that, and one whose folder went is refused in red.
TEST_F(OptionsTest, TheUsersConfigDeletedOrLinkedIsWrittenWhereItWasWithTheSettingsInUse) {
  const std::filesystem::path user = m_dir / "user", linked = m_dir / "dotfiles/config.xml";
  std::filesystem::create_directories(user);
  std::filesystem::create_directories(linked.parent_path());
  std::string own = ReadFile(m_dir / "config.xml");
  // "<Config>" is 8 characters, so the developer keys go right after the root element's opening
  // tag.
  own.replace(own.find("<Config>") + 8, 0, "<DevTools QuickLaunch=\"editor\"/><Tweakables Debug_KeysEnabled=\"1\"/>");
  enum en_Way { DELETED, LINK, DANGLING, NO_FOLDER };
  for (const en_Way way : {DELETED, LINK, DANGLING, NO_FOLDER}) {
    SCOPED_TRACE(way);
    const bool link = way != DELETED;
    // For the link cases the file is written in dotfiles and reached through a symbolic link in
    // user.
    const std::filesystem::path written = link ? linked : user / "config.xml";
    std::filesystem::remove(user / "config.xml");
    std::filesystem::remove(linked);
    std::ofstream(written) << own;
    // The link target is relative to the link's folder, user, so it resolves to
    // m_dir/dotfiles/config.xml.
    if (link) std::filesystem::create_symlink("../dotfiles/config.xml", user / "config.xml");
    m_system->SetUserDataPath(user.c_str());
    ASSERT_TRUE(m_system->LoadConfig("config.xml"));
    // DELETED: the file disappears after it was loaded, as if another program removed it.
    if (!link) std::filesystem::remove(user / "config.xml");
    // DANGLING: the link stays but its target file is gone.
    if (way == DANGLING) std::filesystem::remove(linked);
    if (way == NO_FOLDER) {
      std::filesystem::remove(user / "config.xml");
      // NO_FOLDER: the link names a file in a folder, gone, that does not exist.
      std::filesystem::create_symlink("../gone/config.xml", user / "config.xml");
    }
    OpenPanel();
    const std::string chosen = SaveWithMusicMoved();
    EXPECT_EQ(std::filesystem::is_symlink(user / "config.xml"), link);
    const auto boxText = [&] {
      if (m_gui->GetModalWindows().size() != 1u) return std::string("(no box)");
      auto* box = static_cast<cl_Messagebox*>(m_gui->GetModalWindows().front());
      return std::string(base::str::convert_unicode_to_string(box->GetMessageText()).c_str());
    };
    if (way == NO_FOLDER) {
      // A refused save must not create the missing folder.
      EXPECT_FALSE(std::filesystem::exists(m_dir / "gone"));
      EXPECT_NE(boxText().find("whose folder does not exist"), std::string::npos) << boxText();
      Answer(13);
      continue;
    }
    base::Variant saved;
    ASSERT_TRUE(base::xml::read_file(saved, base::ToolPath(written.string()))) << ReadFile(written);
    // The chosen music value and both developer keys held in memory must reach the written file.
    EXPECT_EQ(OptionValueText(*base::variant_get_attribute_by_path(saved, "Options/Sfx/MusicVolume/Value", false)),
              chosen);
    const base::Variant* quickLaunch = base::variant_get_attribute_by_path(saved, "DevTools/QuickLaunch", false);
    ASSERT_NE(quickLaunch, nullptr) << ReadFile(written);
    EXPECT_STREQ(quickLaunch->get_string(), "editor");
    const base::Variant* keys = base::variant_get_attribute_by_path(saved, "Tweakables/Debug_KeysEnabled", false);
    ASSERT_NE(keys, nullptr) << ReadFile(written);
    EXPECT_EQ(keys->get_int(), 1);
    if (way == LINK) {
      EXPECT_TRUE(m_gui->GetModalWindows().empty());
      continue;
    }
    // canonical is applied to dotfiles so the expected text names the same resolved path the
    // message is expected to show.
    EXPECT_EQ(boxText(), way == DELETED ? (user / "config.xml").string() +
                                              " was deleted by another program: written anew with the settings in use"
                                        : (user / "config.xml").string() + " is a symbolic link to " +
                                              (std::filesystem::canonical(linked.parent_path()) / "config.xml").string() +
                                              ", which was missing: written there, the link kept");
    Answer(13);
  }
}

// ---- the quality preset

struct st_PresetCase {
  float quality;
  const char* scene;
  const char* character;
  const char* npc;
  const char* antialiasing;
  const char* reflections;
  // Expected counts of "ReleaseAll" and "RequestDeviceReset" lines after applying the options.
  int releases;
  int resets;
};

TEST_F(OptionsTest, QualityPresetSetsTheFiveValuesAndItsEffects) {
  const st_PresetCase cases[] = {
      {0.5f, "0.5", "0.5", "0", "1", "1", 1, 0},
      {0.0f, "0", "0", "0", "0", "0", 1, 1},
      {1.0f, "1", "1", "1", "1", "1", 0, 0},  // unchanged: the values as they were
  };
  for (const st_PresetCase& c : cases) {
    SCOPED_TRACE(c.quality);
    WriteConfig(StandardOptions(), DefaultOptions());
    OpenPanel();
    m_panel->SelectTab(1);
    Row("Gfx/GfxQuality")->m_Value.set_float(c.quality);
    // The quality was set directly, so ApplyImmediate makes it live. The effect log is then
    // cleared, so the counts cover only ApplyOptions.
    m_panel->ApplyImmediate();
    m_effects.m_calls.clear();
    m_panel->ApplyOptions(false);
    EXPECT_EQ(Live("Gfx/SceneLOD/Value"), c.scene);
    EXPECT_EQ(Live("Gfx/CharacterLOD/Value"), c.character);
    EXPECT_EQ(Live("Gfx/NPCLOD/Value"), c.npc);
    EXPECT_EQ(Live("Gfx/Antialiasing/Value"), c.antialiasing);
    EXPECT_EQ(Live("Gfx/Reflections/Value"), c.reflections);
    EXPECT_EQ(m_effects.Count("ReleaseAll"), c.releases);
    EXPECT_EQ(m_effects.Count("RequestDeviceReset"), c.resets);
    // Cancel closes the panel before the next case rewrites the config.
    PressButton("Cancel");
  }
}

TEST_F(OptionsTest, UnchangedQualityKeepsIndividuallyTunedValues) {
  OpenPanel();
  m_panel->SelectTab(1);
  // With the toggle off, SceneLOD is lowered alone. Quality stays 1, and that unchanged quality
  // must not overwrite the tuned 0 when applied.
  Row("Gfx/SceneLOD")->m_Value.set_float(0.0f);
  m_panel->ApplyImmediate();
  m_panel->ApplyOptions(false);
  EXPECT_EQ(Live("Gfx/SceneLOD/Value"), "0");
  EXPECT_EQ(Live("Gfx/GfxQuality/Value"), "1");
}

struct st_AdvancedCase {
  const char* name;
  float scene, character, antialiasing, npc, reflections;
  bool dropReflections;
  const char* quality;
};

TEST_F(OptionsTest, AdvancedValuesAddUpToTheQuality) {
  const st_AdvancedCase cases[] = {
      {"reflections off", 0.5f, 0.5f, 1, 0, 0, false, "0.5"},
      {"everything off", 0, 0, 0, 0, 0, false, "0"},
      {"everything on", 1, 1, 1, 1, 1, false, "1"},
      {"a missing option counts -1", 1, 0.5f, 1, 1, 0, true, "0.5"},
  };
  for (const st_AdvancedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string options = StandardOptions();
    if (c.dropReflections) {
      const std::string reflections = "<Reflections Type=\"CheckBox\" Value=\"1\"/>";
      // Erasing the whole Reflections element leaves a tree with no such option and no row for it.
      options.erase(options.find(reflections), reflections.size());
    }
    WriteConfig(options, DefaultOptions());
    OpenPanel();
    m_panel->SelectTab(1);
    // With the toggle on, the advanced values decide the quality instead of the other way round.
    Row("Gfx/ToggleAdvancedGraphics")->m_Value.set_int(1);
    Row("Gfx/SceneLOD")->m_Value.set_float(c.scene);
    Row("Gfx/CharacterLOD")->m_Value.set_float(c.character);
    Row("Gfx/Antialiasing")->m_Value.set_int(static_cast<int>(c.antialiasing));
    Row("Gfx/NPCLOD")->m_Value.set_int(static_cast<int>(c.npc));
    if (!c.dropReflections) Row("Gfx/Reflections")->m_Value.set_int(static_cast<int>(c.reflections));
    m_panel->ApplyImmediate();
    m_panel->ApplyOptions(false);
    EXPECT_EQ(Live("Gfx/GfxQuality/Value"), c.quality);
    PressButton("Cancel");
  }
}

}  // namespace
}  // namespace optionstest
