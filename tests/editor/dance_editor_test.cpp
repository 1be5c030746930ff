// The dance level editor opened from the editor menu and driven by keys and its side panel
// through the system GUI: a dance recorded by key taps, written through the side panel and read
// back by the game; the questions before a recording or another move list is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/system.h"
#include "dance_editor_fixture.h"
#include "editor_fixture.h"
#include "graphics/draw/Draw.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/levels/DanceEditor.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/settings/TweakSettings.h"
#include "scene_editor_fixture.h"
#include "write_faults.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_DanceMinigame;
using quillane::cl_DanceMinigameEditor;

// Enter, taps at known song positions, F and "ok" with the name rec: rec.xml holds the moves
// with time = position - 3.62 in recording order, and the game reads it back; L and the
// browser's answer play it.
TEST_F(DanceEditorTest, ARecordingIsWrittenThroughTheSidePanelAndPlaysAgain) {
  Tap(base::key::Enter);
  ASSERT_EQ(m_dance->GetState(), cl_DanceMinigame::Recording);
  Step(3.0f);
  Tap('W');  // too early for a note to have set off: nothing, with a word (once)
  Tap('W');
  EXPECT_EQ(m_dance->GetTotalMoves(), 0);
  const std::string early = S(m_dance->GetOverlayText());
  EXPECT_NE(early.find("\nTap not recorded: at this speed a note needs 3.62 s"), std::string::npos) << early;
  EXPECT_EQ(early.find("Tap not recorded"), early.rfind("Tap not recorded")) << early;
  Step(2.0f);
  Tap('Q');
  Step(1.0f);
  Tap('A');
  Tap('S');
  EXPECT_EQ(m_dance->GetTotalMoves(), 3);
  Tap('F');
  ASSERT_TRUE(m_dance->IsMenuOpen());
  EXPECT_EQ(std::string(Window("total_moves")->m_Value.get_string()), "3") << "the taps";
  Tap('Q');  // the panel has the input
  EXPECT_EQ(m_dance->GetTotalMoves(), 3);

  // A speed of 0 is refused and the panel stays.
  Window("dance_name")->m_Value.set_string("rec");
  Window("speed")->m_Value.set_string("0");
  ASSERT_TRUE(Click("ok"));
  Step();
  EXPECT_FALSE(fs::exists(m_data / "gui/minigames/dance/rec.xml"));
  EXPECT_NE(S(m_dance->GetOverlayText()).find("the move list could not be saved: Speed \"0\" is not a finite number above 0"),
            std::string::npos);
  ASSERT_NE(Window("DanceEditor"), nullptr);
  Window("speed")->m_Value.set_string("1.5");
  Window("needed")->m_Value.set_string("20");
  ASSERT_TRUE(Click("ok"));
  Step();
  EXPECT_EQ(Window("DanceEditor"), nullptr);
  EXPECT_FALSE(m_dance->IsMenuOpen());
  EXPECT_NE(S(m_dance->GetOverlayText()).find("Saved gui/minigames/dance/rec.xml"), std::string::npos);

  base::Variant rec;
  ASSERT_TRUE(base::xml::read_file(rec, base::ToolPath((m_data / "gui/minigames/dance/rec.xml").string())));
  const char* order[] = {"speed", "needed", "sample", "length", "animation", "variation"};
  ASSERT_EQ(rec.attribute_cnt(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(rec.get_attribute_label(i), order[i]);
  ASSERT_EQ(rec.size(), 3);
  const int dirs[] = {0, 1, 3};
  const float times[] = {1.38f, 2.38f, 2.38f};
  for (int i = 0; i < 3; ++i) {
    int dir = -1;
    float time = 0;
    rec[i].get_attribute_int("dir", dir);
    rec[i].get_attribute_float("time", time);
    EXPECT_EQ(dir, dirs[i]);
    EXPECT_NEAR(time, times[i], 0.01f);
  }
  cl_DanceMinigame game;
  EXPECT_TRUE(game.LoadMoveList("rec"));
  EXPECT_FLOAT_EQ(game.GetSpeed(), 1.5f);

  Tap('L');
  ASSERT_TRUE(ClickEntry("FileNames", "rec.xml")) << Log();
  Step();
  ASSERT_TRUE(Click("Ok"));
  Step(0.0f);
  EXPECT_EQ(std::string(m_dance->GetDanceName().c_str()), "rec");
  EXPECT_EQ(m_dance->GetState(), cl_DanceMinigame::Dancing);
  EXPECT_EQ(m_dance->GetTotalMoves(), 3);
}

// "ok" onto a move list that is not the one loaded or saved here asks first: No keeps the file
// and the panel, Yes writes it.
TEST_F(DanceEditorTest, SavingOverAnotherMoveListAsksFirst) {
  const fs::path old = m_data / "gui/minigames/dance/old.xml";
  std::ofstream(old) << "<Dance speed=\"1\"/>";
  Tap(base::key::Enter);
  Step(5.0f);
  Tap('Q');
  Tap('F');
  ASSERT_TRUE(m_dance->IsMenuOpen());
  Window("dance_name")->m_Value.set_string("old");
  ASSERT_TRUE(Click("ok"));
  Step();
  ASSERT_NE(Window("DialogBox"), nullptr) << "the question";
  ASSERT_TRUE(Click("button1"));
  Step();
  EXPECT_EQ(Slurp(old), "<Dance speed=\"1\"/>");
  ASSERT_NE(Window("DanceEditor"), nullptr) << "No keeps the panel";
  ASSERT_TRUE(Click("ok"));
  Step();
  ASSERT_TRUE(Click("button0"));
  Step();
  EXPECT_EQ(Window("DanceEditor"), nullptr);
  base::Variant list;
  ASSERT_TRUE(base::xml::read_file(list, base::ToolPath(old.string())));
  EXPECT_EQ(list.size(), 1) << "the recording";
}

// A recording replaces the moves of the list loaded, not the rest of it. With no move it writes
// nothing, said in the panel and the overlay, demo.xml byte for byte; six taps over its ten notes
// are asked about first, naming the file and the four moves lost; Yes writes them with the list's
// needed score, animation and variation, which the panel shows.
TEST_F(DanceEditorTest, ARecordingOverTheLoadedListKeepsItsHeadAndNeverWritesLessUnasked) {
  CopyFromData("gui/minigames/dance/demo.xml");
  const fs::path demo = m_data / "gui/minigames/dance/demo.xml";
  const std::string before = Slurp(demo);
  Tap('L');
  ASSERT_TRUE(ClickEntry("FileNames", "demo.xml")) << Log();
  ASSERT_TRUE(Click("Ok"));
  Step(0.0f);
  ASSERT_EQ(S(m_dance->GetDanceName()), "demo");
  const auto saveAsDemo = [this] {
    Window("dance_name")->m_Value.set_string("demo");
    ASSERT_TRUE(Click("ok"));
    Step();
  };

  Tap(base::key::Enter);
  Tap('F');
  ASSERT_NE(Window("DanceEditor"), nullptr);
  ASSERT_NO_FATAL_FAILURE(saveAsDemo());
  EXPECT_EQ(Window("DialogBox"), nullptr) << "nothing to ask: nothing is written";
  EXPECT_EQ(WhyRefused(), "Nothing to save: no moves");
  ASSERT_NE(Window("DanceEditor"), nullptr) << "the panel stays";
  EXPECT_NE(S(m_dance->GetOverlayText()).find("Error: the recording has no moves: nothing to save"), std::string::npos)
      << S(m_dance->GetOverlayText());
  EXPECT_FALSE(m_dance->SaveMoveList("demo", 1.0f, 0, 1.0f)) << "nor by another way in";
  EXPECT_EQ(Slurp(demo), before);
  ASSERT_TRUE(Click("cancel"));
  Step(0.0f);

  Tap(base::key::Enter);
  Step(4.0f);
  for (const uint8_t key : {'Q', 'A', 'W', 'S', 'Q', 'W'}) {
    Step(0.25f);
    Tap(key);
  }
  ASSERT_EQ(m_dance->GetTotalMoves(), 6);
  Tap('F');
  ASSERT_NE(Window("DanceEditor"), nullptr);
  const std::map<std::string, std::string> shown = {{"needed", "50"},
                                                    {"animation", "quillane_dance_01"},
                                                    {"variation", "quillane_dance_01_var01"}};
  for (const auto& [field, value] : shown) {
    ASSERT_NE(Window(field.c_str()), nullptr) << field;
    EXPECT_EQ(std::string(Window(field.c_str())->m_Value.get_string()), value) << field;
  }
  ASSERT_NO_FATAL_FAILURE(saveAsDemo());
  EXPECT_EQ(Question(),
            "gui/minigames/dance/demo.xml holds 10 moves, the recording 6: 4 would be lost. Write over it?");
  Key(base::key::Escape);
  Step();
  EXPECT_EQ(Slurp(demo), before) << "Escape writes nothing";
  ASSERT_NO_FATAL_FAILURE(saveAsDemo());
  ASSERT_TRUE(Click("button0"));
  Step();
  EXPECT_EQ(Window("DanceEditor"), nullptr);
  base::Variant list;
  ASSERT_TRUE(base::xml::read_file(list, base::ToolPath(demo.string())));
  EXPECT_EQ(list.size(), 6);
  for (const auto& [attribute, value] : shown) {
    base::String written;
    EXPECT_TRUE(list.get_attribute_string(attribute.c_str(), written)) << attribute;
    EXPECT_EQ(S(written), value) << attribute;
  }
}

// Every name typed into the save panel stands for one file, the one the game's lookup finds
// whatever the letter case: "Demo", or "demo.xml" with its extension in any case, is asked about
// as the demo's gui/minigames/dance/demo.xml, and Escape leaves every move list as it was (no
// demo.xml.xml, no Demo.xml); Yes writes demo.xml alone. An empty name is refused as empty.
TEST_F(DanceEditorTest, ATypedNameStandsForTheOneFileTheGameFinds) {
  CopyFromData("gui/minigames/dance/demo.xml");
  const fs::path folder = m_data / "gui/minigames/dance";
  const auto lists = [&] { return FolderSnapshot(folder); };
  const std::map<std::string, std::string> before = lists();
  RecordOneTap();
  Tap('F');
  ASSERT_NE(Window("DanceEditor"), nullptr);
  for (const char* name : {"Demo", "DEMO", "demo.xml", "Demo.XML"}) {
    SCOPED_TRACE(name);
    Window("dance_name")->m_Value.set_string(name);
    ASSERT_TRUE(Click("ok"));
    Step();
    EXPECT_EQ(Question(), "gui/minigames/dance/demo.xml already exists. Write over it?");
    Key(base::key::Escape);
    Step();
    EXPECT_EQ(Window("DialogBox"), nullptr);
    ASSERT_NE(Window("DanceEditor"), nullptr) << "the panel stays";
    EXPECT_EQ(lists(), before);
  }
  Window("dance_name")->m_Value.set_string("");
  ASSERT_TRUE(Click("ok"));
  Step();
  EXPECT_EQ(WhyRefused(), "File name refused: the name is empty") << "said in the panel";
  ASSERT_NE(Window("DanceEditor"), nullptr) << "the panel stays";
  EXPECT_EQ(lists(), before);

  Window("dance_name")->m_Value.set_string("demo.xml");
  ASSERT_TRUE(Click("ok"));
  Step();
  ASSERT_TRUE(Click("button0"));
  Step();
  std::map<std::string, std::string> after = lists();
  EXPECT_NE(after["demo.xml"], before.at("demo.xml")) << "Yes writes demo.xml";
  after["demo.xml"] = before.at("demo.xml");
  EXPECT_EQ(after, before) << "and no other file";
  EXPECT_EQ(S(m_dance->GetDanceName()), "demo");
}

// A move list that cannot be read, a note's tag or the note left open among ten, is never played
// in part nor taken as the editor's own: the window says why with the line, "Filename" keeps what
// was loaded before, and after a recording an "ok" under its name asks first; Escape keeps the
// file byte for byte. R on a list that stopped reading drops it as the editor's own too.
TEST_F(DanceEditorTest, AMoveListThatCannotBeReadIsNeverTheEditorsOwn) {
  const auto list = [](const char* third) {
    std::string text = "<Dance speed=\"1\" needed=\"0\">\n";
    for (int i = 0; i < 10; ++i)
      text += i == 2 ? std::string(third) : "\t<Note dir=\"0\" time=\"" + std::to_string(i) + "\"/>\n";
    return text + "</Dance>\n";
  };
  const fs::path folder = m_data / "gui/minigames/dance";
  std::ofstream(folder / "good.xml") << list("\t<Note dir=\"1\" time=\"2\"/>\n");
  for (const auto& [third, cause] :
       {std::pair{"\t<Note dir=\"1\" time=\"2\"\n", "tag not closed before the next '<' at line 4"},
        {"\t<Note dir=\"1\" time=\"2\">\n", "element <Note> opened at line 4, column 2 is not closed"}}) {
    SCOPED_TRACE(cause);
    const std::string text = list(third);
    std::ofstream(folder / "bad.xml") << text;
    for (const char* file : {"good.xml", "bad.xml"}) {
      Tap('L');
      if (Window("DialogBox")) {
        ASSERT_TRUE(Click("button0"));
      }
      Step(0.0f);
      ASSERT_TRUE(ClickEntry("FileNames", file)) << file;
      ASSERT_TRUE(Click("Ok"));
      Step(0.0f);
    }
    const std::string shown = DrawnWords();
    EXPECT_NE(shown.find("gui/minigames/dance/bad.xml could not be read"), std::string::npos) << shown;
    EXPECT_NE(S(m_dance->GetOverlayText()).find(cause), std::string::npos) << S(m_dance->GetOverlayText());
    EXPECT_EQ(S(m_dance->GetDanceName()), "good") << "what was loaded before";
    EXPECT_EQ(m_dance->GetTotalMoves(), 10);

    RecordOneTap();
    Tap('F');
    Window("dance_name")->m_Value.set_string("bad");
    // The list names no clips: the dancer's own are typed.
    Window("animation")->m_Value.set_string("quillane_dance_01");
    Window("variation")->m_Value.set_string("quillane_dance_01_var01");
    ASSERT_TRUE(Click("ok"));
    Step();
    EXPECT_EQ(Question(), "gui/minigames/dance/bad.xml already exists. Write over it?");
    Key(base::key::Escape);
    Step();
    EXPECT_EQ(Slurp(folder / "bad.xml"), text);
    ASSERT_TRUE(Click("cancel"));
    Step(0.0f);
  }
  // The editor's own list, hand-edited since, no longer reads: R says so and lets it go.
  std::ofstream(folder / "good.xml") << list("\t<Note dir=\"1\" time=\"2\"\n");
  Tap('R');
  if (Window("DialogBox")) {
    ASSERT_TRUE(Click("button0"));
  }
  Step(0.0f);
  EXPECT_NE(S(m_dance->GetOverlayText()).find("good.xml could not be read"), std::string::npos);
  EXPECT_EQ(S(m_dance->GetDanceName()), "");
}

// A move list whose sample is named from outside the data folder (from the root, or climbing out
// of it) is loaded and danced without its song, and the overlay says so in red: the list, the
// name as written, and where the song belongs. A sample the music folder holds is played, unsaid.
TEST_F(DanceEditorTest, ASampleNamedFromOutsideTheDataFolderIsSaidInRedAsWritten) {
  const fs::path outside = m_data.parent_path() / "Downloads";
  fs::create_directories(outside);
  fs::copy_file(fs::path(QUILLANE_DATA_DIR) / "msx/dance/demo.ogg", outside / "song.ogg",
                fs::copy_options::overwrite_existing);
  const fs::path folder = m_data / "gui/minigames/dance";
  const struct {
    std::string sample;
    const char* cause;  // empty: the song plays
  } samples[] = {{(outside / "song.ogg").string(), "is an absolute path, which lies outside the data folder"},
                 {"../../../Downloads/song.ogg", "climbs out of the data folder"},
                 {"demo.ogg", ""}};
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.sample);
    std::ofstream(folder / "outside.xml", std::ios::trunc)
        << "<Dance speed=\"1\" needed=\"0\" sample=\"" << sample.sample
        << "\">\n\t<Note dir=\"0\" time=\"1\"/>\n</Dance>\n";
    const size_t mark = Log().size();
    Tap('L');
    ASSERT_TRUE(ClickEntry("FileNames", "outside.xml"));
    ASSERT_TRUE(Click("Ok"));
    Step(0.0f);
    ASSERT_EQ(S(m_dance->GetDanceName()), "outside");
    const std::string overlay = S(m_dance->GetOverlayText());
    Step(0.0f);  // drawn
    const int red = RedPixels([this](int x, int y) { return Pixel(x, y); }, 0, 0, 1024, 768);
    if (!*sample.cause) {
      EXPECT_EQ(S(m_dance->GetSample()), "demo.ogg");
      EXPECT_EQ(overlay.find("Error"), std::string::npos) << overlay;
      continue;
    }
    const std::string refusal = "gui/minigames/dance/outside.xml: sample '" + sample.sample + "' " + sample.cause +
                                ": copy the file into msx/dance/; the dance has no song";
    EXPECT_NE(overlay.find("Error: " + refusal), std::string::npos) << overlay;
    EXPECT_GT(red, 50) << "not said in red";
    EXPECT_NE(Log().find("ERROR: " + refusal, mark), std::string::npos) << Log().substr(mark);
    EXPECT_EQ(Log().find("not found", mark), std::string::npos) << Log().substr(mark);
    EXPECT_EQ(S(m_dance->GetSample()), "");
  }
  fs::remove_all(outside);
}

