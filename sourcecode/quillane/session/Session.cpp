// The session: its lifecycle, the new game, the frame's update and render, and the scene change
// with its scene-script calls.
#include "quillane/session/Session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "KRX/ScriptLoader.h"
#include "KRX/ScriptSystem.h"
#include "KRX/debugger/Debugger.h"
#include "base/app/KeyCode.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "graphics/Texture.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/video/VideoFunctions.h"
#include "quillane/core/FrameServices.h"
#include "quillane/core/GameState.h"
#include "quillane/diary/Diary.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/hud/InterfaceBar.h"
#include "quillane/hud/OverlayMgr.h"
#include "quillane/menu/GameMenu.h"
#include "quillane/menu/LoadSavePanel.h"
#include "quillane/menu/RootMenu.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/minigames/MinigameRegistry.h"
#include "quillane/options/OptionsPanel.h"
#include "quillane/scene/Scene.h"
#include "quillane/screen/ScreenLayout.h"
#include "quillane/screen/ShownOverlays.h"
#include "quillane/script/GameThread.h"
#include "quillane/script/ScriptFunctions.h"
#include "quillane/script/SoundScript.h"
#include "quillane/session/ScriptCalls.h"
#include "quillane/session/ScriptNotices.h"
#include "quillane/session/SessionInterface.h"
#include "quillane/session/SessionServices.h"
#include "quillane/session/Stage.h"
#include "quillane/settings/TweakSettings.h"
#include "quillane/video/VideoController.h"
#include "sound/Sfx.h"

namespace quillane {
namespace {

// Data-relative paths; each is resolved with base::OwnName or KRX::DataScript at the point of use.
constexpr const char* kTokensFile = "GUI/tokens/tokens.xml";
constexpr const char* kCastListFile = "scripts/castlist.xml";
constexpr const char* kHotspotsFile = "scripts/hotspots.xml";
constexpr const char* kInitialGameState = "scripts/initialgamestate.xml";
constexpr const char* kMainInclude = "MainInclude.lua";
constexpr const char* kCampaign = "campaign.lua";

// A forced step at or below this counts as none, so a zero or denormal request never replaces the
// frame's own dt.
constexpr float kMinForcedStep = 0.000001f;
// At a 0.1 s frame the edge scroll moves 60 pixels.
constexpr float kCursorScrollSpeed = 600.0f;  // pixels per second
constexpr int kEdgeScrollBand = 5;          // pixels from the window's side

// A table file into its Variant; a missing file leaves the Variant void.
void ReadTable(base::Variant& table, const base::DataName& file) {
  // Cleared first, so a partial read of a broken file cannot leave half a table behind; the second
  // clear below covers a reader that filled part of it before failing.
  table.set_nil();
  if (!base::xml::read_file(table, file)) {
    table.set_nil();
    base::sys::Output("Warning: session table %s cannot be read; it stays empty\n", file.c_str());
  }
}

// Carries a scene-script call into the loading screen's queue: scene and name are copied into
// owned strings at construction, so the caller's char pointers may go before the task runs; null
// pointers become empty strings.
class cl_SceneScriptTask : public base::i_Task {
 public:
  cl_SceneScriptTask(tSceneScriptFunction function, const char* scene, const char* name)
      : m_function(function), m_scene(scene ? scene : ""), m_name(name ? name : "") {}
  void Run() override {
    // A null function makes the task a no-op rather than a crash.
    if (m_function) m_function(m_scene, m_name);
  }

 private:
  tSceneScriptFunction m_function;
  base::String m_scene;
  base::String m_name;
};

// A scene's loading task that runs only while its load is the session's latest: a scene script
// may change the scene again before the loading screen gets to the task, and the stage the task
// was made for is gone then.
class cl_LatestLoadTask : public base::i_Task {
 public:
  // Takes ownership of task through m_task and copies its m_weight, so the wrapper stands in the
  // queue as the wrapped task does.
  cl_LatestLoadTask(base::i_Task* task, int load) : m_task(task), m_load(load) { m_weight = task->m_weight; }
  void Run() override {
    cl_Session* session = GetSession();
    // load is the m_sceneLoads value LoadScene gave this load; after a second LoadScene the count
    // is one higher and every task of the first load is skipped, though it is still destroyed with
    // its wrapper.
    if (session && session->GetSceneLoadCount() == m_load) m_task->Run();
  }

