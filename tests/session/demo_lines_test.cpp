// Every spoken line of the demo fits the world it is said in. The game runs on a copy of the demo
// data with the mini-games counting as won, and is put into each state the story passes through
// on its roads (the main road, and two that tap the telephone last, one lighting the lamp first
// and one starting the pumps first); in each, every hotspot and person of the Office and then of
// the Quay is used:
// clicked, talked to topic by topic, handed each token held, and each token tried on the others.
// Each line is checked, as it is spoken, against the states of the world in which it may be said:
// a line about the lamp, the pumps, the ticket, the pass or the telegram only where it is true.
// Frames are updated without drawing, and every line is clicked away once heard.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "demo_game_fixture.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/session/GameStateLookups.h"
#include "quillane/session/InventoryTokens.h"
#include "quillane/session/ScriptCalls.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"

namespace quillane::demolines {
namespace {

constexpr float kStepSeconds = 0.1f;
constexpr int kBusyFrames = 600;

// What the story has got to: each a step of a road.
struct st_World {
  bool shelf = false;     // the ledger found on the shelf
  bool drawer = false;    // the code book taken
  bool telegram = false;  // the telegram taken
  bool decoded = false;   // the telegram read with the code book
  bool tapped = false;    // Mina overheard on the telephone
  bool ledger = false;    // the ledger handed to Odo
  bool message = false;   // the message handed to Odo
  bool lamp = false;
  bool pumps = false;
  bool danced = false;    // Mina's ticket won
  bool pass() const { return ledger && message; }
};

// The world as the game holds it when a line is spoken.
struct st_Seen {
  bool lamp, pumps, ticket, pass, decoded, tapped, shelf, ledgerHeld, ledgerGiven, messageGiven, bookHeld,
      telegramHeld;
};

using tFits = std::function<bool(const st_Seen&)>;

// Every line the walk may hear, and where it may be said.
const std::map<std::string, tFits>& Table() {
  static const tFits any = [](const st_Seen&) { return true; };
  static const std::map<std::string, tFits> table = {
      // The Office's opening, its hotspots and the telephone.
      {"#offic0_1", [](const st_Seen& s) { return !s.pass; }},
      {"#offic0_2", any},
      {"#offic0_3", [](const st_Seen& s) { return !s.ledgerGiven; }},
      {"#offic0_10", [](const st_Seen& s) { return s.shelf; }},
      {"#offic0_20", [](const st_Seen& s) { return !s.shelf; }},
      {"#offic0_11", [](const st_Seen& s) { return s.bookHeld; }},
      {"#offic0_12", any},
      {"#offic0_13", [](const st_Seen& s) { return s.telegramHeld && !s.decoded; }},
      {"#offic0_14", [](const st_Seen& s) { return !s.tapped; }},
      {"#offic0_16", [](const st_Seen& s) { return s.tapped; }},
      {"#offic0_21", [](const st_Seen& s) { return !s.tapped; }},
      {"#offic0_22", [](const st_Seen& s) { return !s.lamp && !s.pumps; }},
      {"#offic0_23", [](const st_Seen& s) { return s.lamp && !s.pumps; }},
      {"#offic0_24", [](const st_Seen& s) { return !s.lamp && s.pumps; }},
      {"#offic0_25", [](const st_Seen& s) { return s.lamp && s.pumps; }},
      {"#offic0_15", [](const st_Seen& s) { return !s.pass; }},
      // Odo: the ferry, and the two things he wants before he stamps the pass.
      {"#odo0_1", any},
      {"#odo0_2", [](const st_Seen& s) { return !s.ticket; }},
      {"#odo0_15", [](const st_Seen& s) { return s.ticket; }},
      {"#odo0_3", any},
      {"#odo0_4", any},
      {"#odo0_10", [](const st_Seen& s) { return s.ledgerHeld; }},
      {"#odo0_11", [](const st_Seen& s) { return s.ledgerGiven && s.messageGiven; }},
      {"#odo0_13", [](const st_Seen& s) { return s.ledgerGiven && !s.messageGiven; }},
      {"#odo0_14", [](const st_Seen& s) { return !s.ledgerGiven; }},
      // The tokens: the code book on the telegram, and the answers to a token of no use.
      {"#token0_1", [](const st_Seen& s) { return s.telegramHeld && !s.decoded; }},
      {"#token0_2", any},
      {"#token0_3", [](const st_Seen& s) { return !s.decoded; }},
      {"#token0_4", any},
      {"#token0_5", any},
      {"#token0_6", any},
      {"#token0_7", any},
      {"#token0_8", [](const st_Seen& s) { return s.telegramHeld && !s.decoded; }},
      // The Quay.
      {"#quay0_1", [](const st_Seen& s) { return !s.lamp && !s.pumps; }},
      {"#quay0_12", [](const st_Seen& s) { return !s.lamp && s.pumps; }},
      {"#quay0_3", [](const st_Seen& s) { return !s.pumps; }},
      {"#quay0_4", any},
      {"#quay0_5", any},
      {"#quay0_6", [](const st_Seen& s) { return !s.ticket; }},
      {"#quay0_7", [](const st_Seen& s) { return s.pumps; }},
      {"#quay0_8", [](const st_Seen& s) { return !s.pumps; }},
      {"#quay0_9", [](const st_Seen& s) { return s.lamp; }},
      {"#quay0_10", [](const st_Seen& s) { return !s.lamp; }},
      {"#quay0_11", any},
      // Mina at her kiosk.
      {"#mina0_1", [](const st_Seen& s) { return !s.lamp; }},
      {"#mina0_2", [](const st_Seen& s) { return !s.lamp; }},
      {"#mina0_3", any},
      {"#mina0_4", [](const st_Seen& s) { return s.lamp && s.pumps; }},
      {"#mina0_5", any},
      {"#mina0_6", any},
      {"#mina0_7", [](const st_Seen& s) { return !s.lamp && !s.pumps; }},
      {"#mina0_9", [](const st_Seen& s) { return !s.lamp && s.pumps; }},
      {"#mina0_10", [](const st_Seen& s) { return s.lamp && !s.pumps; }},
  };
  return table;
}

// The states the roads pass through: the main road, then two that leave the telephone to the last,
// one lighting the lamp first, one starting the pumps first.
std::vector<std::pair<std::string, st_World>> RoadStates() {
  std::vector<std::pair<std::string, st_World>> states;
  st_World w;
  auto step = [&](const char* name, bool st_World::*done) {
    w.*done = true;
    states.emplace_back(name, w);
  };
  states.emplace_back("the start", w);
  step("the ledger found", &st_World::shelf);
  step("the code book taken", &st_World::drawer);
  step("the telegram taken", &st_World::telegram);
  step("the telegram read", &st_World::decoded);
  const st_World read = w;
  step("the telephone tapped", &st_World::tapped);
  step("the ledger handed over", &st_World::ledger);
  step("the pass stamped", &st_World::message);
  step("the lamp lit", &st_World::lamp);
  step("the pumps started", &st_World::pumps);
  step("the ticket danced for", &st_World::danced);
  w = read;
  step("the ledger handed over, untapped", &st_World::ledger);
  step("the pass stamped, untapped", &st_World::message);
  const st_World stamped = w;
  step("the lamp lit, untapped", &st_World::lamp);
  step("the pumps started, untapped", &st_World::pumps);
  step("the ticket danced for, untapped", &st_World::danced);
  w = stamped;
  step("the pumps started before the lamp, untapped", &st_World::pumps);
  return states;
}

constexpr const char* kItems[] = {"T1_Ledger", "T1_Codebook", "T1_Telegram", "T1_Message", "T1_Pass", "T1_Ticket"};

class DemoLines : public sessiontest::DemoGameTest {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(StartDemo());
  }

