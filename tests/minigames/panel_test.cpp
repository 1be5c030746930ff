// The base panel's services through the probe game: the skip button and its delay, the result
// it writes, the tutorial boxes and their once key, and level XML.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../support/DemoResources.h"
#include "../support/GoldenImage.h"
#include "base/app/ICMD.h"
#include "base/data/Variant.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/image/TextureStrip.h"
#include "minigame_fixture.h"
#include "probe_game.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/minigames/MinigameRegistry.h"

namespace minigametest {
namespace {

using testsupport::st_EventCounts;

// The game's own delay, or 0.1 s with the option, whatever the game asks for.
TEST_F(MinigameTest, TheSkipButtonShowsAfterTheGamesDelayOrAfterATenthWithTheOption) {
  st_EventCounts& counts = m_counts[0];
  ASSERT_TRUE(StartProbe(counts));
  for (const bool quick : {false, true}) {
    SCOPED_TRACE(quick);
    SetQuickSkip(quick);
    Probe()->ResetPanicTimer(kProbeSkipDelay);
    int frames = 0;
    while (!Probe()->IsSkipVisible() && frames < 100) {
      Probe()->i_Minigame::Update(0.25f);
      ++frames;
    }
    EXPECT_EQ(frames, quick ? 1 : 20);
  }
}

// Only a release on the button skips; the game then counts as won and finished, and fades out
// with the pressed frame shown. A second release changes nothing; the script goes on after.
TEST_F(MinigameTest, AReleaseOnTheSkipButtonWinsTheGameAndAPressDoesNothing) {
  m_games->CompileMissing();  // the probe's data file with the skip strip
  SetQuickSkip(true);
  st_EventCounts& counts = m_counts[0];
  ASSERT_TRUE(StartProbe(counts));
  ASSERT_TRUE(StepUntilRunning());
  Step();
  Step();
  float x = 0.0f, y = 0.0f;
  ASSERT_TRUE(Probe()->GetSkipButtonCentre(x, y)) << Log();
  Mouse(base::ICMD::LEFT_DOWN, x, y);
  Step();
  EXPECT_FALSE(Probe()->IsFinished());
  EXPECT_EQ(GameStateInt("Missions/Minigames/Probe/Win"), -1);
  Mouse(base::ICMD::LEFT_UP, x + 200.0f, y);
  EXPECT_FALSE(Probe()->IsFinished()) << "a release beside the button";
  Mouse(base::ICMD::LEFT_UP, x, y);
  EXPECT_TRUE(Probe()->IsFinished());
  EXPECT_EQ(GameStateInt("Missions/Minigames/Probe/Win"), 1);
  base::ICMD again;
  again.type = base::ICMD::LEFT_UP;
  again.mouseX = static_cast<uint16_t>(x), again.mouseY = static_cast<uint16_t>(y);
  EXPECT_FALSE(Probe()->HitSkipButton(again, 0.0f, 0.0f, Probe()->m_Scale));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(counts.executed, 1);
  EXPECT_EQ(GameStateInt("Missions/Minigames/Probe/Win"), 1);
}

// The frame of a running game: its own picture, the first tutorial box in its hold and the skip
// button with its tooltip under the mouse, against the stored picture.
TEST_F(MinigameTest, TheSkipButtonTooltipAndTutorialBoxAreDrawnOverTheGame) {
  ASSERT_GT(testsupport::LoadDemoResources(QUILLANE_DATA_DIR, m_dir, {"gui/skin/dialog_"}, {"tooltip", "tutorial"},
                                           "probe_resources.xml"),
            0);
  ASSERT_TRUE(PointAtTheProbesSkipButton());
  ASSERT_TRUE(Probe()->TriggerTutorial(Probe()->GetMissionPath(), "Start", false));
  for (int i = 0; i < 8; ++i) Step();
  ASSERT_NE(Probe()->GetActiveTutorial(), nullptr);
  EXPECT_EQ(Probe()->GetActiveTutorial()->m_Alpha, 255.0f);
  EXPECT_TRUE(testsupport::MatchesGoldenPng(QUILLANE_TEST_DIR "/golden/probe_skip_tutorial.png", m_pixels, kWidth,
                                            kHeight));
}

// The skip button's tooltip reads as the language's text table has it, in English and German: its
// key ("#minig0_456") had no entry, and the window showed the key with the text.
TEST_F(MinigameTest, TheSkipButtonsTooltipIsTheLanguagesText) {
  ASSERT_GT(testsupport::LoadDemoResources(QUILLANE_DATA_DIR, m_dir, {"gui/skin/dialog_"}, {"tooltip", "tutorial"},
                                           "probe_resources.xml"),
            0);
  const base::Variant* localization = CopyTextTables();
  ASSERT_NE(localization, nullptr);
  ASSERT_TRUE(PointAtTheProbesSkipButton());
  for (const auto& [language, tooltip] : {std::pair{"English", "Skip this minigame"},
                                          std::pair{"German", "Dieses Minispiel \xC3\xBC" "berspringen"}}) {
    SCOPED_TRACE(language);
    base::Variant texts;
    texts.copy(*localization);
    texts.attribute("Language")->set_string(language);
    ASSERT_TRUE(base::sys::InitTextsystem(texts));
    std::vector<gfx::st_DrawnText> drawn;
    gfx::TraceDrawnText(&drawn);
    Step();
    gfx::TraceDrawnText(nullptr);
    bool shown = false;
    for (const gfx::st_DrawnText& t : drawn) {
      EXPECT_NE(t.text.front(), '#') << "a key drawn: " << t.text;
      shown = shown || t.text == tooltip;
    }
    EXPECT_TRUE(shown) << "no tooltip \"" << tooltip << "\"";
  }
}

// Two boxes of one trigger show one after the other, each for its full time; a click while a box
// fades in is swallowed without shortening it, a click while it holds starts its last second.
TEST_F(MinigameTest, TutorialBoxesOfOneTriggerShowInTurnForTheirFullTime) {
  st_EventCounts& counts = m_counts[0];
  ASSERT_TRUE(StartProbe(counts));
  cl_ProbeGame& game = *Probe();
  ASSERT_TRUE(game.TriggerTutorial(game.GetMissionPath(), "Start", false));
  base::ICMD press, release;
  press.type = base::ICMD::LEFT_DOWN;
  release.type = base::ICMD::LEFT_UP;
  auto framesOf = [&](const char* text, bool clickInFadeIn) {
    int frames = 0;
    while (game.GetActiveTutorial() && game.GetActiveTutorial()->m_Text == text && frames < 200) {
      EXPECT_TRUE(game.UpdateTutorial(0.1f));
      if (frames == 1 && clickInFadeIn) {
        EXPECT_TRUE(game.HandleTutorialInput(press));
        EXPECT_TRUE(game.HandleTutorialInput(release));
      }
      ++frames;
    }
    return frames;
  };
  const int first = framesOf("#probe0_1 First box", true);
  const int second = framesOf("#probe0_2 Second box", false);
  EXPECT_EQ(first, second);
  EXPECT_GE(first * 0.1f, kProbeTutorialTime);
  EXPECT_LE(first * 0.1f, kProbeTutorialTime + 1.0f);
  EXPECT_EQ(game.GetTutorialCount(), 1) << "shown boxes leave the list";
  EXPECT_FALSE(game.UpdateTutorial(0.1f)) << "the Win box is not armed";

  // A click in the hold (after its first second in full view) leaves one second of fade-out.
  ASSERT_TRUE(game.TriggerTutorial(game.GetMissionPath(), "Win", false));
  for (int i = 0; i < 17; ++i) game.UpdateTutorial(0.1f);
  EXPECT_TRUE(game.HandleTutorialInput(press));
  EXPECT_TRUE(game.HandleTutorialInput(release));
  int left = 0;
  while (game.GetActiveTutorial() && left < 100) game.UpdateTutorial(0.1f), ++left;
  EXPECT_LE(left, 12);
}

// A box that ran its time gives way to the next: a click 0.2 s into the next one's full view was
// meant for the box before and leaves it open, and so does the release, 1.2 s in, of a press made
// 0.3 s in; a click from its first second on closes it. A press on the board before a box came is
// the board's: its release, once the box takes clicks, leaves the box open.
TEST_F(MinigameTest, AClickInTheFirstSecondOfANewBoxIsNotTakenForIt) {
  st_EventCounts& counts = m_counts[0];
  ASSERT_TRUE(StartProbe(counts));
  cl_ProbeGame& game = *Probe();
  base::ICMD press, release;
  press.type = base::ICMD::LEFT_DOWN;
  release.type = base::ICMD::LEFT_UP;
  auto run = [&game](float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10.0f + 0.5f); ++i) game.UpdateTutorial(0.1f);
  };
  auto stillOpen = [&game](const char* text) {
    const auto* box = game.GetActiveTutorial();
    return box && box->m_Text == text && box->m_Remaining > 1.0f;
  };
  EXPECT_FALSE(game.HandleTutorialInput(press)) << "no box: the press is the board's";
  ASSERT_TRUE(game.TriggerTutorial(game.GetMissionPath(), "Start", false));
  for (int i = 0; i < 20 && !game.IsPlayCondition("idle"); ++i) game.UpdateTutorial(0.1f);
  run(1.5f);
  EXPECT_TRUE(game.HandleTutorialInput(release));
  EXPECT_TRUE(stillOpen("#probe0_1 First box")) << "the release of a press made before the box came";