// A recording not yet saved is not dropped unasked: Enter, L, P and a preset ask first and No
// keeps it; Yes goes on. Once saved, nothing asks, and a new recording clears the save's line.
TEST_F(DanceEditorTest, KeysThatWouldDropAnUnsavedRecordingAskFirst) {
  Tap(base::key::Enter);
  Step(5.0f);
  Tap('Q');
  Tap('F');
  ASSERT_TRUE(Click("cancel"));
  Step();
  ASSERT_FALSE(m_dance->IsMenuOpen());
  for (uint8_t key : {uint8_t(base::key::Enter), uint8_t('L'), uint8_t('P'), uint8_t(base::key::F1)}) {
    SCOPED_TRACE(int(key));
    Tap(key);
    ASSERT_NE(Window("DialogBox"), nullptr);
    ASSERT_TRUE(Click("button1"));
    Step(0.0f);
    EXPECT_EQ(Window("DialogBox"), nullptr);
    EXPECT_EQ(Window("FileNames"), nullptr);
    EXPECT_EQ(m_dance->GetTotalMoves(), 1);
  }
  Tap(base::key::Enter);
  ASSERT_TRUE(Click("button0"));
  Step(0.0f);
  EXPECT_EQ(m_dance->GetState(), cl_DanceMinigame::Recording);
  EXPECT_EQ(m_dance->GetTotalMoves(), 0);

  Step(5.0f);
  Tap('W');
  Tap('F');
  Window("dance_name")->m_Value.set_string("rec");
  ASSERT_TRUE(Click("ok"));
  Step();
  ASSERT_NE(S(m_dance->GetOverlayText()).find("Saved gui/minigames/dance/rec.xml"), std::string::npos);
  Tap(base::key::Enter);
  EXPECT_EQ(Window("DialogBox"), nullptr);
  EXPECT_EQ(m_dance->GetState(), cl_DanceMinigame::Recording);
  EXPECT_EQ(S(m_dance->GetOverlayText()).find("Saved"), std::string::npos) << S(m_dance->GetOverlayText());
}

