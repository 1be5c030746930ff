// The editor entered from the game, walked under the crawler's hands (crawler_fixture.h): the
// window's close request then goes to the game's quit confirmation.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "base/gui/GUI.h"
#include "base/system.h"
#include "crawler_fixture.h"
#include "quillane/frame/CustomQuit.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/gui/Messagebox.h"

namespace editortest {

// The editor entered from the game, whose quit confirmation takes the window's close request (the
// editor installs none then): over a level editor's unsaved work its box names that work, not
// only "quit the game?"; Cancel keeps the program and the work, Ok ends the program.
TEST_F(EditorCrawl, ClosingTheWindowFromTheGameNamesTheUnsavedWork) {
  m_frame->InstallQuitModule(new cl_CustomQuitModule());
  cl_CustomQuitModule* quit = m_frame->GetQuitModule();
  const std::set<base::cl_Window*> bare = Shown();
  for (const auto& [editor, title] : {std::pair{"TrainTravel", "Train travel editor"}, {"Dance", "Dance editor"}}) {
    SCOPED_TRACE(editor);
    for (const bool ok : {false, true}) {
      ASSERT_NO_FATAL_FAILURE(WithUnsavedWork(editor));
      ASSERT_TRUE(base::sys::CustomQuit());
      cl_Messagebox* box = quit->GetMessageBox();
      ASSERT_NE(box, nullptr);
      const base::tString<base::BaseUnicodeString>& text = box->GetMessageText();
      const std::string shown(text.c_str(), text.c_str() + text.size());  // the question is ASCII
      EXPECT_EQ(shown, std::string(title) + " has unsaved work. Quit and discard it?");
      Step();
      ASSERT_TRUE(PressMiddle(box->FindByLabel(ok ? "Ok" : "Cancel")));
      Step();
      Step();
      EXPECT_EQ(m_system->GetQuit(), ok);
      EXPECT_TRUE(Unsaved()) << "the work is kept while the program runs";
      // The program would end here; the next round goes on in it.
      m_system->SetQuit(false);
      quit->Enable(false);
    }
    CloseAllBut(bare);
  }
}

}  // namespace editortest