  for (int i = 0; i < 200 && game.GetActiveTutorial() && game.GetActiveTutorial()->m_Text == "#probe0_1 First box";
       ++i)
    game.UpdateTutorial(0.1f);
  for (int i = 0; i < 20 && !game.IsPlayCondition("idle"); ++i) game.UpdateTutorial(0.1f);
  ASSERT_TRUE(stillOpen("#probe0_2 Second box")) << "the second box stands in full view";
  float x = 0.0f, y = 0.0f;
  EXPECT_FALSE(game.GetPlayTarget("tutorial", x, y)) << "a click would not close it yet";

  run(0.2f);
  EXPECT_TRUE(game.HandleTutorialInput(press));
  EXPECT_TRUE(game.HandleTutorialInput(release));
  run(0.1f);
  EXPECT_TRUE(stillOpen("#probe0_2 Second box")) << "a click 0.2 s after the change";
  EXPECT_TRUE(game.HandleTutorialInput(press));
  run(0.9f);
  EXPECT_TRUE(game.HandleTutorialInput(release));
  EXPECT_TRUE(stillOpen("#probe0_2 Second box")) << "the release of a press made 0.3 s after the change";

  EXPECT_TRUE(game.GetPlayTarget("tutorial", x, y));
  EXPECT_TRUE(game.HandleTutorialInput(press));
  EXPECT_TRUE(game.HandleTutorialInput(release));
  EXPECT_FALSE(stillOpen("#probe0_2 Second box")) << "a click 1.2 s after the change starts the fade-out";
}

