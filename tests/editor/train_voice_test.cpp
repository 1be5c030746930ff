// The train editor speaks as the other editors do: a value its option panels refuse is said in
// red, in the log, on lines that stand inside the panel (fitted as the question box fits its text);
// a save is logged; a station name is bounded as a savegame's name is; every file browser it opens
// is titled by what it picks; and Escape leaves it from any panel. The panels said a refusal in
// black and nowhere else, "... is not a whole number from 0 to 50" cut at the panel's edge.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/app/KeyCode.h"
#include "base/gui/GUI.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "train_editor_fixture.h"

namespace editortest {
namespace {

// The drawn lines of the panel's red line in the frame draw() draws, each inside the panel and the
// window: none cut.
void ExpectDrawnInside(const std::function<void()>& draw, base::cl_Window& sheet, const std::string& why) {
  std::vector<gfx::st_DrawnText> texts;
  gfx::TraceDrawnText(&texts);
  draw();
  gfx::TraceDrawnText(nullptr);
  const base::st_ScreenRect& box = sheet.m_AbsRect;
  const float below = Below(&sheet, "Why")->m_AbsRect.top;  // the field's text and the captions above it aside
  const float width = static_cast<float>(base::sys::GetWindowWidth());
  std::string drawn;
  for (const gfx::st_DrawnText& t : texts) {
    std::string line = t.text.substr(0, t.text.find_last_not_of(' ') + 1);
    for (char& c : line) c = c == '\n' ? ' ' : c;
    if (t.top < below - 1.0f || why.find(line) == std::string::npos) continue;
    drawn += (drawn.empty() ? "" : " ") + line;
    EXPECT_TRUE(t.left >= box.left && t.right <= box.right && t.top >= box.top && t.bottom <= box.bottom)
        << "\"" << t.text << "\" outside the panel";
    EXPECT_TRUE(t.left >= 0.0f && t.right <= width) << "\"" << t.text << "\" outside the window";
  }
  EXPECT_EQ(drawn, why) << "not drawn whole";
}

// Each option panel refuses a long text in each of its fields: the refusal, naming the field, is
// drawn in red below its buttons, whole and inside the panel, with an "ERROR:" line in the log;
// the panel stays open.
TEST_F(TrainEditorTest, AnOptionPanelsRefusalIsRedLoggedAndDrawnInsideThePanel) {
  Command("AddNode", 200.0f, 300.0f);
  const int h = Half();
  const std::string typed = "a_number_of_stations_written_out_in_full";
  const struct {
    const char* panel;
    std::function<void()> open;
    const char* ok;
    const char* field;
    const char* named;
  } fields[] = {
      {"TrainTravelNodeOptions", [&] { Popup(200 + h, 300 + h, "NodeSettings"); }, "SaveNodeSettings",
       "DestinationDistance", "Destination distance"},
      {"TrainTravelNodeOptions", [&] { Popup(200 + h, 300 + h, "NodeSettings"); }, "SaveNodeSettings", "OriginDistance",
       "Origin distance"},
      {"TrainTravelPlayOptions", [&] { Popup(900, 650, "Play"); }, "SavePlayOptions", "NumOfOutOfOrder",
       "Closed stations"},
      {"TrainTravelPlayOptions", [&] { Popup(900, 650, "Play"); }, "SavePlayOptions", "NumOfAgents", "Agents"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.named);
    f.open();
    base::cl_Window* sheet = Window(f.panel);
    ASSERT_NE(sheet, nullptr);
    Below(sheet, f.field)->m_Value.set_string(typed.c_str());
    ASSERT_TRUE(Click(f.ok));
    Step();
    ASSERT_EQ(Window(f.panel), sheet) << "the panel closed";
    const base::cl_Window* line = Below(sheet, "Why");
    ASSERT_NE(line, nullptr);
    std::string why = line->m_Text.c_str();
    for (char& c : why) c = c == '\n' ? ' ' : c;
    EXPECT_EQ(why.rfind(std::string(f.named) + " \"" + typed + "\" is not a whole number from 0 to ", 0), 0u) << why;
    EXPECT_TRUE(line->HasFlag(base::WF_FAILURE)) << "not said in red";
    EXPECT_NE(Log().find("ERROR: traintravel editor: " + why), std::string::npos) << "not logged\n" << Log();
    ExpectDrawnInside([this] { Step(0.0f); }, *sheet, why);
    Key(base::key::Escape);
    Step();
  }
}

// A station's name is shown on the board as a savegame's name is in its row: one of twenty
// characters (letters of two bytes among them) is taken, saved and logged as saved; one of 21 and
// one of a thousand are refused, naming the length, and the level keeps the name it had.
TEST_F(TrainEditorTest, AStationNameIsAtMostASavegamesNameLongAndASaveIsLogged) {
  Command("AddNode", 200.0f, 300.0f);
  const int h = Half();
  const std::string longest = "Überseeplatz Süd 123";  // 20 characters, 22 bytes
  const struct {
    std::string name;
    int characters;
    bool taken;
  } names[] = {{longest, 20, true}, {longest + "4", 21, false}, {std::string(1000, 'n'), 1000, false}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.characters);
    Popup(200 + h, 300 + h, "NodeSettings");
    base::cl_Window* sheet = Window("TrainTravelNodeOptions");
    ASSERT_NE(sheet, nullptr);
    Below(sheet, "NodeName")->m_Value.set_string(n.name.c_str());
    ASSERT_TRUE(Click("SaveNodeSettings"));
    Step();
    if (!n.taken) {
      ASSERT_NE(Window("TrainTravelNodeOptions"), nullptr) << "taken";
      std::string why = Below(sheet, "Why")->m_Text.c_str();
      for (char& c : why) c = c == '\n' ? ' ' : c;
      EXPECT_NE(why.find("is " + std::to_string(n.characters) +
                         " characters long: a name shown on the board takes "
                         "at most 20"),
                std::string::npos)
          << why;
      ExpectDrawnInside([this] { Step(0.0f); }, *sheet, why);
      Key(base::key::Escape);
      Step();
    }
    EXPECT_EQ(S(Node(0).m_Name), longest);
    if (n.taken) {
      Popup(800, 600, "SaveAs");
      Answer("named");
      EXPECT_NE(Log().find("Traintravel editor: saved gui/minigames/traintravel/named.xml"), std::string::npos)
          << Log();
    }
  }
  EXPECT_NE(ReadText("gui/minigames/traintravel/named.xml").find("Name=\"" + longest + "\""), std::string::npos);
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// Every file browser the editor opens is titled by what it picks, not the layout's "Open file".
TEST_F(TrainEditorTest, EveryBrowserItOpensIsTitledByWhatItPicks) {
  Command("AddNode", 200.0f, 300.0f);
  Popup(800, 600, "SaveAs");
  Answer("titled");
  const struct {
    const char* command;
    const char* title;
  } browsers[] = {{"Load", "Open level"},
                  {"LoadScenario", "Open scenario"},
                  {"SetBackground", "Choose the background"},
                  {"Save", "Save level"}};
  for (const auto& b : browsers) {
    SCOPED_TRACE(b.command);
    Popup(800, 600, b.command);
    ASSERT_NE(Window("FileNames"), nullptr) << "no browser";
    EXPECT_EQ(S(Window("TitleBar")->m_Text), b.title);
    EXPECT_EQ(DrawnWords().find("Open file"), std::string::npos);
    Key(base::key::Escape);
    Step();
    ASSERT_EQ(Window("FileNames"), nullptr) << "Escape left the browser open";
  }
}

// Escape leaves the editor from every panel it opens, a board saved (nothing to ask about): the
// popups of the board, of a station and of the play-test, the station and play options (shown, and
// used), the name and file name dialogs and the browser. Each Escape closes what is on top; the
// last leaves the editor. Once a modder used the station and play panels, Escape did not leave.
TEST_F(TrainEditorTest, EscapeLeavesTheEditorFromEveryPanel) {
  Command("AddNode", 200.0f, 300.0f);
  Popup(800, 600, "SaveAs");
  Answer("esc");
  const int h = Half();
  const auto rightClick = [&](int x, int y) {
    Mouse(base::ICMD::MOUSE_MOVE, x, y);
    Mouse(base::ICMD::RIGHT_DOWN, x, y);
    Mouse(base::ICMD::RIGHT_UP, x, y);
    Step();
  };
  const struct {
    const char* panel;
    std::function<void()> open;
    int escapes;  // the panels on top, the editor's own way out last
  } panels[] = {
      {"the board's popup", [&] { rightClick(600, 200); }, 2},
      {"a station's popup", [&] { rightClick(200 + h, 300 + h); }, 2},
      {"the station options", [&] { Popup(200 + h, 300 + h, "NodeSettings"); }, 2},
      {"the station options used",
       [&] {
         Popup(200 + h, 300 + h, "NodeSettings");
         ASSERT_TRUE(Click("SaveNodeSettings"));
         Step();
       },
       1},
      {"the name dialog", [&] { Popup(200 + h, 300 + h, "SetName"); }, 2},
      {"the play options", [&] { Popup(900, 650, "Play"); }, 2},
      {"the play options kept",
       [&] {
         Popup(900, 650, "Play");
         ASSERT_TRUE(Click("SavePlayOptions"));
         Step();
       },
       1},
      // The play-test is left before the editor.
      {"the play options started",
       [&] {
         Popup(900, 650, "Play");
         ASSERT_TRUE(Click("Start"));
         Step();
       },
       2},
      {"the play-test's popup",
       [&] {
         Popup(900, 650, "PlayQuick");
         rightClick(600, 200);
       },
       3},
      {"the file name dialog", [&] { Popup(800, 600, "SaveAs"); }, 2},
      {"the level browser", [&] { Popup(800, 600, "Load"); }, 2},
  };
  for (const auto& p : panels) {
    SCOPED_TRACE(p.panel);
    p.open();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(m_train->HasUnsavedChanges()) << "nothing to ask about";
    for (int i = 1; i <= p.escapes; ++i) {
      ASSERT_NE(Window("TrainTravelGame"), nullptr) << "left at Escape " << i - 1 << " with a panel on top";
      Key(base::key::Escape);
      Step();
    }
    EXPECT_EQ(Window("TrainTravelGame"), nullptr) << "still open after " << p.escapes << " Escapes";
    if (Window("TrainTravelGame")) return;
    // Opened again on the saved board.
    ASSERT_TRUE(Menu("TrainTravel"));
    Step();
    m_train = dynamic_cast<quillane::cl_TrainTravelEditor*>(Window("TrainTravelGame"));
    ASSERT_NE(m_train, nullptr);
    ASSERT_TRUE(SelectFile("esc.xml", "MinigameLoadXML"));
    Step();
  }
}

}  // namespace
}  // namespace editortest