 private:
  std::unique_ptr<base::i_Task> m_task;
  int m_load;
};

}  // namespace

// Static, so they outlive sessions: a time factor or step mode set by a debug key in one game
// holds in the next.
float cl_Session::s_timeFactor = 1.0f;
bool cl_Session::s_stepMode = false;
bool cl_Session::s_showFps = false;

// The running session is stored through the base layer; the cast is valid only because the
// constructor registers this class.
cl_Session* GetSession() { return static_cast<cl_Session*>(GetRunningSession()); }

// ---- lifecycle

cl_Session::cl_Session() : m_gameGUI(std::make_unique<cl_GameGUI>()) {
  // Registered before the parts are built, so anything in their construction that asks GetSession
  // already finds this one.
  SetRunningSession(this);
  ForgetShownOverlays();  // another session's, whose owners went
  CreateInterface();
  m_minigames = std::make_unique<cl_MinigameManager>();
  m_minigames->SetGUI(m_gameGUI.get());    // the games' questions are drawn over them
  m_diary = std::make_unique<cl_Diary>();  // its book is set up when first opened
  // The panels of the in-game menu, hidden until the menu opens them.
  if (auto* menu = new (std::nothrow) cl_IngameMenuPanel(this)) m_gameGUI->AddChild(menu);
  if (auto* panel = cl_LoadSavePanel::Create(m_gameGUI.get(), this)) m_gameGUI->AddChild(panel);
  if (auto* options = cl_OptionsPanel::Create(m_gameGUI.get(), this)) m_gameGUI->AddChild(options);
  // Installed last, once every part they hand out exists.
  InstallSessionServices();
  InstallInterfaceServices();
}

cl_Session::~cl_Session() {
  // The notices and shown overlays are cleared and the services withdrawn first, and the running
  // session is unset before the stage goes, so nothing torn down below can reach this
  // half-destroyed session.
  scriptnotices::Clear();
  ForgetShownOverlays();
  RemoveSessionServices();
  RemoveInterfaceServices();
  ReleaseCursorImages();
  SetRunningSession(nullptr);
  DropStage();
  // Stages parked by DropStage during a stage update are freed here if no later UpdateWorld freed
  // them.
  for (cl_Stage* stage : m_retiredStages) delete stage;
  m_retiredStages.clear();
  m_overlays.reset();
  m_interfaceBar.reset();
  m_tokenBarState.reset();
  m_minigames.reset();
  m_diary.reset();
  // The GUI goes after the minigame manager, which was handed a pointer to it.
  m_gameGUI.reset();  // its panels with it
  m_hotspots.set_nil();
  m_castList.set_nil();
  m_tokens.set_nil();
  m_gameState.set_nil();
}

bool cl_Session::StartUp() {
  // The frame may start its states again after RunSession started this one.
  if (IsStarted()) return true;
  // The three tasks fill the first half of the progress bar; NewGame takes the range 0.5 to 1.0
  // for the rest.
  StartLoading(base::String("Session"));
  SetProgressRange(0.0f, 0.5f);
  using tStep = base::tGenericTask_MethodCall<cl_Session*, bool (cl_Session::*)()>;
  // Queued in this order and run by the loading screen later, not here: the tables, then the
  // minigames, then scripting.
  for (bool (cl_Session::*step)() :
       {&cl_Session::LoadTables, &cl_Session::RegisterMinigames, &cl_Session::InitScripting})
    AddLoadingTask(new tStep(this, step));
  base::i_GameSession::StartUp();
  return true;
}

bool cl_Session::LoadTables() {
  ReadTable(m_tokens, base::OwnName(kTokensFile));
  ReadTable(m_castList, base::OwnName(kCastListFile));
  ReadTable(m_hotspots, base::OwnName(kHotspotsFile));
  return true;
}

bool cl_Session::RegisterMinigames() {
  // Without a manager there is nothing to register; the step still reports success so loading goes
  // on.
  if (!m_minigames) return true;
  RegisterGames(*m_minigames);
  m_minigames->CompileMissing();
  return true;
}

bool cl_Session::InitScripting() {
  // The first game of the program brings the script language up; later games find it running.
  if (!KRX::ScriptSystem::GetRoot()) KRX::ScriptSystem::Init();
  // Set on every start, even when the script system already runs, so its output and sleeps reach
  // this program's functions.
  KRX::ScriptSystem::SetCallbacks(&ScriptOutputCallback, &ScriptSleepCallback);
  scriptnotices::Attach();
  KRX::EnableDebugger(true);
  RegisterScriptFunctions();
  cl_SoundScript::Register();
  // The game's functions are bound first, so the top level of the main include can call them. The
  // game reads its scripts from the data folder alone: what they include, and a module or a scene's
  // script named by a script or a savegame, comes through the door.
  KRX::Require(KRX::DataScript(kMainInclude), true);
  return true;
}

bool cl_Session::NewGame() {
  ReadChangedScripts();
  m_gameState.set_nil();
  // A file that reads but whose root is not an element is treated as unreadable, so m_gameState is
  // always an element after this.
  if (!base::xml::read_file(m_gameState, base::OwnName(kInitialGameState)) || !m_gameState.is_element()) {
    base::sys::Output("Warning: %s cannot be read; the game starts from an empty state\n", kInitialGameState);
    m_gameState.set_element("GameState");
  }
  // The configuration's Debug element is copied over any Debug the initial state had.
  CopyDebugConfig();
  StartInterface();
  SetProgressRange(0.5f, 1.0f);
  GameThread::Start(kCampaign, "Startup", base::Variant());
  // Covers at once, then uncovers over one second: the fade in from black the header names.
  m_fader.Start(true, 0.0f, "", 0);
  m_fader.Start(false, 1.0f, "", 0);
  return true;
}

void cl_Session::CopyDebugConfig() {
  const base::Variant* debug = base::sys::GetConfig().get_element("Debug");
  // Without a Debug element in the configuration the game state's own Debug is left as it was.
  if (!debug || !m_gameState.is_element()) return;
  base::variant_find_or_add_element(m_gameState, "Debug")->copy(*debug);
}

// ---- queries and small operations

cl_Scene* cl_Session::GetScene() const { return m_stage ? m_stage->GetScene() : nullptr; }

void cl_Session::SetRequest(const char* request) { m_request = request ? request : ""; }

base::tRectf cl_Session::GetViewportRect() const { return GetGameViewportRect(); }

bool cl_Session::IsMenuOpen() const {
  if (!m_gameGUI) return false;
  // The labels of the three panels the constructor adds; a hidden panel does not count, nor a
  // panel that failed to be created.
  for (const char* label : {"IngameMenuPanel", "LoadSavePanel", "OptionsPanel"}) {
    const base::cl_Window* panel = m_gameGUI->FindByLabel(label);
    if (panel && !panel->HasFlag(base::WF_HIDDEN)) return true;
  }
  return false;
}

void cl_Session::SetPanelFlag(base::cl_Window* window, bool enabled) {
  if (window) window->SetFlag(base::WF_DISABLED, !enabled);
}

bool cl_Session::IsSkippingSequence() {
  // Static so the script layer may ask with no session running; false then.
  const cl_Session* session = GetSession();
  return session && session->m_actionQueue.IsSkipping();
}

bool cl_Session::IsSceneJustLoaded() {
  cl_Session* session = GetSession();
  return session && session->m_sceneJustLoaded;
}

bool IsWideScreen() {
  const int height = base::sys::GetWindowHeight();
  // Height 0 is answered false before dividing. 1280 x 720 gives 1.78, wide; exactly 4:3, such as
  // 1024 x 768, does not exceed the bound and is not wide.
  return height > 0 && static_cast<float>(base::sys::GetWindowWidth()) / static_cast<float>(height) > 1.3333334f;
}

void ScriptOutputCallback(const char* text) {
  if (!text || Debug_ScriptWarningLevel < 1) return;
  // Script messages come without their line end; in the log each stands on its own line.
  const size_t length = std::strlen(text);
  // "abc" is logged as "abc" plus a line end; "abc\n" unchanged; an empty text gives an empty
  // line.
  base::sys::Output(length > 0 && text[length - 1] == '\n' ? "%s" : "%s\n", text);
}

void ScriptSleepCallback(int milliseconds) {
  // Zero and negative durations return at once without yielding.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// ---- update

void cl_Session::Update(float time, float dt) {
  // The banner and the notices count real seconds, before the time factor below scales dt, so a
  // slowed game does not keep them up longer.
  if (m_screenshotBanner > 0.0f) m_screenshotBanner -= dt;
  scriptnotices::Update(dt);
  dt *= s_timeFactor;
  // Logged before the cap: a 2-second hitch at factor 1 logs 2.00 and still advances the world by
  // only kMaxStep, 0.1 s.
  if (dt > kLongFrame) base::sys::Output("warning: timedelta=%.02f\n", static_cast<double>(dt));
  if (dt > kMaxStep) dt = kMaxStep;
  // Cleared each frame; LoadScene sets it, so it holds only until the next Update or Render.
  m_sceneJustLoaded = false;
  // Script threads step even while paused.
  cl_GameActionQueue::StepScriptThreads(dt);
  if (cl_VideoController* video = cl_VideoController::GetInstance()) video->Update(time, dt);
  if (!m_paused) UpdateWorld(time, dt);
  if (m_interfaceBar) m_interfaceBar->Update(dt);
  if (m_gameGUI) m_gameGUI->Update(dt);
  m_fader.Update(dt);
  // Once the session has ended or the program quits, nothing after this may touch the session's
  // state this frame.
  if (LeaveOnRequest()) return;
  m_hoverTime += dt;
  ScrollAtEdges(dt);
}

void cl_Session::UpdateWorld(float time, float dt) {
  // In step mode the world freezes unless left Alt is held; a forced step below still moves it by
  // its amount.
  if (s_stepMode && !base::sys::KeyState(base::key::LeftAlt)) dt = 0.0f;
  if (m_forcedStep > kMinForcedStep) {
    dt = m_forcedStep;
    m_forcedStep = 0.0f;
  }
  // Game time runs on while a minigame plays; the return below then skips the diary, overlays,
  // stage, action queue and base update.
  m_gameTime += dt;
  if (m_minigames && m_minigames->IsRunning()) {
    m_minigames->Update(dt);
    return;
  }
  if (m_diary && m_diary->IsVisible()) m_diary->Update(dt);
  if (m_overlays) m_overlays->Update(dt);
  if (m_stage && m_stage->GetScene()) {
    // A zone script may change the scene from inside the stage's update: the replaced stage is
    // kept until its update has returned.
    m_updatingStage = true;
    m_stage->Update(dt);
    m_updatingStage = false;
    // Stages retired by a scene change inside m_stage->Update are deleted only now that the update
    // has unwound.
    for (cl_Stage* stage : m_retiredStages) delete stage;
    m_retiredStages.clear();
    m_actionQueue.Update(dt);
  }
  base::i_GameSession::Update(time, dt);
}

bool cl_Session::LeaveOnRequest() {
  // A request waits, frame after frame, until the fader reports the screen covered.
  if (m_request.empty() || m_fader.m_state != cl_Fader::STATE_COVERED) return false;
  for (const char* channel : {"ATHMO", "AMBIENT", "AMBIENT2"}) sfx::StopChannel(channel, 0.25f);
  base::i_GameFrame* frame = base::GetFrameInterface();
  if (m_request == "mainmenu") {
    base::sys::Output("Session: back to the main menu\n");
    if (!frame) return true;
    // The frame keeps this module alive until its update has returned.
    frame->EndSession();
    // The root menu is switched to and told to refresh right after EndSession, while this module
    // is still kept alive.
    SwitchFrameState("RootMenu");
    if (cl_RootMenu* menu = cl_RootMenu::GetInstance()) {
      base::Variant refresh;
      refresh.set_element("Refresh");
      menu->ProcessEvent(refresh);
    }
    return true;
  }
  if (m_request == "quit") {
    base::sys::Output("Session: quit\n");
    if (frame) frame->ShutDown();
    return true;
  }
  return false;
}

void cl_Session::ScrollAtEdges(float dt) {
  const base::Variant* debug = base::sys::GetConfig().get_element("Debug");
  int mode = 0;
  cl_Scene* scene = GetScene();
  // Edge scrolling works only with the configuration's Debug element carrying LODEditMode="1" and
  // a scene loaded.
  if (!debug || !debug->get_attribute_int("LODEditMode", mode) || mode != 1 || !scene) return;
  // The scroll where the right edge of the view meets the scene's right edge: a scene 2048 wide at
  // zoom 1 with a reference width of 1024 stops at 1024.
  const float largest = scene->GetWidth() - scene->GetEffectiveZoom() * kReferenceScreenWidth;
  const float* scroll = scene->GetScroll();
  const int x = base::sys::MouseX();
  if (x < kEdgeScrollBand) {
    scene->SetScroll(std::max(scroll[0] - dt * kCursorScrollSpeed, 0.0f), scroll[1]);
  } else if (x > base::sys::GetWindowWidth() - kEdgeScrollBand) {
    scene->SetScroll(std::min(scroll[0] + dt * kCursorScrollSpeed, largest), scroll[1]);
  }
}

// ---- render

void cl_Session::Render() {
  gfx::SetMipLodBias(-1.0f);
  gfx::ClearScreen(0xFF000000u);
  // Without a manager the background always shows; a minigame that hides it suppresses the stage,
  // bar, first overlay layer, queued actions, cursor update and the fader.
  const bool background = !m_minigames || m_minigames->IsBackgroundVisible();
  if (m_stage && background) {
    m_stage->UpdateScroll();
    if (cl_Scene* scene = m_stage->GetScene()) {
      scene->UpdateViewFromCamera();
      gfx::SetCamera(&scene->GetCamera());
    }
    m_stage->Render(GetViewportRect());
    // Taken here, after the stage and before the bar, captions and bubbles are drawn over it.
    if (m_retakePicture) RetakeGamePicture();
    // The stage leaves the picture's viewport set; the interface reaches below it.
    gfx::SetViewport(-1, -1, -1, -1, 0.0f, 1.0f);
    gfx::Begin2D();
    if (m_interfaceBar) m_interfaceBar->Render(0.0f, 0.0f);
    RecordBarOverlay();
    if (m_overlays) m_overlays->RenderLayer(0);
    m_actionQueue.Render();
    // The cursor is left alone while a video plays.
    if (!gfx::IsVideoPlaying()) UpdateCursor();
  }
  gfx::Begin2D();
  if (m_minigames && m_minigames->IsRunning()) m_minigames->Render(0.0f, 0.0f);
  if (m_gameGUI) m_gameGUI->Render(0.0f, 0.0f);
  if (m_diary) m_diary->Render(0.0f, 0.0f);
  RecordOverlays();
  if (background) m_fader.Render();
  if (m_overlays) m_overlays->RenderLayer(1);
  if (s_showFps) {
    char line[96];
    std::snprintf(line, sizeof line, "FPS: %d", base::sys::GetFPS());
    gfx::DrawTextOutlined(10, 50, line, 0xFFC8C8C8u, 0xC80A0A0Au);
  }
  const float width = static_cast<float>(base::sys::GetWindowWidth());
  const float height = static_cast<float>(base::sys::GetWindowHeight());
  // LoadScene sets one black frame, hiding the first picture of a new scene.
  if (m_blackFrames > 0) {
    gfx::FillRect(0.0f, 0.0f, width, height, 0xFF000000u);
    --m_blackFrames;
  }
  // Pause shows only when no in-game menu panel is open; a screenshot banner shows regardless.
  if ((m_paused && !IsMenuOpen()) || m_screenshotBanner > 0.0f) DrawBanner();
  scriptnotices::Render();
  m_sceneJustLoaded = false;
}

void cl_Session::DrawBanner() {
  base::tString<base::BaseUnicodeString> text;
  // The screenshot text wins over the pause text while its banner lasts; the dimming below is
  // drawn only when paused.
  base::sys::Localize(m_screenshotBanner > 0.0f ? "#sessi0_1704 - Screenshot taken! -" : "#sessi0_1712 - Pause -",
                      text);
  if (gfx::cl_Font* font = gfx::FontExists("messagebox")) gfx::SetFont(font);
  if (m_paused)
    gfx::FillRect(0.0f, 0.0f, static_cast<float>(base::sys::GetWindowWidth()),
                  static_cast<float>(base::sys::GetWindowHeight()), 0x40000000u);
  const base::tRectf view = GetViewportRect();
  // Centred horizontally by half the text's width; y is the viewport's vertical centre, the text's
  // top edge.
  const int x = static_cast<int>((view.min.x + view.max.x) * 0.5f - gfx::GetTextWidthW(text.c_str()) * 0.5f);
  const int y = static_cast<int>((view.min.y + view.max.y) * 0.5f);
  gfx::DrawTextOutlinedW(x, y, text.c_str(), 0xFFFFFFFFu, 0xFF141414u);
}

// ---- scene change and scene scripts

void cl_Session::DropStage() {
  if (!m_stage) return;
  // The scene data is released at once even when the stage object itself must wait for its update
  // to return.
  m_stage->ReleaseSceneData();
  if (m_updatingStage) {
    m_retiredStages.push_back(m_stage);
  } else {
    delete m_stage;
  }
  m_stage = nullptr;
}

void cl_Session::LoadScene(base::String name) {
  DropStage();
  m_stage = new cl_Stage();
  // The pre-increment numbers this load from 1; the wrappers below compare it with the current
  // count when they run.
  const int load = ++m_sceneLoads;
  SetProgressRange(0.0f, 1.0f);
  AddLoadingTask(new cl_LatestLoadTask(new cl_SceneLoadTask(m_stage, name), load));
  StartLoading(base::String("Session"));
  // OnLoadScene runs now, before the loading screen has run the scene-load task; a scene change it
  // makes raises the count and voids this load's tasks.
  if (SceneScriptHasFunction(name, "OnLoadScene")) {
    if (Debug_ScriptWarningLevel >= 1) base::sys::Output("CALL: %s::OnLoadScene\n", name.c_str());
    RunSceneScript(name, "OnLoadScene", base::Variant());
  }
  // After the scene-load task, so that it sees the loaded scene.
  if (SceneScriptHasFunction(name, "PrepareScene"))
    AddLoadingTask(new cl_LatestLoadTask(MakeSceneScriptTask(&CallSceneScriptFunction, name.c_str(), "PrepareScene"), load));
  SyncTokenBarMode();
  // Together with the black frame, marks the coming frame as the first of the scene.
  m_sceneJustLoaded = true;
  m_blackFrames = 1;
}

base::Variant cl_Session::RunSceneScript(const base::String& scene, const base::String& function,
                                         const base::Variant& args) {
  base::String path;
  // A scene without a script path returns a void Variant and starts nothing.
  if (!GetSceneScriptPath(scene, path)) return {};
  KRX::Require(KRX::DataScript(path.c_str()), true);
  return GameThread::Start(path.c_str(), function.c_str(), args);
}

void cl_Session::CallSceneScript(const base::String& scene, const base::String& function, const base::Variant& args) {
  base::String path;
  // Without its script no thread starts, and no stop event may tell the queue that its running
  // scene script ended.
  if (!GetSceneScriptPath(scene, path) || !KRX::Require(KRX::DataScript(path.c_str()), true)) return;
  m_actionQueue.StartSequence(path.c_str(), function.c_str(), args);
}

void cl_Session::CallSceneFunctionInBackground(const base::String& scene, const base::String& function,
                                               const base::Variant& args) {
  base::String path;
  // Nothing is queued when the script cannot be loaded.
  if (!GetSceneScriptPath(scene, path) || !KRX::Require(KRX::DataScript(path.c_str()), true)) return;
  auto* stop = new st_ScriptStopEvent(m_actionQueue);
  GameThread* thread = GameThread::CreateForFunction(path.c_str(), function.c_str(), stop);
  if (!thread) return;
  // The stop event is created first so the thread can be built with it, and it learns its thread
  // only afterwards.
  stop->m_thread = thread;
  m_actionQueue.AddBackgroundThread(thread);
  // Calls whose thread has ended are pruned before adding; the serial tells a live thread from a
  // new one at a reused address.
  std::erase_if(m_backgroundCalls, [](const st_BackgroundCall& c) { return !GameThread::IsLive(c.thread, c.serial); });
  st_BackgroundCall call{scene, function, base::Variant(), thread, thread->GetSerial()};
  // The arguments are deep-copied so the saved call keeps them after the caller's Variant changes.
  call.args.copy(args);
  m_backgroundCalls.push_back(std::move(call));
  base::Variant ignored;
  GameThread::Run(ignored, thread, function.c_str(), args);
}

bool SceneScriptHasFunction(const base::String& scene, const base::String& function) {
  // A scene need not have a script: asking loads it quietly.
  base::String path;
  if (!GetSceneScriptPath(scene, path)) return false;
  const base::DataName script = KRX::DataScript(path.c_str());
  // false asks for a quiet load: a scene with no script answers false without a failure being
  // reported.
  return KRX::Require(script, false) && KRX::HasFunction(script, function.c_str());
}

base::i_Task* MakeSceneScriptTask(tSceneScriptFunction function, const char* scene, const char* functionName) {
  return new cl_SceneScriptTask(function, scene, functionName);
}

}  // namespace quillane
