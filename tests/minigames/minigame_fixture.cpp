/*
 * Runs mini-games inside a session for tests. SetUp turns mini-games on and the quick-skip option
 * off, copies the generated skip strip and game art into the test folder, and registers a probe
 * game after the manager's own games. The helpers then start games with a counting event, step
 * frames until a game runs or the manager is idle, and press help boxes and skip buttons where the
 * game reports them. They also read and write game-state values by path, so SetUp must have run
 * for m_games and m_session to be set.
 */
#include "minigame_fixture.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>

#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/math/Random.h"
#include "base/app/ICMD.h"
#include "base/system.h"
#include "quillane/minigames/Minigame.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/session/Session.h"

namespace minigametest {

void MinigameTest::SetUp() {
  // Each test starts the probe counters from zero.
  ProbeCounts() = st_ProbeCounts();
  // Set before the base SetUp so it is in place when that runs; a MinigamesPanicButton of 0 keeps
  // the skip button off until SetQuickSkip turns it on.
  m_extraConfig = "<Debug NoMinigames=\"0\"/><Options><Game><MinigamesPanicButton Value=\"0\"/></Game></Options>";
  SessionInputTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  const std::filesystem::path strip = std::filesystem::path(QUILLANE_DATA_DIR) / kProbeStrip;
  if (!std::filesystem::exists(strip / "panicbutton_0.tga")) GTEST_SKIP() << "no generated skip strip (run demogen)";
  std::filesystem::create_directories(m_dir / kProbeStrip);
  std::filesystem::copy(strip, m_dir / kProbeStrip, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // The games' own art, so that compiling their missing data files finds every picture.
  for (const char* game : {"gui/minigames/bookshelf", "gui/minigames/decoder"}) {
    const std::filesystem::path art = std::filesystem::path(QUILLANE_DATA_DIR) / game;
    // A missing folder skips the test rather than failing it, since compiling the data files needs
    // every picture.
    if (!std::filesystem::exists(art)) GTEST_SKIP() << "no generated mini-game art (run demogen)";
    std::filesystem::create_directories(m_dir / game);
    std::filesystem::copy(art, m_dir / game,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  m_games = m_session->GetMinigameManager();
  ASSERT_NE(m_games, nullptr);
  m_games->Register("Probe", "probe.dat", &cl_ProbeGame::Make);
  // Register appends, so the probe is the last game and its index is the count less one.
  m_probeIndex = m_games->GetGameCount() - 1;
}

cl_ProbeGame* MinigameTest::Probe() const {
  // Null while m_games is unset; the cast relies on the probe's slot holding the game made by
  // cl_ProbeGame::Make.
  return static_cast<cl_ProbeGame*>(m_games ? m_games->GetInstance(m_probeIndex) : nullptr);
}

bool MinigameTest::StartProbe(testsupport::st_EventCounts& counts, bool force) {
  // The event is freed here only when Start refuses it.
  auto* event = new testsupport::cl_CountingEvent(counts);
  if (m_games->Start("Probe", event, force)) return true;
  delete event;
  return false;
}

bool MinigameTest::PointAtTheProbesSkipButton() {
  // With quick skip on, the button shows at once; one more frame passes before its centre is read,
  // and false means the probe never ran or showed no button.
  m_games->CompileMissing();  // the probe's data file with the skip strip
  SetQuickSkip(true);
  if (!StartProbe(m_counts[0]) || !StepUntilRunning()) return false;
  Step();
  float x = 0.0f, y = 0.0f;
  if (!Probe()->GetSkipButtonCentre(x, y)) return false;
  MoveMouse({x, y});
  return true;
}

const base::Variant* MinigameTest::CopyTextTables() {
  namespace fs = std::filesystem;
  fs::create_directories(m_dir / "loca");
  for (const auto& entry : fs::directory_iterator(fs::path(QUILLANE_DATA_DIR) / "loca"))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), m_dir / "loca" / entry.path().filename(), fs::copy_options::overwrite_existing);
  return base::sys::GetConfig().get_element("Localization");
}

int MinigameTest::SweepHelpBoxes(quillane::i_Minigame& game, int late) {
  EXPECT_TRUE(game.TriggerTutorial("", "Start", false));
  // Each entry holds the help box's click point for one shown picture, or none. A click is sent
  // late pictures after its own picture and tagged with picturesAgo, so it is aimed at what was on
  // screen then. With late 2, a box seen after picture 0 is pressed after picture 2 is shown,
  // marked as 2 pictures ago.
  std::deque<std::optional<base::tVector2<float>>> made;  // a click over each picture since, or none
  int clicks = 0;
  for (int picture = 0; picture < 1000; ++picture) {
    StepShown();
    float x = 0.0f, y = 0.0f;
    made.push_back(game.GetPlayTarget("help box", x, y) ? std::optional(base::tVector2<float>{x, y}) : std::nullopt);
    if (static_cast<int>(made.size()) > late) {
      if (const std::optional<base::tVector2<float>> at = made.front()) {
        for (const int type : {base::ICMD::LEFT_DOWN, base::ICMD::LEFT_UP}) {
          base::ICMD cmd = frametest::Mouse(type, static_cast<int>(at->x), static_cast<int>(at->y));
          cmd.picturesAgo = static_cast<uint16_t>(late);
          Input(cmd);
        }
        ++clicks;
      }
      made.pop_front();
    }
    // Done only when no tutorial is active and no click is still queued; otherwise the loop gives
    // up after 1000 pictures with a failure.
    if (!game.GetActiveTutorial() && std::none_of(made.begin(), made.end(), [](const auto& m) { return m.has_value(); }))
      return clicks;
  }
  ADD_FAILURE() << "the help boxes never went";
  return clicks;
}

bool MinigameTest::StepUntilRunning(int limit) {
  for (int i = 0; i < limit; ++i) {
    // Checked before each Step, so a game that already runs costs no frame; false after limit
    // frames.
    if (m_games->IsRunning() && m_games->GetState() == quillane::cl_MinigameManager::Running) return true;
    Step();
  }
  return false;
}

quillane::i_Minigame* MinigameTest::StartSeeded(const char* name, int seed) {
  // Seeding comes before Start so the game's random setup draws from this seed.
  base::RandSeed(seed);
  auto* event = new testsupport::cl_CountingEvent(m_counts[0]);
  if (!m_games->Start(name, event, false)) {
    delete event;
    return nullptr;
  }
  return StepUntilRunning() ? m_games->GetGame() : nullptr;
}

bool MinigameTest::StepUntilIdle(int limit) {
  // Returns at once, with no Step, when nothing runs.
  for (int i = 0; i < limit && m_games->IsRunning(); ++i) Step();
  return !m_games->IsRunning();
}

void MinigameTest::SetQuickSkip(bool on) {
  base::Variant* option = base::sys::GetOptionValue("Game/MinigamesPanicButton/Value");
  ASSERT_NE(option, nullptr);
  option->set_int(on ? 1 : 0);
}

int MinigameTest::GameStateInt(const char* path) {
  const base::Variant* value = base::variant_get_attribute_by_path(*m_session->GetGameState(), path, false);
  // -1 stands for a missing value, so it cannot be told apart from a stored -1.
  return value ? value->get_int() : -1;
}

void MinigameTest::SetState(const char* path, const char* value) {
  // The true argument lets the path be created when it is missing.
  base::Variant* v = base::variant_get_attribute_by_path(*m_session->GetGameState(), path, true);
  ASSERT_NE(v, nullptr);
  v->set_string(value);
}

void MinigameTest::SetState(const char* path, int value) {
  base::Variant* v = base::variant_get_attribute_by_path(*m_session->GetGameState(), path, true);
  ASSERT_NE(v, nullptr);
  v->set_int(value);
}

void MinigameTest::Mouse(int type, float x, float y) {
  // Coordinates are truncated to whole pixels.
  Input(frametest::Mouse(type, static_cast<int>(x), static_cast<int>(y)));
}

bool MinigameTest::ClickHelp(quillane::i_Minigame& game) {
  float x = 0.0f, y = 0.0f;
  // False, with nothing sent, when no tutorial box takes a click now.
  if (!game.GetPlayTarget("tutorial", x, y)) return false;
  Mouse(base::ICMD::LEFT_DOWN, x, y);
  Mouse(base::ICMD::LEFT_UP, x, y);
  return true;
}

}  // namespace minigametest