// Escape or "cancel" on the save panel keeps the recording: F opens the panel again with the same
// taps and length, and "ok" then writes every tap. Once saved, F opens nothing.
TEST_F(DanceEditorTest, ACancelledSaveLeavesTheRecordingSaveable) {
  Tap(base::key::Enter);
  Step(4.0f);
  const struct {
    uint8_t key;
    int dir;
    float step;  // song time before the tap
  } taps[] = {{'Q', 0, 0.5f}, {'W', 2, 0.25f}, {'S', 3, 0.5f}, {'A', 1, 1.0f}};
  float position = 4.0f;
  std::vector<float> times;
  for (const auto& tap : taps) {
    Step(tap.step);
    position += tap.step;
    times.push_back(position - 3.62f);
    Tap(tap.key);
  }
  ASSERT_EQ(m_dance->GetTotalMoves(), 4);
  Tap('F');
  ASSERT_NE(Window("DanceEditor"), nullptr);
  const std::string length = Window("time")->m_Value.get_string();
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "cancel");
    if (escape) {
      Tap(27);
    } else {
      ASSERT_TRUE(Click("cancel"));
    }
    Step(1.0f);
    ASSERT_EQ(Window("DanceEditor"), nullptr);
    EXPECT_FALSE(m_dance->IsMenuOpen());
    Tap('F');
    ASSERT_NE(Window("DanceEditor"), nullptr) << "F opens the panel again";
    EXPECT_EQ(std::string(Window("total_moves")->m_Value.get_string()), "4");
    EXPECT_EQ(std::string(Window("time")->m_Value.get_string()), length) << "the recording's length, not the time since";
  }
  Window("dance_name")->m_Value.set_string("kept");
  ASSERT_TRUE(Click("ok"));
  Step();
  ASSERT_EQ(Window("DanceEditor"), nullptr);
  base::Variant list;
  ASSERT_TRUE(base::xml::read_file(list, base::ToolPath((m_data / "gui/minigames/dance/kept.xml").string())));
  ASSERT_EQ(list.size(), 4);
  for (int i = 0; i < 4; ++i) {
    int dir = -1;
    float time = 0.0f;
    EXPECT_TRUE(list[i].get_attribute_int("dir", dir));
    EXPECT_TRUE(list[i].get_attribute_float("time", time));
    EXPECT_EQ(dir, taps[i].dir) << i;
    EXPECT_NEAR(time, times[i], 0.01f) << i;
  }
  Tap('F');
  EXPECT_EQ(Window("DanceEditor"), nullptr) << "nothing left to save";
}

