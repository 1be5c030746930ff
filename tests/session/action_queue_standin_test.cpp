// The action queue on a stand-in for the session that draws nothing and keeps no stage: what the
// queue asks of its host is seen, and random plays of clicks, skips, cutscenes, dialogues, zones
// and scene changes, with real scripts on the script system, are held to the queue's rules. The
// player's clicks reach the queue through the session's own click rules (quillane::cl_ClickRules).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "KRX/ScriptLoader.h"
#include "KRX/ScriptSystem.h"
#include "KRX/runtime/Interface.h"
#include "base/app/ICMD.h"
#include "base/app/SystemRoot.h"
#include "base/data/Variant.h"
#include "base/system.h"
#include "quillane/script/GameThread.h"
#include "quillane/script/ScriptHost.h"
#include "quillane/session/ClickRules.h"
#include "quillane/session/DialogCtrl.h"
#include "quillane/session/GameActionHost.h"
#include "quillane/session/GameActionQueue.h"
#include "quillane/settings/TweakSettings.h"
#include "support/EngineLogCapture.h"
#include "support/ScratchFolder.h"

namespace standintest {
namespace {

using quillane::cl_GameActionQueue;
using quillane::st_GameAction;

constexpr const char* kPierScript = "Scenes/Pier.lua";

// The pier's scripts: each character's trigger plays one kind of sequence.
constexpr const char* kPier =
    "function OnTrigger_Pell()\n"  // a line the player may cut short
    "  Mark(\"Pell\")\n"
    "  Says(\"Pell\", 1.5)\n"
    "end\n"
    "function OnTrigger_Odo()\n"  // a line no click cancels, then a walk handed on
    "  Mark(\"Odo\")\n"
    "  Says(\"Odo\", 1.0)\n"
    "  CallScene(\"WalkOff\")\n"
    "end\n"
    "function WalkOff()\n"
    "  Walk(\"Quillane\")\n"
    "  AllowCancel(1)\n"
    "  Says(\"Quillane\", 0.5)\n"
    "end\n"
    "function OnTrigger_Mina()\n"  // a call that ends at once, and the trigger goes on
    "  Mark(\"Mina\")\n"
    "  CallScene(\"Quick\")\n"
    "  Sleep(1.0)\n"
    "  Says(\"Mina\", 1.0)\n"
    "end\n"
    "function Quick()\n"
    "  Mark(\"quick\")\n"
    "end\n"
    "function OnTrigger_Ada()\n"  // a conversation
    "  Mark(\"Ada\")\n"
    "  Says(\"Ada\", 0.5)\n"
    "  StartDialog(\"Ada\")\n"
    "end\n"
    "function OnTrigger_Bo()\n"  // a scene change
    "  Mark(\"Bo\")\n"
    "  Says(\"Bo\", 0.5)\n"
    "  Transit(\"Arrive\")\n"
    "end\n"
    "function OnTrigger_Cy()\n"  // a cutscene, then a line
    "  Mark(\"Cy\")\n"
    "  BeginCutscene()\n"
    "  Says(\"Cy\", 1.0)\n"
    "  Sleep(0.5)\n"
    "  EndCutscene()\n"
    "  Says(\"Cy\", 0.5)\n"
    "end\n"
    "function OnEnterScene()\n"
    "  RunInBackground(\"Chatter\")\n"
    "  Sleep(0.3)\n"
    "end\n"
    "function Arrive()\n"
    "  Says(\"Quillane\", 0.5)\n"
    "end\n"
    "function Zone()\n"
    "  Mark(\"zone\")\n"
    "  Says(\"Quillane\", 0.5)\n"
    "end\n"
    "function Chatter()\n"
    "  while true do\n"
    "    Says(\"Pell\", 0.7)\n"
    "    Sleep(0.4)\n"
    "  end\n"
    "end\n";

constexpr const char* kAda =
    "function Startup()\n"
    "  Says(\"Ada\", 1.0)\n"
    "end\n"
    "function Play_T6_Chat()\n"
    "  Says(\"Ada\", 0.8)\n"
    "  Says(\"Quillane\", 0.6)\n"
    "end\n"
    "function Play_T6_Bye()\n"
    "  Says(\"Ada\", 0.5)\n"
    "  EndDialog()\n"
    "end\n";

const char* const kCharacters[] = {"Pell", "Odo", "Mina", "Ada", "Bo", "Cy"};
constexpr const char* kAbsent = "Nobody";  // no character of this name stands on the stage

// The session's part in the queue's work, seen: the fader as a cover that completes after the time
// asked, the walks as the completion events a walking character holds, the loading screen as frames
// in which the session is not shown.
class cl_StandInHost final : public quillane::i_GameActionHost {
 public:
  enum en_Cover { CLEAR, COVERING, COVERED };

