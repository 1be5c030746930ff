// Odo answers a token dropped on him with what is true: the telegram, still in code, is one he
// cannot read yet; once the Decoder has read it, the same drop, his ledger returned, gives the
// pass. The demo game runs in the Office on a copy of its data, in English and in German, its
// mini-games counting as won; each token is picked up from the bar and dropped with a second
// click where its target shows, as the player does it.
#include <gtest/gtest.h>

#include <string>

#include "base/data/Variant.h"
#include "base/system.h"
#include "base/text/Textsystem.h"
#include "demo_game_fixture.h"
#include "quillane/session/InventoryTokens.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"

namespace quillane::officedrops {
namespace {

constexpr float kDropStep = 0.1f;
constexpr int kDropIdleFrames = int(60.0f / kDropStep);

struct st_Language {
  const char* name;
  const char* stillInCode;  // Odo's answer to the telegram before it is decoded
};

// The test's name shows the language, not the record's bytes.
void PrintTo(const st_Language& language, std::ostream* out) { *out << language.name; }

class OfficeDrops : public sessiontest::DemoGameTest, public ::testing::WithParamInterface<st_Language> {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    if (IsSkipped()) return;
    base::Variant texts;
    texts.copy(*base::sys::GetConfig().get_element("Localization"));
    texts.attribute("Language")->set_string(GetParam().name);
    ASSERT_TRUE(base::sys::InitTextsystem(texts)) << GetParam().name;
    UntilIdle();  // the greeting at the door
  }

  void Frame() {
    m_time += kDropStep;
    m_system->Update(m_time, kDropStep);
  }
  bool Idle() {
    const cl_GameActionQueue& queue = m_session->GetActionQueue();
    return !queue.IsBusy() && !queue.HasPendingEvents() && !m_session->GetDialogCtrl().IsActive();
  }
  void UntilIdle() {
    for (int i = 0; i < kDropIdleFrames && !Idle(); ++i) Frame();
    ASSERT_TRUE(Idle()) << Log();
  }
  // The line Odo's answer starts with, for the token dropped on him, as the player reads it.
  std::string Answer(const char* token) {
    UntilIdle();
    const std::string line = DropAndHear(
        token,
        [this] {
          const cl_Stage* stage = m_session->GetStage();
          const base::tRectf r = stage->GetCharacterScreenRect(stage->GetCharacter("Odo"));
          return base::tVector2<float>((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
        },
        [this] { Frame(); }, int(3.0f / kDropStep));
    base::tString<base::BaseUnicodeString> shown;
    base::sys::Localize(line.c_str(), shown);
    base::tString<base::BaseString> text;
    for (const char16_t* c = shown.c_str(); *c; ++c) base::AppendUtf8(text, *c);  // no surrogates in the demo
    return line.substr(0, line.find(' ')) + " " + text.c_str();
  }
};

TEST_P(OfficeDrops, TheTelegramStillInCodeIsOneOdoCannotReadAndOnceDecodedItGivesThePass) {
  AcquireTokenDirect("T1_Telegram");
  EXPECT_EQ(Answer("T1_Telegram"), std::string("#token0_8 ") + GetParam().stillInCode);
  EXPECT_EQ(GetTokenCount("T1_Telegram"), 1) << "it goes back to the bar";

  // The code book on the telegram: the Decoder, won, reads it into the message.
  AcquireTokenDirect("T1_Codebook");
  ASSERT_NO_FATAL_FAILURE(UntilIdle());
  const std::string decoding = DropAndHear(
      "T1_Codebook",
      [this] {
        const cl_Token* telegram = m_session->GetTokenBar()->FindToken("T1_Telegram");
        return base::tVector2<float>(telegram->m_Rect.x + 32.0f, telegram->m_Rect.y + 32.0f);
      },
      [this] { Frame(); }, int(3.0f / kDropStep));
  EXPECT_EQ(decoding.substr(0, decoding.find(' ')), "#token0_1");
  ASSERT_NO_FATAL_FAILURE(UntilIdle());
  ASSERT_EQ(GetTokenCount("T1_Message"), 1) << Log();
  EXPECT_EQ(GetTokenCount("T1_Telegram"), 0);

  AcquireTokenDirect("T1_Ledger");
  EXPECT_EQ(Answer("T1_Ledger").substr(0, 9), "#odo0_10 ");
  const std::string pass = Answer("T1_Message");
  EXPECT_EQ(pass.substr(0, 9), "#odo0_11 ") << pass;
  ASSERT_NO_FATAL_FAILURE(UntilIdle());
  EXPECT_EQ(GetTokenCount("T1_Pass"), 1);
  EXPECT_EQ(GetTokenCount("T1_Message"), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, OfficeDrops,
                         ::testing::Values(st_Language{"English", "That telegram is still in code, courier. I "
                                                                  "cannot read it yet."},
                                           st_Language{"German", "Das Telegramm ist ja noch verschlüsselt, "
                                                                 "Kurierin. So kann ich es nicht lesen."}),
                         [](const ::testing::TestParamInfo<st_Language>& language) {
                           return std::string(language.param.name);
                         });

}  // namespace
}  // namespace quillane::officedrops