// The key help names the presets and D; F1 is the dance editor's preset whatever the state, not
// the editor's key that leaves the editor mode; D hides the overlay but for a line saying so.
// In a window narrower than the 1024-pixel layout (800 x 600) the save panel stands inside it, its
// name field and buttons in view: it stood where the layout puts it, past the right edge.
TEST_F(DanceEditorTest, TheSavePanelStandsInsideANarrowWindow) {
  RecordOneTap();
  base::sys::SetWindowSize(800, 600);
  Tap('F');
  Step(0.0f);
  ASSERT_NE(Window("dance_name"), nullptr);
  for (const char* part : {"dance_name", "ok", "cancel"}) {
    const base::st_ScreenRect& r = Window(part)->m_AbsRect;
    EXPECT_TRUE(r.left >= 0.0f && r.right <= 800.0f && r.top >= 0.0f && r.bottom <= 600.0f)
        << part << " at " << r.left << ".." << r.right;
  }
  base::sys::SetWindowSize(kWidth, kHeight);
}

TEST_F(DanceEditorTest, ThePresetsAndDemoModeAreInTheHelpAndF1StaysInTheEditor) {
  const std::string help = DrawnWords();
  for (const char* line : {"F1, F2, F3 - random dance presets", "D - demo: hide this text"})
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
  ASSERT_NE(m_dance->GetState(), cl_DanceMinigame::Dancing) << "before the dance, as it opens";
  Tap(base::key::F1);
  EXPECT_EQ(StateName(), "Editor");
  EXPECT_EQ(Window("DanceGame"), m_dance);
  EXPECT_EQ(m_dance->GetTotalMoves(), 20) << "the first preset";
  Tap('D');
  const std::string demo = DrawnWords();
  EXPECT_NE(demo.find("Demo mode: D shows the counters and keys"), std::string::npos) << demo;
  EXPECT_EQ(demo.find("total moves"), std::string::npos) << demo;
  Tap('D');
  EXPECT_NE(DrawnWords().find("total moves 20"), std::string::npos);
}