// A help box must have been seen before a click closes it: a second in full view, shown in at
// least three pictures by the time of the click. Two long frames of 1.2 s are too short a look
// for a click in the second, read before the next frame or, as a window reads it, after it. At
// any frame length a click closes the box from the first picture on which it is due, and not one
// sooner.
TEST_F(MinigameTest, AHelpBoxIsClosedByAClickOnlyOnceSeenASecondInThreePictures) {
  struct cl_Box {
    cl_ProbeGame game{10.0f};  // the games' display time
    explicit cl_Box(float frame) {
      game.SetMissionPath("Missions/Minigames/Probe");
      EXPECT_TRUE(game.TriggerTutorial(game.GetMissionPath(), "Start", false));
      // Up to the first picture that shows it in full view.
      for (int i = 0; i < 200 && !game.IsPlayCondition("idle"); ++i) game.UpdateTutorial(frame);
      EXPECT_TRUE(game.IsPlayCondition("idle"));
    }
    // A click on the box while it holds; true when it starts the box's fade-out.
    bool Closes(int picturesAgo) {
      EXPECT_TRUE(game.IsPlayCondition("idle")) << "the box no longer holds";
      base::ICMD press, release;
      press.type = base::ICMD::LEFT_DOWN;
      release.type = base::ICMD::LEFT_UP;
      press.picturesAgo = release.picturesAgo = static_cast<uint8_t>(picturesAgo);
      EXPECT_TRUE(game.HandleTutorialInput(press));
      EXPECT_TRUE(game.HandleTutorialInput(release));
      return game.GetActiveTutorial() && game.GetActiveTutorial()->m_Remaining <= 1.0f;
    }
  };
  {
    cl_Box box(1.2f);
    box.game.UpdateTutorial(1.2f);
    EXPECT_FALSE(box.Closes(0)) << "a click in the second long frame";
  }
  {
    cl_Box box(1.2f);
    box.game.UpdateTutorial(1.2f);
    box.game.UpdateTutorial(1.2f);  // made while the hand clicked
    EXPECT_FALSE(box.Closes(1)) << "the same click read a frame later";
  }
  for (const float frame : {1.0f / 60.0f, 0.1f, 0.3f, 1.2f}) {
    SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
    cl_Box box(frame);
    int pictures = 1;
    float seen = 0.0f;  // since the first picture in full view
    for (; pictures < 200; ++pictures, seen += frame) {
      const bool due = pictures >= 3 && seen >= 1.0f;  // summed as the game sums its frames
      const bool closes = box.Closes(0);
      EXPECT_EQ(closes, due) << "a click after " << pictures << " pictures and " << seen << " s";
      if (closes || due) break;
      box.game.UpdateTutorial(frame);
    }
    EXPECT_LT(pictures, 200) << "no click ever closed it";
  }
}