  cl_GameActionQueue& Queue() { return m_session->GetActionQueue(); }
  int Mission(const char* path) {
    const base::Variant* value =
        base::variant_get_attribute_by_path(*m_session->GetGameState(), (std::string("Missions/") + path).c_str(), false);
    return value && value->is_number() ? value->get_int() : 0;
  }
  void SetMission(const char* path, int value) {
    base::Variant* v = base::variant_get_attribute_by_path(*m_session->GetGameState(),
                                                           (std::string("Missions/") + path).c_str(), true);
    ASSERT_NE(v, nullptr) << path;
    v->set_int(value);
  }
  st_Seen Seen() {
    return {Mission("Minigames/FloorLights/Win") == 1, Mission("Minigames/Sabotage/Win") == 1,
            GetTokenCount("T1_Ticket") > 0,           GetTokenCount("T1_Pass") > 0,
            Mission("Minigames/Decoder/Win") == 1,    Mission("Minigames/Wiretap/Win") == 1,
            Mission("Minigames/Bookshelf/Win") == 1,  GetTokenCount("T1_Ledger") > 0,
            Mission("Office/LedgerReturned") == 1,    Mission("Office/MessageShown") == 1,
            GetTokenCount("T1_Codebook") > 0,         GetTokenCount("T1_Telegram") > 0};
  }