// Closing the editor (its menu button) over a recording not yet saved asks first, also while it
// records: No keeps the editor and the taps, Yes closes it. Once saved, it closes at once.
TEST_F(DanceEditorTest, ClosingOverAnUnsavedRecordingAsksFirst) {
  RecordOneTap();
  ASSERT_TRUE(Menu("Dance"));
  Step();
  ASSERT_NE(Window("DialogBox"), nullptr) << "the question";
  ASSERT_TRUE(Click("button1"));
  Step(0.0f);
  ASSERT_EQ(Window("DanceGame"), m_dance) << "No keeps the editor";
  EXPECT_EQ(m_dance->GetState(), cl_DanceMinigame::Recording);
  EXPECT_EQ(m_dance->GetTotalMoves(), 1);
  Tap('F');
  Window("dance_name")->m_Value.set_string("kept");
  ASSERT_TRUE(Click("ok"));
  Step();
  ASSERT_TRUE(Menu("Dance"));
  Step();
  EXPECT_EQ(Window("DialogBox"), nullptr) << "nothing to lose: no question";
  EXPECT_EQ(Window("DanceGame"), nullptr);

  ASSERT_TRUE(Menu("Dance"));
  Step();
  m_dance = dynamic_cast<cl_DanceMinigameEditor*>(Window("DanceGame"));
  ASSERT_NE(m_dance, nullptr);
  RecordOneTap('W');
  ASSERT_TRUE(Menu("Dance"));
  Step();
  ASSERT_TRUE(Click("button0"));
  Step();
  EXPECT_EQ(Window("DanceGame"), nullptr) << "Yes drops the recording";
}

// "Quit" in the editor's menu over taps not yet saved asks as closing the dance editor does:
// Escape keeps the program and the taps, Yes quits.
// The scene panel stays shut over the dance editor, whose stage it would edit underneath.
TEST_F(DanceEditorTest, TheScenePanelDoesNotOpenOverIt) {
  ASSERT_NE(Open("Office"), nullptr);
  ASSERT_TRUE(Menu("Editor"));
  Step();
  EXPECT_EQ(Window("ResourceList"), nullptr) << "the panel opened";
  EXPECT_NE(Log().find("Editor: not opened over the Dance editor"), std::string::npos) << Log();
}

TEST_F(DanceEditorTest, QuitOverAnUnsavedRecordingAsks) {
  RecordOneTap();
  ASSERT_TRUE(Menu("Exit"));
  Step();
  ExpectQuitAskedAndEscapeKeepsRunning();
  ASSERT_EQ(Window("DanceGame"), m_dance);
  EXPECT_EQ(m_dance->GetTotalMoves(), 1);
  ASSERT_TRUE(Menu("Exit"));
  Step();
  ASSERT_TRUE(Click("button0"));
  EXPECT_TRUE(m_system->GetQuit()) << "Yes quits";
}