// Every help box of every game, in English and in German, at frames of a tenth of a second: a
// click at every frame from the first of its fade-in on is let go until it has stood a second in
// full view, and the first click after that closes it (the Sabotage boxes stood 21 s and 23 s
// when a click only hurried them to their reading time). A double click whose second press comes
// in that first due frame is let go whole, its first press having come too soon. Left alone, each
// box goes by itself after its display time, or once its long text can be read.
TEST_F(MinigameTest, EveryHelpBoxOfEveryGameIsClosedByAClickOnceSeenAndNotSooner) {
  const base::Variant* localization = CopyTextTables();
  ASSERT_NE(localization, nullptr);
  constexpr float kFrame = 0.1f;
  constexpr int kDueFrame = 10;  // pictures in full view before the click's, at a tenth of a second
  base::ICMD press, release, pair;
  press.type = base::ICMD::LEFT_DOWN;
  release.type = base::ICMD::LEFT_UP;
  pair.type = base::ICMD::DOUBLE_CLICK;
  auto click = [&](quillane::i_Minigame& game) {
    EXPECT_TRUE(game.HandleTutorialInput(press));
    EXPECT_TRUE(game.HandleTutorialInput(release));
  };
  auto inFullView = [](const quillane::st_Tutorial& box) { return box.m_FadeTimer == 0.0f && box.m_Remaining > 1.0f; };
  enum en_Hand { CLICKS, DOUBLE_CLICK, NONE };
  int boxes = 0;
  for (const char* language : {"English", "German"}) {
    base::Variant texts;
    texts.copy(*localization);
    texts.attribute("Language")->set_string(language);
    ASSERT_TRUE(base::sys::InitTextsystem(texts)) << language;
    for (int g = 0; const char* name = quillane::RegisteredGameName(g); ++g) {
      for (const en_Hand hand : {CLICKS, DOUBLE_CLICK, NONE}) {
        std::unique_ptr<quillane::i_Minigame> game(quillane::MakeGame(name));
        ASSERT_NE(game, nullptr) << name;
        std::vector<std::string> triggers;
        for (const quillane::st_Tutorial& t : game->GetTutorials())
          if (std::find(triggers.begin(), triggers.end(), t.m_Trigger.c_str()) == triggers.end())
            triggers.emplace_back(t.m_Trigger.c_str());
        for (const std::string& trigger : triggers) {
          ASSERT_TRUE(game->TriggerTutorial("", trigger.c_str(), false));
          while (const quillane::st_Tutorial* box = game->GetActiveTutorial()) {
            base::tString<base::BaseUnicodeString> shown;
            base::sys::Localize(box->m_Text.c_str(), shown);
            const std::string text = base::str::convert_unicode_to_string(shown).c_str();
            SCOPED_TRACE(std::string(language) + ", " + name + ", " +
                         (hand == CLICKS ? "clicked" : hand == DOUBLE_CLICK ? "double-clicked" : "left alone") + ": " +
                         text);
            ASSERT_NE(text.front(), '#') << "no text for the box";
            // From the first frame of its fade-in to its first picture in full view.
            int frames = 0;
            for (; frames < 100 && !inFullView(*box); ++frames) {
              game->UpdateTutorial(kFrame);
              if (hand == CLICKS) click(*game);
            }
            ASSERT_TRUE(inFullView(*box)) << "never in full view";
            int pictures = 0;  // in full view before this one
            for (; pictures < 1000 && box->m_Remaining > 1.0f; ++pictures) {
              if (hand == CLICKS) click(*game);
              if (hand == DOUBLE_CLICK && pictures == kDueFrame - 1) click(*game);
              if (hand == DOUBLE_CLICK && pictures == kDueFrame) {
                EXPECT_TRUE(game->HandleTutorialInput(pair));
                click(*game);
                EXPECT_GT(box->m_Remaining, 1.0f) << "closed by a double click begun too soon";
              }
              // A click of its own, past the double click's time.
              if (hand == DOUBLE_CLICK && pictures == kDueFrame + 3) click(*game);
              if (box->m_Remaining <= 1.0f) break;
              game->UpdateTutorial(kFrame);
            }
            const float reading = static_cast<float>(shown.size()) / 15.0f - 0.5f;
            if (hand == CLICKS) {
              EXPECT_EQ(pictures, kDueFrame) << "closed a click at another picture than the first due";
            } else if (hand == DOUBLE_CLICK) {
              EXPECT_EQ(pictures, kDueFrame + 3) << "the click after the double click";
            } else {
              EXPECT_GE(pictures * kFrame + 0.01f, std::max(9.0f, reading)) << "went before its time";
              EXPECT_LE(pictures * kFrame, std::max(9.0f, reading) + 0.5f) << "stood past its time";
            }
            for (int i = 0; i < 40 && game->GetActiveTutorial() == box; ++i) game->UpdateTutorial(kFrame);
            ASSERT_NE(game->GetActiveTutorial(), box) << "it never went";
            ++boxes;
          }
        }
      }
    }
  }
  EXPECT_GE(boxes, 3 * 2 * 13) << "every game's boxes in both languages, three ways each";
}