  void ClearScreen() override {
    cover = CLEAR;
    calls.push_back("clear");
  }
  void CoverScreen(float seconds, bool fade) override {
    cover = COVERING;
    coverLeft = seconds;
    calls.push_back(fade ? "fade" : "count down");
  }
  bool IsScreenCovered() const override { return cover == COVERED; }
  bool StopSpeaking(const base::String& character, const st_GameAction*) override {
    calls.push_back(std::string("stop speaking ") + character.c_str());
    return character != kAbsent;
  }
  void EndTurn(const base::String& character) override {
    calls.push_back(std::string("end turn ") + character.c_str());
  }
  void StopWalk(const base::String& character, const st_GameAction* walk) override {
    calls.push_back(std::string("stop walk ") + character.c_str());
    // As a character does: the walk's completion event goes unexecuted.
    std::erase_if(walks, [walk](const auto& event) { return event->GetAction() == walk; });
  }
  void ForgetAction(const st_GameAction*) override {}
  void ShowSpeech(const st_GameAction&) override {}
  void StopSpeechSound() override { calls.push_back("stop speech sound"); }
  void RemovePicture() override { calls.push_back("remove picture"); }
  void StepWorld(float) override {}
  bool IsShown() const override { return loadingFrames == 0; }
  void OnQueueSettled() override { transitPending = false; }

  // After the queue's update, as the session updates its fader then.
  void Frame(float dt) {
    if (cover == COVERING && (coverLeft -= dt) < 0.0f) cover = COVERED;
    if (loadingFrames > 0) --loadingFrames;
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  en_Cover cover = CLEAR;
  float coverLeft = 0.0f;
  int loadingFrames = 0;
  bool transitPending = false;
  std::vector<std::unique_ptr<quillane::cl_GameActionCompletionEvent>> walks;
  std::vector<std::string> calls;
};

class QueueStandIn;
QueueStandIn* g_play = nullptr;

class QueueStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    m_system = std::make_unique<base::cl_System>();
    ResetTweakSettings();
    KRX::ScriptSystem::Init();
    KRX::ScriptSystem::SetCallbacks(&CaptureScript, nullptr);
    RegisterNatives();
    m_dir = testsupport::MakeScratchFolder("quillane_standin");
    std::filesystem::create_directories(m_dir / "Scripts" / "Scenes");
    std::filesystem::create_directories(m_dir / "Scripts" / "Dialogs");
    std::ofstream(m_dir / "Scripts" / kPierScript) << kPier;
    std::ofstream(m_dir / "Scripts" / "Dialogs" / "Ada.lua") << kAda;
    m_oldDir = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    ASSERT_TRUE(KRX::Require(KRX::DataScript(kPierScript), true));
    m_queue = std::make_unique<cl_GameActionQueue>(m_host);
    m_dialog = std::make_unique<quillane::cl_DialogCtrl>(*m_queue);
    m_clicks = std::make_unique<quillane::cl_ClickRules>(*m_queue);
    g_play = this;
    ScriptLog().clear();
  }
  void TearDown() override {
    m_host.walks.clear();
    m_clicks.reset();
    m_dialog.reset();
    m_queue.reset();
    g_play = nullptr;
    KRX::ScriptSystem::Shutdown();
    std::filesystem::current_path(m_oldDir);
    std::filesystem::remove_all(m_dir);
    ResetTweakSettings();
    m_system.reset();
  }

  static std::string& ScriptLog() {
    static std::string log;
    return log;
  }
  static void CaptureScript(const char* text) { ScriptLog() += text; }