  // One frame as the loop runs it, without the drawing. A line newly spoken is checked against
  // the table in the world as it is now, then clicked away.
  void Frame() {
    m_time += kStepSeconds;
    m_system->Update(m_time, kStepSeconds);
    const st_GameAction* action = Queue().GetFirstForegroundAction();
    if (!action || action->m_kind != ACTION_SPEAK || action->m_serial == m_lastLine) return;
    m_lastLine = action->m_serial;
    const std::string text = action->m_text.c_str();
    const std::string key = text.substr(0, text.find(' '));
    m_heard.insert(key);
    const auto fits = Table().find(key);
    if (fits == Table().end())
      ADD_FAILURE() << m_where << ": a line the table does not know: " << text;
    else if (!fits->second(Seen()))
      ADD_FAILURE() << m_where << ": said where it is not true: " << text;
    if (Queue().IsCurrentActionSkippable()) Queue().SkipCurrentAction();
  }
  bool Idle() {
    return !Queue().IsBusy() && !Queue().HasPendingEvents() && !m_session->GetDialogCtrl().IsActive() &&
           !m_session->IsTransitPending();
  }
  void UntilIdle() {
    for (int i = 0; i < kBusyFrames && !Idle(); ++i) Frame();
    EXPECT_TRUE(Idle()) << m_where << ": still busy";
  }

  // The world put as w has it: the games' results, the tokens held, the hotspots used up, what Odo
  // was handed, and the ferry not yet asked about (so that his topic is there to ask).
  void Put(const st_World& w) {
    SetMission("Minigames/Bookshelf/Win", w.shelf);
    SetMission("Minigames/Decoder/Win", w.decoded);
    SetMission("Minigames/Wiretap/Win", w.tapped);
    SetMission("Minigames/FloorLights/Win", w.lamp);
    SetMission("Minigames/Sabotage/Win", w.pumps);
    SetMission("Minigames/Dance/Win", w.danced);
    SetMission("Office/LedgerReturned", w.ledger);
    SetMission("Office/MessageShown", w.message);
    SetMission("Odo/FerryAsked", 0);
    const std::map<std::string, bool> held = {
        {"T1_Ledger", w.shelf && !w.ledger},        {"T1_Codebook", w.drawer},
        {"T1_Telegram", w.telegram && !w.decoded},  {"T1_Message", w.decoded && !w.message},
        {"T1_Pass", w.pass()},                      {"T1_Ticket", w.danced}};
    for (const auto& [token, has] : held) {
      while (GetTokenCount(token.c_str()) > (has ? 1 : 0)) LoseTokenFromInventory(token.c_str(), false);
      if (has && GetTokenCount(token.c_str()) == 0) AcquireTokenDirect(token.c_str());
    }
    const std::map<std::string, bool> open = {{"shelf", !w.shelf},  {"drawer", !w.drawer}, {"telegram", !w.telegram},
                                              {"lamp", !w.lamp},    {"pumps", !w.pumps},   {"door", true},
                                              {"junction", true},   {"gangway", true},     {"office_door", true}};
    for (const auto& [hotspot, active] : open) SetHotspotStateValue(hotspot.c_str(), active);
  }

  // A talk: every topic the partner offers played in turn, the end-chat last.
  void Talk(const char* partner) {
    for (int i = 0; i < kBusyFrames && !m_session->GetDialogCtrl().IsActive(); ++i) Frame();
    if (!m_session->GetDialogCtrl().IsActive()) return;  // the trigger may lead elsewhere
    std::set<std::string> played;
    for (int topic = 0; topic < 8 && m_session->GetDialogCtrl().IsActive(); ++topic) {
      for (int i = 0; i < kBusyFrames && Queue().IsBusy(); ++i) Frame();
      std::string next = "T6_EndChat";
      for (const auto& label : m_session->GetTokenBar()->GetShownLabels())
        if (std::string(label.c_str()) != "T6_EndChat" && !played.count(label.c_str())) next = label.c_str();
      played.insert(next);
      if (CanUseToken(next.c_str())) PlayTokenHandler(partner, next.c_str());
      else if (next == "T6_EndChat") break;
      for (int i = 0; i < 3; ++i) Frame();
    }
    UntilIdle();
  }