// At 1024 x 768 the counters and the key help, the longer recording help too, and the save panel
// stay inside the window; Escape cancels the save panel.
TEST_F(DanceEditorTest, TheCountersAndTheKeyHelpStayInsideTheWindow) {
  EXPECT_EQ(OutsideTheWindow(), std::vector<std::string>{});
  Tap(base::key::Enter);
  ASSERT_EQ(m_dance->GetState(), cl_DanceMinigame::Recording);
  EXPECT_EQ(OutsideTheWindow(), std::vector<std::string>{});
  Tap('F');
  ASSERT_TRUE(m_dance->IsMenuOpen());
  EXPECT_EQ(OutsideTheWindow(), std::vector<std::string>{});
  Tap(27);  // Escape, with the name field focused, is the panel's Cancel
  Step(0.0f);
  EXPECT_FALSE(m_dance->IsMenuOpen());
  EXPECT_EQ(Window("DanceEditor"), nullptr);
}

// Nothing the dance editor draws covers another text or leaves the window: not the scene editor's
// last outcome shown when it opens, nor a long file name among the counters under the key help,
// nor the cause of a refused name too long for the file system.
TEST_F(DanceEditorTest, TheCountersTheKeyHelpAndTheEditorsOutcomeDoNotOverlap) {
  ASSERT_TRUE(Menu("Dance"));
  Step();
  ASSERT_EQ(Window("DanceGame"), nullptr);
  quillane::ShowEditorStatus("Compiled Scenes/Office.dat", false);
  ASSERT_TRUE(Menu("Dance"));
  Step();
  m_dance = dynamic_cast<cl_DanceMinigameEditor*>(Window("DanceGame"));
  ASSERT_NE(m_dance, nullptr);
  RecordOneTap();  // a recording without moves is never saved
  ASSERT_TRUE(m_dance->SaveMoveList("the_long_dance_of_the_ferry_deck", 1.0f, 0, 1.0f)) << Log();
  const auto noOverlap = [&] {
    std::vector<gfx::st_DrawnText> texts;
    gfx::TraceDrawnText(&texts);
    Step(0.0f);
    gfx::TraceDrawnText(nullptr);
    ASSERT_FALSE(texts.empty());
    // An outlined text is drawn five times over itself: only different texts count.
    for (const gfx::st_DrawnText& a : texts)
      for (const gfx::st_DrawnText& b : texts)
        if (a.text < b.text) {
          EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
              << "\"" << a.text << "\" and \"" << b.text << "\"";
        }
  };
  noOverlap();
  // A name too long for the file system is refused with its cause, wrapped beside the key help.
  EXPECT_FALSE(m_dance->SaveMoveList(std::string(300, 'n').c_str(), 1.0f, 0, 1.0f));
  ASSERT_NE(S(m_dance->GetOverlayText()).find("Error: "), std::string::npos) << S(m_dance->GetOverlayText());
  noOverlap();
  EXPECT_EQ(OutsideTheWindow(), std::vector<std::string>{});
}

// The dance editor covers the window: nothing of the scene editor opened before it shows beside
// the stage, and no skip button stands over the counters however long the song runs.
TEST_F(DanceEditorTest, NothingShowsBesideTheStageNorOverTheCounters) {
  // The skip button's art and data file, as a session's start compiles them.
  CopyFromData("gui/minigames/dance/texturestrips");
  ASSERT_TRUE(cl_DanceMinigame().Compile("gui/minigames/dance.dat"));
  ASSERT_TRUE(Menu("Dance"));
  Step();
  ASSERT_NE(Open("Office"), nullptr);
  ASSERT_TRUE(Menu("Editor"));
  Step();
  ASSERT_TRUE(Menu("Dance", 900, 200));
  Step();
  m_dance = dynamic_cast<cl_DanceMinigameEditor*>(Window("DanceGame"));
  ASSERT_NE(m_dance, nullptr);
  Step(static_cast<float>(Dance_Panic_Timeout) + 1.0f);
  Step();
  float x = 0.0f, y = 0.0f;
  EXPECT_FALSE(m_dance->GetSkipButtonCentre(x, y)) << x << ", " << y;
  const float top = quillane::cl_DanceMinigame::StageBand().min.y;
  int shown = 0;
  for (int py = 0; py < static_cast<int>(top); ++py)
    for (int px = 0; px < 1024; ++px) shown += Pixel(px, py) != 0 ? 1 : 0;
  EXPECT_EQ(shown, 0) << "above the stage";
}

// The default scene stands in the Stage's pictures and floor: the dancer's start is on its floor
// and every seat of the audience is there.
TEST_F(DanceEditorTest, TheDefaultSceneIsTheStageUnderItsOwnName) {
  quillane::cl_Scene* scene = m_dance->GetScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(std::string(scene->GetName().c_str()), "ParisTheater");
  for (const char* locator : {"DanceStartPos", "Sit0", "Sit1", "Sit2"}) EXPECT_NE(scene->FindLocator(locator), nullptr) << locator;
  const quillane::cl_SceneLocator* start = scene->FindLocator("DanceStartPos");
  ASSERT_NE(start, nullptr);
  const auto at = start->locator.GetPos();
  EXPECT_NE(scene->FindNavMeshAt(at.x, at.y, at.z), nullptr);
  EXPECT_EQ(Log().find("ParisTheater, File"), std::string::npos) << Log();
}

