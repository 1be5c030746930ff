// What the scene editor panel says of itself where a modder looks: the group whose Add is off says
// why, and the browser that picks a light's picture is titled as the README names it.
#include <gtest/gtest.h>

#include <string>

#include "base/gui/GUI.h"
#include "scene_editor_fixture.h"

namespace editortest {
namespace {

// "Objects3D" takes no Add (the game draws no 3D object of a scene): selected, its Add is off and
// the panel says why where an element's summary stands; another group's Add is on, without it.
TEST_F(SceneEditor, TheObjects3DGroupSaysWhyItsAddIsOff) {
  const char* note = "Objects3D: Add is off: the game draws no 3D objects in a scene";
  for (const char* group : {"Objects3D", "Locators"}) {
    SCOPED_TRACE(group);
    ASSERT_TRUE(ClickEntry("ResourceList", group));
    Step();
    const bool objects = std::string(group) == "Objects3D";
    EXPECT_EQ(Window("Add")->HasFlag(base::WF_DISABLED), objects);
    // The words are wrapped to the room beside the panel.
    std::string drawn = DrawnWords();
    for (char& c : drawn) c = c == '\n' ? ' ' : c;
    EXPECT_EQ(drawn.find(note) != std::string::npos, objects) << drawn;
  }
}

// The light's picture is its colour: the browser Add on "Lights" opens, after the type, is titled
// "The light's colour" (its title bar, not the layout's "Open file") and shows no "Name:".
TEST_F(SceneEditor, TheLightsPictureIsPickedInABrowserTitledTheLightsColour) {
  ASSERT_TRUE(ClickEntry("ResourceList", "Lights"));
  Step();
  ASSERT_TRUE(Click("Add"));
  Step();
  ASSERT_TRUE(ClickEntry("LightTypeList", "directional light"));
  ASSERT_TRUE(Click("Ok"));
  Step();
  ASSERT_NE(Window("FileNames"), nullptr) << "no browser";
  const std::string drawn = DrawnWords();
  EXPECT_NE(drawn.find("The light's colour"), std::string::npos) << drawn;
  for (const char* unused : {"Open file", "Name:"}) EXPECT_EQ(drawn.find(unused), std::string::npos) << unused;
}

}  // namespace
}  // namespace editortest
