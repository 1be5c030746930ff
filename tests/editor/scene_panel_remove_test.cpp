// The scene panel's "Remove" takes an element out of the project file on disk: driven by the
// pointer, it asks first, naming the element and the file; No (Escape) keeps the file byte for
// byte, Yes takes out that element and no other.
#include <gtest/gtest.h>

#include <string>

#include "editor_fixture.h"

namespace editortest {
namespace {

TEST_F(EditorTest, ThePanelsRemoveAsksFirstNamingTheElementAndTheProjectFile) {
  ASSERT_NE(Open("Office"), nullptr);
  ASSERT_TRUE(Menu("Editor"));
  Step();
  const std::string project = ReadText("Scenes/Office/ProjectFile.xml");
  ASSERT_TRUE(OpenBranch("ResourceList", "StageElements"));
  ASSERT_TRUE(ClickEntry("ResourceList", "desk"));
  Step();
  for (const bool yes : {false, true}) {
    ASSERT_TRUE(Click("Remove"));
    Step();
    EXPECT_EQ(Question(), "Remove the StageElements element \"desk\" from Scenes/Office/ProjectFile.xml?");
    ASSERT_TRUE(AnswerQuestion(yes));
    if (!yes) {
      EXPECT_TRUE(ReadText("Scenes/Office/ProjectFile.xml") == project) << "No changed the project";
    }
  }
  const std::string after = ReadText("Scenes/Office/ProjectFile.xml");
  EXPECT_EQ(after.find("label=\"desk\""), std::string::npos);
  EXPECT_NE(after.find("label=\"lamp\""), std::string::npos);
}

}  // namespace
}  // namespace editortest