// Speed keys, the stumble mode, a preset and the name check.
TEST_F(DanceEditorTest, KeysChangeSpeedModeAndPresetsWithinTheirBounds) {
  Tap(base::key::Up);
  Tap(base::key::Up);
  EXPECT_NEAR(m_dance->GetSpeed(), 1.2f, 1e-5f);
  for (int i = 0; i < 20; ++i) Tap(base::key::Down);
  EXPECT_NEAR(m_dance->GetSpeed(), 0.1f, 1e-5f);
  Tap(base::key::Enter);
  Tap('F');
  Window("DanceEditor")->Close();
  m_dance->SetMenuOpen(false);
  Step(0.0f);
  for (int mode : {1, 2, 0}) {
    Tap('S');
    EXPECT_EQ(m_dance->GetWeightMode(), mode);
  }
  Tap(base::key::F2);
  const std::string overlay = m_dance->GetOverlayText().c_str();
  for (const char* line : {"total moves 30", "needed 150", "speed 1.200000"})
    EXPECT_NE(overlay.find(line), std::string::npos) << line << "\n" << overlay;
  EXPECT_FALSE(m_dance->SaveMoveList("..", 1.0f, 0, 1.0f));
  EXPECT_FALSE(m_dance->SaveMoveList("a/b", 1.0f, 0, 1.0f));
}

// The overlay's last line tells the outcome of the last action: a move list that could not be
// read is named there until another loads, and until any other key acts.
TEST_F(DanceEditorTest, AnErrorGoesWithTheNextActionDone) {
  const fs::path folder = m_data / "gui/minigames/dance";
  std::ofstream(folder / "good.xml") << "<Dance speed=\"1\" needed=\"0\">\n\t<Note dir=\"1\" time=\"2\"/>\n</Dance>\n";
  std::ofstream(folder / "bad.xml") << "<Dance speed=\"1\" needed=\"0\">\n\t<Note dir=\"1\" time=\"2\"\n</Dance>\n";
  const auto load = [this](const char* file) {
    Tap('L');
    ASSERT_TRUE(ClickEntry("FileNames", file)) << file;
    ASSERT_TRUE(Click("Ok"));
    Step(0.0f);
  };
  for (const std::function<void()>& next : std::vector<std::function<void()>>{
           [&] { ASSERT_NO_FATAL_FAILURE(load("good.xml")); }, [&] { Tap(base::key::F2); }, [&] { Tap('S'); }}) {
    ASSERT_NO_FATAL_FAILURE(load("bad.xml"));
    ASSERT_NE(S(m_dance->GetOverlayText()).find("bad.xml could not be read"), std::string::npos);
    next();
    EXPECT_EQ(S(m_dance->GetOverlayText()).find("could not be read"), std::string::npos)
        << S(m_dance->GetOverlayText());
  }
}