  // A drop of token on target, as the bar's drop runs the rules: played when accepted, else answered.
  void Use(const char* token, const char* target) {
    if (CheckTokenOnTarget(target, token))
      PlayTokenHandler(target, token);
    else
      AnswerRefusedDrop(target, token);
    for (int i = 0; i < 3; ++i) Frame();
    UntilIdle();
  }

  // Every hotspot and person of the scene shown used in the world w, the world put back before each.
  void WalkTheRoom(const std::string& state, const st_World& w) {
    const std::string room = m_session->GetScene()->GetName().c_str();
    std::vector<std::string> people;
    for (const cl_Character* c : m_session->GetStage()->GetCharacters())
      if (std::string(c->name.c_str()) != "Quillane") people.emplace_back(c->name.c_str());
    std::vector<std::string> hotspots;
    for (const cl_SceneHotspot* h : m_session->GetScene()->HotSpots) hotspots.emplace_back(h->label.c_str());
    auto fresh = [&](const std::string& what) {
      UntilIdle();
      Put(w);
      m_where = room + ", " + state + ": " + what;
    };
    for (const std::string& hotspot : hotspots) {
      fresh(hotspot);
      // A door or the gangway that leads away is left for the road to take.
      const bool leaves = hotspot == "office_door" || (hotspot == "door" && w.pass()) ||
                          (hotspot == "gangway" && w.danced);
      if (leaves || !IsHotspotActive(hotspot.c_str())) continue;
      ASSERT_TRUE(RunTrigger(hotspot.c_str())) << m_where;
      ++m_used;
      for (int i = 0; i < 3; ++i) Frame();
      UntilIdle();
    }
    for (const std::string& person : people) {
      fresh(person);
      ASSERT_TRUE(RunTrigger(person.c_str())) << m_where;
      ++m_used;
      if (person == "Odo" || person == "Mina") Talk(person.c_str());
      UntilIdle();
      for (const char* token : kItems) {
        fresh(std::string(token) + " on " + person);
        if (GetTokenCount(token) == 0) continue;
        Use(token, person.c_str());
        ++m_used;
      }
    }
    for (const char* token : kItems)
      for (const char* other : kItems) {
        fresh(std::string(token) + " on " + other);
        if (token == other || GetTokenCount(token) == 0 || GetTokenCount(other) == 0) continue;
        Use(token, other);
        ++m_used;
      }
  }

  uint64_t m_lastLine = 0;  // the serial of the last line heard
  std::string m_where = "the start";
  std::set<std::string> m_heard;
  int m_used = 0;
};

TEST_F(DemoLines, EveryLineFitsTheWorldInEveryStateOfTheRoads) {
  UntilIdle();  // the Office's opening
  const auto states = RoadStates();
  for (const char* room : {"Office", "Quay"}) {
    if (room != std::string(m_session->GetScene()->GetName().c_str())) {
      // Through the Office's door with the pass.
      Put(states.back().second);
      ASSERT_TRUE(RunTrigger("door"));
      auto there = [&] { return m_session->GetScene() && m_session->GetScene()->GetName() == base::String(room); };
      for (int i = 0; i < kBusyFrames && !(there() && StateName() == "Session"); ++i) Frame();
      ASSERT_TRUE(there()) << Log();
      UntilIdle();
    }
    for (const auto& [name, world] : states) ASSERT_NO_FATAL_FAILURE(WalkTheRoom(name, world));
  }
  // The walk reached the lines that follow the world.
  for (const char* line : {"#quay0_1", "#quay0_12", "#offic0_22", "#offic0_23", "#offic0_24", "#offic0_25", "#odo0_2",
                           "#odo0_15", "#odo0_11", "#odo0_13", "#odo0_14", "#mina0_4", "#mina0_7", "#mina0_9",
                           "#mina0_10", "#token0_1"})
    EXPECT_TRUE(m_heard.count(line)) << line << " was never said";
  EXPECT_GT(m_used, 200);
}

}  // namespace
}  // namespace quillane::demolines