  // ---- the script functions the pier's scripts call, acting on this queue as the game's do
  static cl_GameActionQueue& Queue() { return *g_play->m_queue; }
  static st_GameAction* AddWait(KRX::t_Interface& in, quillane::en_GameActionKind kind, float seconds) {
    auto* thread = dynamic_cast<GameThread*>(script::GetCallingThread(&in));
    if (!thread) return nullptr;
    st_GameAction* action = Queue().Add(thread);
    action->m_kind = kind;
    action->m_time = seconds;
    return action;
  }
  static void Mark(KRX::t_Interface& in) { g_play->m_marks.emplace_back(script::GetArgString(in, 1, "")); }
  static void Says(KRX::t_Interface& in) {
    Queue().ForbidCancel();
    Queue().EndSkipForStep();
    if (st_GameAction* line = AddWait(in, quillane::ACTION_SPEAK, script::GetArgFloat(in, 2, 1.0f)))
      line->m_object = script::GetArgString(in, 1, "");
  }
  static void Sleep(KRX::t_Interface& in) {
    Queue().ForbidSkipAndCancel();
    AddWait(in, quillane::ACTION_SLEEP, script::GetArgFloat(in, 1, 0.0f));
  }
  static void Walk(KRX::t_Interface& in) {
    st_GameAction* walk = AddWait(in, quillane::ACTION_WALK, 0.0f);
    if (!walk) return;
    walk->m_object = script::GetArgString(in, 1, "");
    g_play->m_host.walks.emplace_back(new quillane::cl_GameActionCompletionEvent(Queue(), walk));
  }
  static void CallScene(KRX::t_Interface& in) { g_play->StartScene(script::GetArgString(in, 1, "")); }
  static void Transit(KRX::t_Interface& in) {
    const std::string function = script::GetArgString(in, 1, "");
    if (KRX::Thread* caller = script::GetCallingThread(&in)) caller->Return(nullptr);
    cl_StandInHost& host = g_play->m_host;
    host.transitPending = true;
    Queue().ChangeScene();
    host.loadingFrames = 2;
    Queue().AddPendingEvent(new cl_SceneCall("OnEnterScene"));
    Queue().AddPendingEvent(new cl_SceneCall(function));
  }
  static void StartDialog(KRX::t_Interface& in) {
    const std::string partner = script::GetArgString(in, 1, "");
    if (KRX::Thread* caller = script::GetCallingThread(&in)) caller->Return(nullptr);
    Queue().EndSkip();
    g_play->m_dialog->Start(partner.c_str(), "Startup");
  }
  static void EndDialog(KRX::t_Interface&) { g_play->m_dialog->Stop(); }
  static void AllowCancel(KRX::t_Interface& in) { Queue().AllowCancel(script::GetArgInt(in, 1, 1) == 1); }
  static void BeginCutscene(KRX::t_Interface&) { Queue().SetCutscene(true); }
  static void EndCutscene(KRX::t_Interface&) { Queue().SetCutscene(false); }
  static void RunInBackground(KRX::t_Interface& in) {
    const char* function = script::GetArgString(in, 1, "");
    auto* stop = new quillane::st_ScriptStopEvent(Queue());
    GameThread* thread = GameThread::CreateForFunction(kPierScript, function, stop);
    if (!thread) return;
    stop->m_thread = thread;
    Queue().AddBackgroundThread(thread);
    base::Variant ignored;
    GameThread::Run(ignored, thread, function, base::Variant());
  }
  void RegisterNatives() {
    KRX::Module& root = KRX::ScriptSystem::GetModule();
    for (const auto& [name, function] : std::initializer_list<std::pair<const char*, void (*)(KRX::t_Interface&)>>{
             {"Mark", &Mark},
             {"Says", &Says},
             {"Sleep", &Sleep},
             {"Walk", &Walk},
             {"CallScene", &CallScene},
             {"Transit", &Transit},
             {"StartDialog", &StartDialog},
             {"EndDialog", &EndDialog},
             {"AllowCancel", &AllowCancel},
             {"BeginCutscene", &BeginCutscene},
             {"EndCutscene", &EndCutscene},
             {"RunInBackground", &RunInBackground}})
      KRX::RegisterFunction(root, name, function);
  }