// A save not written is said in red at the overlay's foot, naming the file, what was not saved and
// the cause: a write that fails after "ok" asked to write over a list (write_faults.h: a folder
// come into its place, its folder read-only, a full disk) with the writer's cause, a speed the
// save refuses, and the own list a hand edit left malformed, with its line. The save that then
// succeeds says so as before, not in red.
TEST_F(DanceEditorTest, ASaveNotWrittenIsSaidInRedWithItsFileAndCause) {
  const fs::path old = m_data / "gui/minigames/dance/old.xml";
  const std::string notSaved = "Error: gui/minigames/dance/old.xml: the move list could not be saved: ";
  const auto red = [this] {
    Step(0.0f);
    return RedPixels([this](int x, int y) { return Pixel(x, y); }, 0, 768 - 60, 1024, 768);
  };
  const auto saveOverOld = [this] {
    ASSERT_TRUE(Click("ok"));
    Step();
    ASSERT_NE(Window("DialogBox"), nullptr) << "the question before writing over old.xml";
  };
  const auto yes = [this] {
    ASSERT_TRUE(Click("button0"));
    Step();
  };
  for (const st_WriteFaultCase& way : WriteFaults()) {
    if (way.fault == en_WriteFault::Deleted) continue;  // gone since the question: written anew
    SCOPED_TRACE(way.name);
    std::ofstream(old) << "<Dance speed=\"1\"/>";  // another list, or the own one edited by hand
    RecordOneTap();
    Tap('F');
    ASSERT_NE(Window("DanceEditor"), nullptr);
    Window("dance_name")->m_Value.set_string("old");
    ASSERT_NO_FATAL_FAILURE(saveOverOld());
    cl_BrokenWrite broken(way.fault, old);
    if (!broken.Made()) {
      std::cout << "[ SKIPPED  ] " << way.name << ": " << broken.Why() << "\n";
      ASSERT_NO_FATAL_FAILURE(yes());
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(yes());
    const std::string overlay = S(m_dance->GetOverlayText());
    const size_t said = overlay.find(notSaved);
    ASSERT_NE(said, std::string::npos) << overlay;
    const std::string cause = overlay.substr(said + notSaved.size());
    EXPECT_FALSE(cause.empty() || cause == "could not be written") << "the writer's cause: " << overlay;
    EXPECT_GT(red(), 50) << overlay;
    broken.PutBack();
    ASSERT_NO_FATAL_FAILURE(saveOverOld());
    ASSERT_NO_FATAL_FAILURE(yes());
    EXPECT_NE(S(m_dance->GetOverlayText()).find("Saved gui/minigames/dance/old.xml"), std::string::npos);
    EXPECT_LT(red(), 5) << "a save written is not said in red";
  }
  RecordOneTap();
  Tap('F');
  Window("dance_name")->m_Value.set_string("old");
  Window("speed")->m_Value.set_string("0");
  ASSERT_TRUE(Click("ok"));
  Step();
  EXPECT_NE(S(m_dance->GetOverlayText()).find(notSaved + "Speed \"0\" is not a finite number above 0"), std::string::npos);
  EXPECT_GT(red(), 50) << S(m_dance->GetOverlayText());
  Window("speed")->m_Value.set_string("1");
  std::ofstream(old, std::ios::trunc) << "<Dance speed=\"1\">\n<Note dir=0 time=\"1\"/>\n</Dance>\n";
  ASSERT_TRUE(Click("ok"));
  Step();
  EXPECT_EQ(Question(), "") << "asked over a file that does not read";
  const std::string overlay = S(m_dance->GetOverlayText());
  EXPECT_NE(overlay.find("Error: gui/minigames/dance/old.xml: not written over: "), std::string::npos) << overlay;
  EXPECT_NE(overlay.find("line 2"), std::string::npos) << overlay;
  EXPECT_GT(red(), 50) << overlay;
}

// Over the loaded list the panel shows its name and its needed score; one above what fewer moves
// can reach is asked about, naming the cut, with the moves lost, and Yes writes the cut score.
// The list changed by another program since is asked about with the moves it would lose too.
TEST_F(DanceEditorTest, ALoadedListsNeededScoreIsCutOnlyAskedAndAChangedListCountsItsLostMoves) {
  CopyFromData("gui/minigames/dance/demo.xml");
  const fs::path demo = m_data / "gui/minigames/dance/demo.xml";
  Tap('L');
  ASSERT_TRUE(ClickEntry("FileNames", "demo.xml")) << Log();
  ASSERT_TRUE(Click("Ok"));
  Step(0.0f);
  const auto record = [this](int taps) {
    Tap(base::key::Enter);
    Step(4.0f);
    for (int i = 0; i < taps; ++i) {
      Step(0.25f);
      Tap("QAWS"[i % 4]);
    }
    Tap('F');
  };
  record(3);
  ASSERT_NE(Window("DanceEditor"), nullptr);
  EXPECT_EQ(std::string(Window("dance_name")->m_Value.get_string()), "demo") << "the loaded list's name";
  EXPECT_EQ(std::string(Window("needed")->m_Value.get_string()), "50");
  ASSERT_TRUE(Click("ok"));
  Step();
  EXPECT_EQ(Question(),
            "Needed 50 is above the best score of the recording's 3 moves: it is saved as 30.\n"
            "gui/minigames/dance/demo.xml holds 10 moves, the recording 3: 7 would be lost. Write over it?");
  ASSERT_TRUE(Click("button0"));
  Step();
  base::Variant list;
  ASSERT_TRUE(base::xml::read_file(list, base::ToolPath(demo.string())));
  int needed = -1;
  list.get_attribute_int("needed", needed);
  EXPECT_EQ(needed, 30);
  EXPECT_EQ(list.size(), 3);

  std::string edited = Slurp(demo);
  edited.insert(edited.rfind("</Dance>"), "\t<Note dir=\"1\" time=\"4\"/>\n\t<Note dir=\"2\" time=\"5\"/>\n");
  std::ofstream(demo, std::ios::binary | std::ios::trunc) << edited;
  record(2);
  ASSERT_TRUE(Click("ok"));
  Step();
  EXPECT_EQ(Question(),
            "Needed 30 is above the best score of the recording's 2 moves: it is saved as 20.\n"
            "gui/minigames/dance/demo.xml was changed by another program since the editor read it. Write the "
            "recording over it? It holds 5 moves, the recording 2: 3 would be lost.");
  // Wider than the window as one line: the box wraps it, its count whole and above the buttons.
  EXPECT_EQ(OutsideTheWindow(), std::vector<std::string>{});
  EXPECT_NE(DrawnWords().find("3 would be lost."), std::string::npos) << DrawnWords();
  const base::cl_Window* text = Below(Window("DialogBox"), "text");
  gfx::SetFont(gfx::FontExists("system"));  // the box's
  EXPECT_LT(text->m_AbsRect.top + gfx::GetTextSize(text->m_Text.c_str()).y, Window("button0")->m_AbsRect.top);
  Key(base::key::Escape);
  Step();
  EXPECT_EQ(Slurp(demo), edited) << "Escape writes nothing";
}

// The move-list browser (L) and the song browser (P) are titled by what they pick, not the
// layout's "Open file".
TEST_F(DanceEditorTest, TheMoveListAndSongBrowsersAreTitledByWhatTheyPick) {
  for (const auto& [key, title] : {std::pair<uint8_t, const char*>{'L', "Open move list"}, {'P', "Choose the song"}}) {
    SCOPED_TRACE(title);
    Tap(key);
    ASSERT_NE(Window("FileNames"), nullptr) << "no browser";
    EXPECT_EQ(S(Window("TitleBar")->m_Text), title);
    Key(base::key::Escape);
    Step();
    ASSERT_EQ(Window("FileNames"), nullptr);
  }
}

}  // namespace
}  // namespace editortest
