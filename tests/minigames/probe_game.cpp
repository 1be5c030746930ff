/*
 * Implements the probe mini-game that the tests drive. Every construction, init, compile, update,
 * end and deletion bumps one shared counter record, whose refuseInit, failCompile and finishNow
 * flags let a test force those outcomes. Init reads the compiled data file when one exists, and
 * Compile writes the picture and skip strip into it. Each update runs the tutorial boxes before
 * play time.
 */
#include "probe_game.h"

#include "base/FileTools.h"
#include "base/app/ICMD.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "quillane/minigames/MinigameDataFile.h"

namespace minigametest {

const char* const kProbeStrip = "gui/minigames/bookshelf/texturestrips/panicbutton";
const char* const kProbePicture = "gui/minigames/bookshelf/texturestrips/panicbutton/panicbutton_1.tga";

// A function-local static, so every probe instance in the process shares these counts and flags.
st_ProbeCounts& ProbeCounts() {
  static st_ProbeCounts counts;
  return counts;
}

// Two boxes are on "Start" and shown in turn, and one is on "Win".
cl_ProbeGame::cl_ProbeGame(float tutorialTime) {
  ++ProbeCounts().made;
  m_Tutorials.emplace_back("#probe0_1 First box", 512.0f, 400.0f, 300, 4, "Start", tutorialTime);
  m_Tutorials.emplace_back("#probe0_2 Second box", 512.0f, 400.0f, 300, 4, "Start", tutorialTime);
  m_Tutorials.emplace_back("#probe0_3 Won", 100.0f, 700.0f, 300, 1, "Win", tutorialTime);
}

cl_ProbeGame::~cl_ProbeGame() { ++ProbeCounts().deleted; }

bool cl_ProbeGame::Init(base::Variant*, bool restart) {
  ++ProbeCounts().inits;
  if (ProbeCounts().refuseInit) return false;
  // A missing data file is not a failure, but an existing one that fails to read refuses the
  // start. A restart skips the read.
  if (!restart && base::FileExists(base::ToolPath(GetDataFile().c_str())) && !ReadDataFile(GetDataFile().c_str()))
    return false;
  m_playTime = 0.0f;
  m_lastKey = 0;
  ResetPanicTimer(kProbeSkipDelay);
  return true;
}

bool cl_ProbeGame::ReadDataFile(const char* dataFile) {
  quillane::cl_MinigameDataFile file;
  if (!file.OpenRead(dataFile)) return false;
  file.Record(m_picture);
  return file.Finish(*this);
}

void cl_ProbeGame::End() { ++ProbeCounts().ends; }

bool cl_ProbeGame::IsFinished() { return m_Finished || ProbeCounts().finishNow; }

bool cl_ProbeGame::HandleInput(base::ICMD& cmd) {
  // The skip button is tried first, so a release on it wins even while a box is shown. Only key
  // presses are claimed.
  if (HitSkipButton(cmd, 0.0f, 0.0f, m_Scale) || HandleTutorialInput(cmd)) return true;
  if (cmd.type == base::ICMD::KEY_PRESSED) m_lastKey = cmd.key;
  return cmd.type == base::ICMD::KEY_PRESSED;
}

bool cl_ProbeGame::Compile(const char* dataFile) {
  ++ProbeCounts().compiles;
  if (ProbeCounts().failCompile) return false;
  bool ok = quillane::CompileImage(m_picture, kProbePicture);
  // The strip is compiled even when the image failed, and the data file is still written. The
  // result reports either failure.
  ok = CompilePanicStrip(kProbeStrip) && ok;
  quillane::cl_MinigameDataFile file;
  if (!file.OpenWrite(dataFile)) return false;
  file.Record(m_picture);
  return file.Finish(*this) && ok;
}

void cl_ProbeGame::Update(float dt) {
  ++ProbeCounts().updates;
  i_Minigame::Update(dt);
  // While UpdateTutorial reports true, play time does not advance.
  if (UpdateTutorial(dt)) return;
  m_playTime += dt;
}

void cl_ProbeGame::Render(float, float) {
  gfx::FillRect(0.0f, 0.0f, static_cast<float>(base::sys::GetWindowWidth()),
                static_cast<float>(base::sys::GetWindowHeight()), kProbeColour);
  DrawTutorial();
  DrawSkipButton(0.0f, 0.0f, m_Scale);
}

}  // namespace minigametest