  // A queued call of the pier's function, as a transit queues the new scene's calls.
  class cl_SceneCall : public i_Event {
   public:
    explicit cl_SceneCall(std::string function) : m_function(std::move(function)) {}
    void Execute() override { g_play->StartScene(m_function); }

   private:
    std::string m_function;
  };

  // Every sequence starts here, as the session's scene-script call starts it; its thread is kept to
  // be asked after.
  void StartScene(const std::string& function) {
    if (GameThread* thread = m_queue->StartSequence(kPierScript, function.c_str(), base::Variant()))
      m_sequences.emplace_back(thread, thread->GetSerial());
  }

  // ---- the player: each command through the session's click rules, in the session's order (the
  // rules have the queue's turn; a conversation then takes the rest; the world's turn last)
  void Command(uint8_t type, bool press) {
    const quillane::cl_ClickRules::st_Taken taken = m_clicks->Take(type, false);
    if (taken.consumed || m_dialog->IsActive()) return;
    if (m_clicks->WorldAct(press, taken.aborted, m_host.transitPending) !=
        quillane::cl_ClickRules::en_WorldAct::TRIGGER)
      return;
    const std::string trigger = std::string("OnTrigger_") + m_clicks->GetPick().c_str();
    if (KRX::HasFunction(KRX::DataScript(kPierScript), trigger.c_str())) StartScene(trigger);
  }
  void Press(const std::string& picked) {
    m_clicks->SetPick(picked.c_str());
    Command(base::ICMD::LEFT_DOWN, true);
  }
  void Release() { Command(base::ICMD::CLICK, false); }
  // The system hands on the second press right after the double click it makes of it.
  void DoubleClick() {
    Command(base::ICMD::DOUBLE_CLICK, false);
    Command(base::ICMD::LEFT_DOWN, true);
  }
  void RightClick() { Command(base::ICMD::RIGHT_DOWN, false); }
  std::string Picked() const { return m_clicks->GetPick().c_str(); }
  std::string LastPicked() const { return m_clicks->GetLastPick().c_str(); }
  // The player steps into a zone: what she was doing ends, the zone's call runs.
  void EnterZone() {
    m_queue->Abort();
    StartScene("Zone");
  }

  void Frame(float dt) {
    cl_GameActionQueue::StepScriptThreads(dt);
    m_queue->Update(dt);
    m_host.Frame(dt);
  }

  // No sequence the queue was asked to start still runs.
  bool NothingRuns() const {
    for (const auto& [thread, serial] : m_sequences)
      if (GameThread::IsLive(thread, serial)) return false;
    return true;
  }
  // Nothing the player sees holds a click on a character back: no cutscene, conversation or scene
  // change, and the running sequence has ended or may be cancelled by this click.
  bool ClickIsClear(bool orCancel) const {
    if (m_queue->IsInCutscene() || m_dialog->IsActive() || m_host.transitPending || m_queue->HasPendingEvents())
      return false;
    return NothingRuns() || (orCancel && Picked() != LastPicked() && m_queue->CanCancel());
  }

  std::string Described() const {
    std::string text = cl_GameActionQueue::GetStateName(m_queue->GetState());
    if (m_queue->GetSceneScript())
      text += std::string(", scene script ") + m_queue->GetSceneScript()->GetName().c_str() +
              (GameThread::IsLive(m_queue->GetSceneScript()) ? "" : " (ended)");
    if (m_queue->GetDialogScript()) text += ", a dialogue script";
    if (const st_GameAction* action = m_queue->GetFirstForegroundAction())
      text += std::string(", waiting on ") + quillane::GetGameActionKindName(action->m_kind) + " " +
              action->m_object.c_str();
    if (m_queue->IsCancelAllowed()) text += ", cancel allowed";
    if (m_queue->IsSkipAllowed()) text += ", skip allowed";
    if (m_queue->IsInCutscene()) text += ", cutscene";
    if (m_dialog->IsActive()) text += ", a dialogue";
    if (m_queue->HasPendingEvents()) text += ", scene calls wait";
    return text + ", last picked '" + LastPicked() + "'";
  }