// With once the trigger's key in the game state arms a box only the first time; a box armed
// later but standing earlier in the list is shown first.
TEST_F(MinigameTest, AOnceTriggerArmsOnlyTheFirstTimeAndTheListOrderDecides) {
  st_EventCounts& counts = m_counts[0];
  ASSERT_TRUE(StartProbe(counts));
  cl_ProbeGame& game = *Probe();
  EXPECT_TRUE(game.TriggerTutorial(game.GetMissionPath(), "Win", true));
  EXPECT_EQ(GameStateInt("Missions/Minigames/Probe/TutorialTriggerWin"), 1);
  EXPECT_FALSE(game.TriggerTutorial(game.GetMissionPath(), "Win", true));
  EXPECT_TRUE(game.TriggerTutorial(game.GetMissionPath(), "Start", false));
  ASSERT_NE(game.GetActiveTutorial(), nullptr);
  EXPECT_EQ(game.GetActiveTutorial()->m_Text, "#probe0_1 First box");
  int shown = 0;
  for (int i = 0; i < 300 && game.UpdateTutorial(0.1f); ++i)
    if (game.GetActiveTutorial() && game.GetActiveTutorial()->m_Trigger == "Win" && shown == 0) shown = i;
  EXPECT_GT(shown, 0) << "the Win box comes after both Start boxes";
  EXPECT_EQ(game.GetTutorialCount(), 0);
}

// Level XML: a loose file is parsed; a missing or malformed one leaves the output untouched.
TEST_F(MinigameTest, LevelXmlIsReadFromLooseFilesAndFailuresLeaveTheOutputAlone) {
  st_EventCounts& counts = m_counts[0];
  ASSERT_TRUE(StartProbe(counts));
  Write("gui/minigames/probe/level.xml", "<Level size=\"3\"><Row/></Level>");
  Write("gui/minigames/probe/broken.xml", "<Level size=\"3\"><Row>");
  base::Variant level;
  ASSERT_TRUE(Probe()->ReadMinigameData(level, "gui/minigames/probe/level.xml"));
  int size = 0;
  EXPECT_TRUE(level.get_attribute_int("size", size) && size == 3);
  for (const char* member : {"gui/minigames/probe/missing.xml", "gui/minigames/probe/broken.xml",
                             static_cast<const char*>(nullptr)}) {
    base::Variant kept;
    kept.set_int(7);
    EXPECT_FALSE(Probe()->ReadMinigameData(kept, member));
    EXPECT_EQ(kept.get_int(), 7);
  }
}

}  // namespace
}  // namespace minigametest