  // The rules the queue keeps whatever happens; "" when they hold.
  std::string BrokenRule() const {
    const auto state = m_queue->GetState();
    GameThread* scene = m_queue->GetSceneScript();
    if ((state == cl_GameActionQueue::STATE_IDLE) != (scene == nullptr))
      return std::string(cl_GameActionQueue::GetStateName(state)) + (scene ? " with" : " without") +
             " a sequence registered";
    if (state == cl_GameActionQueue::STATE_SKIPPING_SEQUENCE) return "a skip is marked as running after it returned";
    if (state != cl_GameActionQueue::STATE_FADE_BEFORE_SKIPPING_SEQUENCE && m_host.cover != cl_StandInHost::CLEAR)
      return "the screen stays covered with no skip under way";
    for (const auto& [thread, serial] : m_sequences)
      if (GameThread::IsLive(thread, serial) && thread != scene) return "a sequence runs unregistered";
    if (m_queue->GetDialogScript() && !m_dialog->IsActive()) return "a dialogue script is held after the dialogue";
    if (m_queue->IsInCutscene() && NothingRuns()) return "a cutscene is marked with no sequence running";
    return "";
  }

  std::unique_ptr<base::cl_System> m_system;
  std::filesystem::path m_dir, m_oldDir;
  cl_StandInHost m_host;
  std::unique_ptr<cl_GameActionQueue> m_queue;
  std::unique_ptr<quillane::cl_DialogCtrl> m_dialog;
  std::unique_ptr<quillane::cl_ClickRules> m_clicks;
  std::vector<std::pair<const GameThread*, uint64_t>> m_sequences;
  std::vector<std::string> m_marks;
};

using Calls = std::vector<std::string>;

// Each kind's end reaches the world through the host only: a finished line stops its speaker and
// its sound, a picture clicked away goes, a turn run down faces its target, a cancelled walk stops
// the walker and drops its completion event, and a skip cancelled before the screen is covered
// uncovers it.
TEST_F(QueueStandIn, EachEndReachesTheWorldOnlyThroughTheHost) {
  std::ofstream("Scripts/Scenes/Waits.lua") << "function Line()\n  Says(\"Odo\", 5)\nend\n"
                                               "function Away()\n  Walk(\"Odo\")\nend\n";
  ASSERT_NE(m_queue->StartSequence("Scenes/Waits.lua", "Line", base::Variant()), nullptr) << ScriptLog();
  m_queue->SkipCurrentAction();
  EXPECT_EQ(m_host.Take(), (Calls{"stop speaking Odo", "stop speech sound"}));
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_EQ(m_queue->GetState(), cl_GameActionQueue::STATE_IDLE);

  for (const auto& [kind, expected] :
       {std::pair{quillane::ACTION_SKIPPABLE_SLEEP, Calls{"remove picture"}},
        std::pair{quillane::ACTION_TURN, Calls{"end turn Odo"}}, std::pair{quillane::ACTION_SLEEP, Calls{}}}) {
    st_GameAction* action = m_queue->Add(nullptr);
    action->m_kind = kind;
    action->m_object = "Odo";
    Frame(0.1f);
    EXPECT_EQ(m_host.Take(), expected) << quillane::GetGameActionKindName(kind);
    EXPECT_EQ(m_queue->GetActionCount(), 0);
  }

  m_queue->AllowSkipAndCancel();
  ASSERT_NE(m_queue->StartSequence("Scenes/Waits.lua", "Away", base::Variant()), nullptr) << ScriptLog();
  ASSERT_EQ(m_host.walks.size(), 1u);
  m_queue->Abort();
  EXPECT_EQ(m_host.Take(), Calls{"stop walk Odo"});
  EXPECT_TRUE(m_host.walks.empty());
  EXPECT_EQ(m_queue->GetState(), cl_GameActionQueue::STATE_IDLE);

  // A wait of no script stands ahead of the sequence's, so cancelling ends that one first.
  m_queue->Add(nullptr);
  m_queue->AllowSkipAndCancel();
  ASSERT_NE(m_queue->StartSequence("Scenes/Waits.lua", "Away", base::Variant()), nullptr) << ScriptLog();
  ASSERT_TRUE(m_queue->CanSkip());
  m_queue->StartSkip();
  EXPECT_EQ(m_host.Take(), Calls{"count down"}) << "Skip_UseFading is off: the cover is not seen";
  m_queue->Abort();
  EXPECT_EQ(m_host.Take(), Calls{"clear"}) << "the screen stayed covered";
  EXPECT_EQ(m_queue->GetState(), cl_GameActionQueue::STATE_IDLE);
}

// A cutscene cut short (a zone stepped into, a scene change) ends as a cutscene: its own end never
// comes, and marked on it would bar the player's every click. Its line ends with its speaker, and
// only a speaker on the stage says so in the log.
TEST_F(QueueStandIn, AnAbortedCutsceneLetsThePlayerGoAndOnlyASpeakerOnTheStageEndsALine) {
  std::ofstream("Scripts/Scenes/Waits.lua") << "function Scene(who)\n  BeginCutscene()\n  Says(who, 5)\n"
                                               "  EndCutscene()\nend\n";
  for (const char* speaker : {"Odo", kAbsent}) {
    SCOPED_TRACE(speaker);
    base::Variant args;
    args.set_element("Args");
    args[0].set_string(speaker);
    testsupport::LogCapture log;
    ASSERT_NE(m_queue->StartSequence("Scenes/Waits.lua", "Scene", args), nullptr) << ScriptLog();
    ASSERT_TRUE(m_queue->IsInCutscene());
    m_host.Take();
    m_queue->Abort();
    EXPECT_FALSE(m_queue->IsInCutscene());
    EXPECT_EQ(m_host.Take(), Calls{std::string("stop speaking ") + speaker});
    EXPECT_EQ(log.count("end speak"), speaker == kAbsent ? 0 : 1) << log.text();
    Frame(0.1f);
    EXPECT_EQ(m_queue->GetState(), cl_GameActionQueue::STATE_IDLE);
  }
}

// A sequence that ends while the game quits loses its stop event with its thread, which the thread
// list destroys before the queue's next update: the queue lets it go without touching it.
TEST_F(QueueStandIn, ASequenceEndedWhileTheGameQuitsIsLetGoUntouched) {
  std::ofstream("Scripts/Scenes/Waits.lua") << "function Nap()\n  Sleep(0.1)\nend\n";
  ASSERT_NE(m_queue->StartSequence("Scenes/Waits.lua", "Nap", base::Variant()), nullptr) << ScriptLog();
  Frame(0.2f);
  m_system->SetQuit(true);
  // The nap runs its last line, then the thread list drops it, with no update of the queue between.
  for (int i = 0; i < 3; ++i) cl_GameActionQueue::StepScriptThreads(0.1f);
  ASSERT_NE(m_queue->GetSceneScript(), nullptr);
  ASSERT_FALSE(GameThread::Exists(m_queue->GetSceneScript())) << "the thread was to be destroyed by now";
  m_queue->Update(0.1f);
  EXPECT_EQ(m_queue->GetSceneScript(), nullptr);
  EXPECT_EQ(m_queue->GetState(), cl_GameActionQueue::STATE_IDLE);
  m_system->SetQuit(false);
}

// Random plays of the pier, each from its own seed: after every command and every frame the queue's
// rules hold, and a click on a character is answered (its trigger runs) whenever nothing the player
// sees holds it back when it is pressed or released. At the end of each play, with the walks
// arrived and the conversation left, everything has ended and the queue is idle.
TEST_F(QueueStandIn, RandomPlaysKeepTheRulesAndAnswerEveryClearClick) {
  constexpr int kPlays = 24, kCommands = 220;
  for (int seed = 1; seed <= kPlays; ++seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::string> trace;
    auto fail = [&](const std::string& what) {
      std::string steps;
      for (const std::string& s : trace) steps += "\n  " + s;
      ADD_FAILURE() << "play " << seed << ": " << what << " after:" << steps << "\n  (" << Described() << ")";
      return false;
    };
    auto check = [&](const std::string& step) {
      trace.push_back(step);
      if (trace.size() > 24) trace.erase(trace.begin());
      const std::string broken = BrokenRule();
      return broken.empty() || fail(broken);
    };
    for (int command = 0; command < kCommands; ++command) {
      const int roll = pick(100);
      std::string step;
      if (roll < 32) {
        const std::string who = kCharacters[pick(6)];
        const size_t before = m_marks.size();
        // While a line is spoken (or a picture shown) the cursor is barred: the press cuts it
        // short. In a conversation on show the press is the conversation's.
        const st_GameAction* shown = m_queue->GetFirstForegroundAction();
        const bool barred =
            m_dialog->m_bActive ||
            (shown && (shown->m_kind == quillane::ACTION_SPEAK || shown->m_kind == quillane::ACTION_SKIPPABLE_SLEEP));
        const bool clearAtPress = !barred && ClickIsClear(false);
        const std::string atPress = Described();
        Press(who);
        const int between = pick(3);
        for (int i = 0; i < between; ++i) Frame(0.05f);
        const bool clearAtRelease = !barred && ClickIsClear(true);
        Release();
        step = "click " + who + (between ? " over " + std::to_string(between) + " frames" : "");
        bool answered = false;
        for (size_t i = before; i < m_marks.size(); ++i) answered = answered || m_marks[i] == who;
        if ((clearAtPress || clearAtRelease) && !answered) {
          fail("the " + step + " was clear and is not answered (at its press: " + atPress + ")");
          break;
        }
      } else if (roll < 40) {
        Press("walk");
        Release();
        step = "click the floor";
      } else if (roll < 44) {
        Press(pick(2) ? "lamp" : "");
        Release();
        step = "click " + std::string(Picked().empty() ? "nothing" : "the lamp");
      } else if (roll < 52) {
        Press(kCharacters[pick(6)]);
        Release();
        DoubleClick();
        step = "double click";
      } else if (roll < 58) {
        RightClick();
        step = "right click";
      } else if (roll < 61) {
        if (m_queue->IsInCutscene()) m_queue->SkipSequence();
        step = "Escape";
      } else if (roll < 65) {
        if (!m_host.walks.empty()) {
          std::unique_ptr<quillane::cl_GameActionCompletionEvent> walk = std::move(m_host.walks.front());
          m_host.walks.erase(m_host.walks.begin());
          walk->Execute();
        }
        step = "a walk arrives";
      } else if (roll < 69) {
        if (m_dialog->m_bActive) m_dialog->PlayTopic(pick(2) ? "T6_Chat" : "T6_Bye");
        step = "a topic";
      } else if (roll < 72) {
        EnterZone();
        step = "a zone";
      } else {
        static constexpr float kSteps[] = {0.05f, 0.1f, 0.25f};
        const float dt = kSteps[pick(3)];
        const int frames = 1 + pick(4);
        for (int i = 0; i < frames; ++i) Frame(dt);
        step = std::to_string(frames) + " frames of " + std::to_string(dt).substr(0, 4) + " s";
      }
      if (!check(step)) break;
    }
    // Everything comes to its end: the walkers arrive, the conversation is left, time passes.
    for (int i = 0; i < 400 && !(NothingRuns() && m_queue->IsIdle() && !m_dialog->IsActive() &&
                                 !m_queue->HasPendingEvents() && m_queue->GetState() == cl_GameActionQueue::STATE_IDLE);
         ++i) {
      for (auto& walk : std::exchange(m_host.walks, {})) walk->Execute();
      if (m_dialog->m_bActive && !m_queue->GetDialogScript()) m_dialog->PlayTopic("T6_Bye");
      Frame(0.1f);
      if (!check("a frame of the end")) break;
    }
    EXPECT_TRUE(NothingRuns()) << "play " << seed;
    EXPECT_TRUE(m_queue->IsIdle()) << "play " << seed;
    EXPECT_EQ(m_queue->GetState(), cl_GameActionQueue::STATE_IDLE) << "play " << seed;
    EXPECT_FALSE(m_dialog->IsActive()) << "play " << seed;
    EXPECT_EQ(m_host.cover, cl_StandInHost::CLEAR) << "play " << seed;
    EXPECT_FALSE(m_queue->IsInCutscene()) << "play " << seed;
    if (HasFailure()) break;
    m_sequences.clear();
  }
  EXPECT_EQ(ScriptLog().find("ERROR"), std::string::npos) << ScriptLog();
}

}  // namespace
}  // namespace standintest
