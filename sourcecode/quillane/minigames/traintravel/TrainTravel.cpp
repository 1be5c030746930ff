/*
 * Runs the train-travel game's play on the board the header's class holds. Compiled data is
 * written and read back in one record order, and Init clears the play state and builds the board
 * from the mission's attributes. Input either places the start items or sends the player's figure
 * along a track. Every travel is a mover in m_Movers, which Update steps. Only once that list is
 * empty does Update close the turn in hand: first the player's (win, exit, arrest, double turn or
 * the agents' reply), then the agents'; m_PlayerMoved and m_AgentsMoving mark which turn is
 * waiting. An arrest restarts the board until the fifth try.
 */
#include "quillane/minigames/traintravel/TrainTravel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <string_view>

#include "base/FileTools.h"
#include "base/app/ICMD.h"
#include "base/data/VariantTools.h"
#include "base/file/DataPath.h"
#include "base/math/Random.h"
#include "base/system.h"
#include "graphics/font/Font.h"
#include "graphics/image/Image.h"
#include "quillane/core/GameState.h"
#include "quillane/minigames/GamePanelTools.h"
#include "quillane/minigames/MinigameDataFile.h"
#include "quillane/screen/InterfaceSounds.h"
#include "quillane/settings/TweakSettings.h"
#include "sound/Sfx.h"

namespace quillane {

namespace {

constexpr const char* kRailFile = "gui/minigames/traintravel/rail.tga";
constexpr const char* kTrainTutorial = "Missions/Minigames/TrainTravel";
constexpr const char* kTrainTheme = "TrainTravelTheme";

// ORDER IMAGES: the labels of the board's pictures before the background, by en_Picture.
constexpr const char* kTrainImages[] = {"TT_Node",        "TT_StartNode",  "TT_StartNodeHighlight",
                                        "TT_StartNodeInvalid", "TT_NodeHighlight", "TT_NodeInvalid",
                                        "TT_Exit",        "TT_OutOfOrder", "TT_SaveHaven",
                                        "TT_DoubleTurn",  "TT_Quil",       "TT_Agent"};
// The labels are indexed by en_Picture, so the list must hold exactly one entry per picture before
// PictureBackground, in the enum's order; ReadCompiledData fills m_Images from it by index.
static_assert(std::size(kTrainImages) == cl_TrainTravelPanel::PictureBackground);
// Both tables are indexed by en_Item, which is also the order CurrentItem hands the items out in;
// the trigger names serve as the mission's boolean attributes and as the tutorials' triggers.
constexpr const char* kItemTriggers[] = {"SetOutOfOrder", "SetSaveHaven", "SetDoubleTurn"};
constexpr uint32_t kItemFlags[] = {st_TrainNode::OutOfOrder, st_TrainNode::SaveHaven, st_TrainNode::DoubleTurn};

// Skill bonus by difficulty (rows 1..3) and tries (columns 0..4).
constexpr int kSkillBonus[3][5] = {{100, 80, 60, 40, 20}, {200, 160, 120, 80, 40}, {500, 400, 300, 200, 100}};

// Every sound of the game goes through these parameters; pan is the same for all, and only volume,
// looping and ignoreFx vary by call.
sfx::st_PlayParams Params(float volume, bool loop, bool ignoreFx) {
  sfx::st_PlayParams params;
  params.volume = volume;
  params.pan = 1.0f;
  params.loop = loop;
  params.ignoreFx = ignoreFx;
  return params;
}

}  // namespace

// Progress grows by the fixed m_Step once per call, whatever dt is; only m_Elapsed, which ends a
// pulse, follows real time.
bool st_TrainMover::Update(float dt) {
  m_Elapsed += dt;
  m_Progress += m_Step;
  // A pulse writes one value. Progress wraps past pi, so sin stays in 0..1 and the value runs
  // 0.15..1.15. With m_Duration 0 it never finishes; otherwise it is zeroed and ends once elapsed
  // reaches the duration.
  if (m_Pulse) {
    if (m_Progress > std::numbers::pi_v<float>) m_Progress = 0.0f;
    m_Figure[0] = std::sin(m_Progress) + 0.15f;
    if (m_Duration > 0.0f && m_Elapsed >= m_Duration) {
      m_Figure[0] = 0.0f;
      return true;
    }
    return false;
  }
  // Progress is the travelled fraction of the track; at 1, or with no track at all, the figure is
  // set to m_Target itself rather than to the track's end point.
  if (m_Progress >= 1.0f || m_Path.size() == 0) {
    m_Figure[0] = m_Target.x;
    m_Figure[1] = m_Target.y;
    return true;
  }
  const base::tVector2<float> at = m_Path.PointAtDistance(m_Progress * m_Path.Length());
  m_Figure[0] = at.x;
  m_Figure[1] = at.y;
  return false;
}

// Tutorial boxes are centred on half the window size, and each carries the trigger name
// TriggerTutorial shows it by (Init shows "Start", PlaceItem the next item's).
cl_TrainTravelPanel::cl_TrainTravelPanel() {
  m_Label = "TrainTravelGame";
  std::fill(std::begin(m_AgentNodes), std::end(m_AgentNodes), -1);
  const float w = static_cast<float>(base::sys::GetWindowWidth()) / 2.0f;
  const float h = static_cast<float>(base::sys::GetWindowHeight()) / 2.0f;
  const std::pair<const char*, const char*> tutorials[] = {
      {"#train4_1092 Travel station by station to the far end of the line. An agent who reaches your station "
       "arrests you and sends you back to the start. You can give up by leaving the network at the exit.",
       "Start"},
      {"#train4_1108 A station is out of service: avoid it.", "OutOfOrder"},
      {"#train4_1124 More agents are on the move.", "ManyAgents"},
      {"#train4_1140 You may close one station.", "SetOutOfOrder"},
      {"#train4_1156 You may turn one station into a sanctuary no agent can use.", "SetSaveHaven"},
      {"#train4_1172 You may choose one station at which you move again at once.", "SetDoubleTurn"},
  };
  for (const auto& [text, trigger] : tutorials) m_Tutorials.emplace_back(text, w, h, 400, 4, trigger, 10.0f);
}

cl_TrainTravelPanel::~cl_TrainTravelPanel() = default;

// ---- Compiled data

bool cl_TrainTravelPanel::Compile(const char* dataFile) {
  // A rail picture that exists but fails to load is only logged, and the data file is still
  // written; a missing picture, or a panic strip that fails to compile, writes nothing.
  base::sys::Output("Compile TrainTravel Minigame\n");
  // Without its art the game is not built here (as the other games do): no data file, no start.
  if (!base::FileExists(base::OwnName(kRailFile))) {
    base::sys::Output("Compile TrainTravel Minigame Error! Texture %s not exists!\n", kRailFile);
    return false;
  }
  if (!m_RailTexture.SetFileA8R8G8B8(base::OwnName(kRailFile)) || !m_RailTexture.Load())
    base::sys::Output("ERROR: %s: the rail picture cannot be loaded\n", kRailFile);
  if (!CompilePanicStrip("gui/minigames/traintravel/texturestrips/panicbutton")) return false;
  return WriteCompiledData(dataFile);
}

// The texture is recorded before Finish, and ReadCompiledData reads in that same order, so both
// must change together.
bool cl_TrainTravelPanel::WriteCompiledData(const char* fileName) {
  cl_MinigameDataFile file;
  if (!file.OpenWrite(fileName)) return false;
  file.Record(m_RailTexture);
  return file.Finish(*this);
}

bool cl_TrainTravelPanel::ReadCompiledData() {
  bool ok = true;
  // Every missing picture is logged, so one run lists them all; the data file is still read, and
  // the result is false if any label was missing. The background slot is not filled here.
  for (int i = 0; i < cl_TrainTravelPanel::PictureBackground; ++i) {
    m_Images[i] = gfx::ImageExists(kTrainImages[i]);
    if (!m_Images[i]) {
      base::sys::Output("ERROR: traintravel: no picture \"%s\"\n", kTrainImages[i]);
      ok = false;
    }
  }
  cl_MinigameDataFile file;
  if (!file.OpenRead(m_DataFile.c_str())) return false;
  file.Record(m_RailTexture);
  return file.Finish(*this) && ok;
}

// ---- Start and end

bool cl_TrainTravelPanel::Init(base::Variant* mission, bool restart) {
  // A first start reads the data, resets tries and difficulty and starts the looping theme; a
  // restart only counts a try, so m_Tries counts restarts since the first start.
  if (!restart) {
    if (!ReadCompiledData()) {
      base::sys::Output("Traintravel Minigame Error! Cannot read Textures!\n");
      return false;
    }
    m_Tries = 0;
    m_Difficulty = 1;
    sfx::PlaySound(sfx::PLAY_STREAM, base::OwnName("msx/theme_traintravel.ogg"), kTrainTheme, "MUSIC",
                   Params(1.0f, true, true));
  } else {
    ++m_Tries;
  }
  // The play state is cleared before the mission is checked, so even a failing start keeps no
  // agents, movers or items from the previous play.
  std::fill(std::begin(m_AgentNodes), std::end(m_AgentNodes), -1);
  std::fill(std::begin(m_AgentPulse), std::end(m_AgentPulse), 0.0f);
  m_PlayerNode = m_OriginNode = m_DestinationNode = m_HoverNode = -1;
  std::fill(std::begin(m_ItemAvailable), std::end(m_ItemAvailable), false);
  m_AgentCount = 0;
  m_NodeCount = 0;
  m_HoverValid = false;
  m_Edge = EDGE_NONE;
  m_State = PlacingItems;
  m_PlayerMoved = m_AgentsMoving = false;
  m_EndTime = 0.0f;
  m_Movers.clear();

  if (!mission) return false;
  // Restart hands over m_MissionElement itself, so no copy is made for it; another mission is
  // copied only when the graph is to be read again.
  if (m_ReloadGraph && mission != &m_MissionElement) m_MissionElement.copy(*mission);
  SetResult(false);
  base::String filename;
  if (!m_MissionElement.get_attribute_string("Filename", filename) || filename.empty()) {
    base::sys::Output("ERROR: traintravel %s: the mission names no graph file (\"Filename\")\n", m_MissionPath.c_str());
    return false;
  }
  m_GraphFile = filename;
  base::String graph = kLevelFolder;
  graph += filename;
  base::String scenario;
  m_MissionElement.get_attribute_string("Scenario", scenario);
  int agents = 0, outOfOrder = 0;
  m_MissionElement.get_attribute_int("NumOfAgents", agents);
  m_MissionElement.get_attribute_int("NumOfOutOfOrder", outOfOrder);
  // An absent attribute leaves its item unavailable, since the flags were cleared above.
  for (int i = 0; i < 3; ++i) m_MissionElement.get_attribute_bool(kItemTriggers[i], m_ItemAvailable[i]);

  ResetPanicTimer(static_cast<float>(TrainTravel_Panic_Timeout));
  TriggerTutorial(kTrainTutorial, "Start", true);
  // The closed-station count is clamped to 0..kMaxNodes, while the agent count is passed as read.
  if (LoadGraph(graph, scenario, agents, std::clamp(outOfOrder, 0, kMaxNodes))) return true;
  m_ReloadGraph = true;  // the next start reads its own file, not what this one left behind
  return false;
}

// Init with restart set: one more try and the same mission element; the data is not reread and the
// theme keeps playing.
void cl_TrainTravelPanel::Restart() {
  m_Movers.clear();
  Init(&m_MissionElement, true);
}

// The skill bonus needs "Win" = 1 under the mission path, state Over and fewer than five tries;
// difficulty and tries are clamped into the table. For example, difficulty 2 with one restart
// gives kSkillBonus[1][1] = 160.
void cl_TrainTravelPanel::End() {
  m_ReloadGraph = true;
  bool won = false;
  if (base::Variant* state = GetGameState()) {
    const base::Variant* win = base::variant_get_attribute_by_path(*state, (m_MissionPath + "/Win").c_str(), false);
    won = win && win->get_int() == 1;
  }
  if (won && !m_Finished && m_State == Over && m_Tries < 5) {
    const int bonus = kSkillBonus[std::clamp(m_Difficulty, 1, 3) - 1][std::clamp(m_Tries, 0, 4)];
    RaiseSkill(bonus);
  }
  m_Time = m_EndTime = 0.0f;
  m_Movers.clear();
  sfx::StopSound(kTrainTheme, 1.0f);
}

bool cl_TrainTravelPanel::IsFinished() {
  if (m_Finished) return true;
  // Over counts as finished only once m_EndTime, which Update sets one second after the change,
  // has passed, so the ended board stays shown for that second.
  return m_State == Over && m_EndTime > 0.0f && m_Time >= m_EndTime;
}

// ---- Input

int cl_TrainTravelPanel::CurrentItem() const {
  // Items come out in en_Item order, so the out-of-order station is always placed before the
  // sanctuary and the double turn.
  for (int i = 0; i < 3; ++i)
    if (m_ItemAvailable[i]) return i;
  return -1;
}

void cl_TrainTravelPanel::PlaceItem(int s) {
  // s comes from NodeAt, and -1 places nothing. Refused are origin, destination, closed and exit
  // stations, the player's station and any agent's.
  if (s < 0) return;
  const st_TrainNode& node = m_Nodes[s];
  const uint32_t refused = st_TrainNode::Origin | st_TrainNode::Destination | st_TrainNode::OutOfOrder |
                           st_TrainNode::ExitNode;
  if ((node.m_Flags & refused) || s == m_PlayerNode) return;
  for (int i = 0; i < m_AgentCount; ++i)
    if (m_AgentNodes[i] == s) return;
  const int item = CurrentItem();
  if (item < 0) return;
  m_Nodes[s].SetFlags(kItemFlags[item]);
  m_ItemAvailable[item] = false;
  // The double turn is the last item, so placing it ends the placing. For the other items, the
  // tutorial of the next available item is shown, and Update switches to play once none is left.
  if (item == ItemDoubleTurn) m_State = Playing;
  for (int next = item + 1; next < 3 && item != ItemDoubleTurn; ++next) {
    if (!m_ItemAvailable[next]) continue;
    TriggerTutorial(kTrainTutorial, kItemTriggers[next], true);
    break;
  }
  sfx::PlaySound(sfx::PLAY_SAMPLE, base::OwnName("sfx/MG_TrainTravel_place.ogg"), "TrainTravelPlace", "PLAYER",
                 Params(1.0f, false, true));
}

// The step is a fraction of the track per update, taken from the straight distance rather than the
// track's length. For example, 200 pixels give 5/200 = 0.025, so the figure arrives after 40
// updates.
void cl_TrainTravelPanel::AddTravel(float* figure, int from, int to) {
  auto mover = std::make_unique<st_TrainMover>();
  BuildTrack(mover->m_Path, from, to);
  const float half = static_cast<float>(s_NodeSize / 2);
  mover->m_Path.Translate({half - m_FigureWidth / 2.0f - s_NodeSize / 2.0f,
                           s_NodeSize - m_FigureHeight - s_NodeSize / 2.0f});
  mover->m_Target = FigurePosition(to);
  mover->m_Figure = figure;
  const float dx = mover->m_Target.x - figure[0], dy = mover->m_Target.y - figure[1];
  const float distance = std::sqrt(dx * dx + dy * dy);
  // A figure already in place finishes at once instead of dividing by zero.
  mover->m_Step = distance > 0.0f ? 5.0f / distance : 1.0f;
  m_Movers.push_back(std::move(mover));
}

bool cl_TrainTravelPanel::HandleInput(base::ICMD& cmd) {
  // The skip button and tutorial come first; every command is reported as handled, even one that
  // changes nothing.
  if (HitSkipButton(cmd, 0.0f, m_OffsetY, GetScale()) || HandleTutorialInput(cmd)) return true;
  const float x = cmd.mouseX, y = cmd.mouseY;
  // The ways out stay open whatever the player holds: an item in hand would otherwise keep her in
  // the game until she placed it.
  if (m_State == PlacingItems || m_State == Playing) {
    // The edge zone counts only off the stations, so a station at the window's edge stays
    // clickable.
    m_Edge = NodeAt(x, y) < 0 ? EdgeZoneAt(cmd.mouseX) : EDGE_NONE;
    if (cmd.type == base::ICMD::LEFT_UP && m_Edge != EDGE_NONE) {
      SetResult(false);
      m_State = Over;
      return true;
    }
  }
  if (m_State == PlacingItems) {
    // A right click puts the items away unplaced; a click on "Exit" does so too and goes there.
    const bool toExit = cmd.type == base::ICMD::LEFT_UP && NodeAt(x, y) >= 0 && NodeAt(x, y) == FindNodeByName("Exit");
    // A left release on "Exit" switches to play without consuming the click: it falls into the
    // Playing branch below, and when the player can travel there the figure leaves at once.
    if (cmd.type == base::ICMD::RIGHT_DOWN || toExit) m_State = Playing;
    if (cmd.type == base::ICMD::RIGHT_DOWN) return true;
  }
  if (m_State == PlacingItems) {
    if (cmd.type == base::ICMD::MOUSE_MOVE) {
      m_HoverNode = NodeAt(x, y);
      if (m_HoverNode >= 0) {
        // While placing, the hover mark tests only for agents; PlaceItem still refuses other
        // stations that show as valid.
        m_HoverValid = true;
        for (int i = 0; i < m_AgentCount; ++i)
          if (m_AgentNodes[i] == m_HoverNode) m_HoverValid = false;
      }
    } else if (cmd.type == base::ICMD::LEFT_UP) {
      PlaceItem(NodeAt(x, y));
    }
  } else if (m_State == Playing) {
    if (cmd.type == base::ICMD::MOUSE_MOVE) {
      m_HoverNode = NodeAt(x, y);
      m_HoverValid = CanTravel(m_PlayerNode, m_HoverNode, true);
    } else if (cmd.type == base::ICMD::LEFT_UP && m_Movers.empty()) {
      const int target = NodeAt(x, y);
      if (target < 0 || !CanTravel(m_PlayerNode, target, true)) {
        PlayErrorSound();
      } else {
        AddTravel(&m_PlayerFigurePos.x, m_PlayerNode, target);
        m_PlayerNode = target;
        m_PlayerMoved = true;
        PlayClickSound();
      }
    } else if (cmd.type == base::ICMD::KEY_RELEASED && cmd.key == 'R') {
      Restart();
    }
  }
  return true;
}

// ---- play targets

void cl_TrainTravelPanel::ListPlayTargets(std::vector<std::string>& out) const {
  for (int i = 0; i < m_NodeCount; ++i) out.push_back(std::string("station ") + m_Nodes[i].m_Name.c_str());
  out.push_back("edge left");
  out.push_back("edge right");
  i_Minigame::ListPlayTargets(out);
}

bool cl_TrainTravelPanel::GetPlayTarget(const char* name, float& x, float& y) {
  constexpr std::string_view kStation = "station ";
  // A null name is taken as empty and goes to the base.
  const std::string_view what(name ? name : "");
  if (what == "edge left" || what == "edge right") {
    x = what == "edge left" ? 4.0f : static_cast<float>(base::sys::GetWindowWidth()) - 4.0f;
    y = static_cast<float>(base::sys::GetWindowHeight()) * 0.5f;
    return true;
  }
  if (what.substr(0, kStation.size()) != kStation) return i_Minigame::GetPlayTarget(name, x, y);
  const int station = FindNodeByName(std::string(what.substr(kStation.size())).c_str());
  if (station < 0) return false;
  const float half = static_cast<float>(s_NodeSize) * 0.5f;
  // A station's target is the centre of its icon, whose top-left is m_X, m_Y; the result is false
  // when that centre lies outside the window.
  x = m_Nodes[station].m_X + half;
  y = m_Nodes[station].m_Y + half;
  return IsOnWindow(x, y);
}

bool cl_TrainTravelPanel::IsPlayCondition(const char* name) {
  // Placing with nothing left to place turns into play at the next update.
  const bool placed = m_State == PlacingItems && CurrentItem() < 0;
  // Idle also needs no travel, no turn waiting to be closed, and no placing that Update is about
  // to turn into play.
  return i_Minigame::IsPlayCondition(name) && m_Movers.empty() && !m_PlayerMoved && !m_AgentsMoving && !placed;
}

// ---- Turns

void cl_TrainTravelPanel::Update(float dt) {
  i_Minigame::Update(dt);
  // While UpdateTutorial returns true, the game clock and the turns stand still.
  if (UpdateTutorial(dt)) return;
  m_Time += dt;
  if (m_State == Caught || m_State == Over) {
    // The first update in Caught or Over fixes the end one second ahead.
    if (m_EndTime == 0.0f) m_EndTime = m_Time + 1.0f;
    if (m_State == Caught && m_EndTime < m_Time) {
      // Counted from four, so restarts by key cannot push the count past the final arrest.
      if (m_Tries >= 4) {
        // On the fifth play's arrest (m_Tries 4), the count becomes 5 and the game ends as Over
        // with SetResult(true); End's tries < 5 test then gives no bonus. Earlier arrests restart,
        // adding a try.
        m_Tries = 5;
        m_State = Over;
        m_EndTime = m_Time + 1.0f;
        SetResult(true);
      } else {
        m_EndTime = 0.0f;
        Restart();
      }
      return;
    }
  }
  for (auto it = m_Movers.begin(); it != m_Movers.end();)
    it = (*it)->Update(dt) ? m_Movers.erase(it) : std::next(it);
  if (m_State == PlacingItems && CurrentItem() < 0) m_State = Playing;
  // The return leaves closing the agents' turn to a later update, even when no agent moved.
  if (m_PlayerMoved && m_Movers.empty()) {
    m_PlayerMoved = false;
    FinishPlayerMove();
    return;
  }
  if (m_AgentsMoving && m_Movers.empty()) {
    m_AgentsMoving = false;
    FinishAgentsTurn();
  }
}

void cl_TrainTravelPanel::FinishPlayerMove() {
  // Checks run in order: the destination wins, "Exit" gives up, a station holding an agent is an
  // arrest, and a double-turn station is used up for another move; otherwise the agents move. The
  // p >= 0 test matters because FindNodeByName gives -1 when there is no "Exit".
  const int p = m_PlayerNode;
  if (p == m_DestinationNode) {
    SetResult(true);
    m_State = Over;
    sfx::StopSound(kTrainTheme, 1.0f);
    sfx::PlaySound(sfx::PLAY_SAMPLE, base::OwnName("sfx/MG_TrainTravel_won.ogg"), "TrainTravelWon", "PLAYER",
                   Params(0.6f, false, true));
    return;
  }
  if (p >= 0 && p == FindNodeByName("Exit")) {
    SetResult(false);
    m_State = Over;
    return;
  }
  for (int i = 0; i < m_AgentCount; ++i)
    if (m_AgentNodes[i] == p) {
      m_State = Caught;
      return;
    }
  if (!GetNode(p).HasFlags(st_TrainNode::DoubleTurn)) {
    MoveAgents();
    m_AgentsMoving = true;
  } else {
    GetNode(p).ClearFlags(st_TrainNode::DoubleTurn);  // used once; the player moves again
  }
}

void cl_TrainTravelPanel::FinishAgentsTurn() {
  // The player is caught when no link from her station leads to a station that is not closed; a
  // station without links counts too, and agents on neighbours play no part here.
  const st_TrainNode& at = GetNode(m_PlayerNode);
  bool open = false;
  for (int l = 0; l < at.m_LinkCount; ++l)
    if (!GetNode(at.m_Links[l]).HasFlags(st_TrainNode::OutOfOrder)) open = true;
  if (!open) m_State = Caught;
  // Agents that ended on one station become one.
  int kept = 0;
  // The first agent in slot order keeps each station and its figure position; agents on 7, 3, 7
  // become 7, 3, and slot 2 is set to -1.
  for (int i = 0; i < m_AgentCount; ++i) {
    bool shared = false;
    for (int j = 0; j < kept; ++j) shared = shared || m_AgentNodes[j] == m_AgentNodes[i];
    if (shared) continue;
    m_AgentNodes[kept] = m_AgentNodes[i];
    m_AgentFigurePos[kept] = m_AgentFigurePos[i];
    ++kept;
  }
  for (int i = kept; i < kMaxAgents; ++i) m_AgentNodes[i] = -1;
  m_AgentCount = kept;
}

void cl_TrainTravelPanel::MoveAgents() {
  for (int i = 0; i < m_NodeCount; ++i) m_Nodes[i].m_Visited = false;
  // route adds the same one that NeighbourDistances adds to its hop counts, so ChooseAgentMove
  // compares like with like.
  const int route = PathLength(m_PlayerNode, m_DestinationNode, true) + 1;
  for (int i = 0; i < m_AgentCount; ++i) {
    // Agents move in slot order; an agent with no choice (-1) stays, and none takes the others'
    // new stations into account.
    const int next = ChooseAgentMove(m_AgentNodes[i], route);
    if (next < 0) continue;
    AddTravel(&m_AgentFigurePos[i].x, m_AgentNodes[i], next);
    m_AgentNodes[i] = next;
  }
}

int cl_TrainTravelPanel::ChooseAgentMove(int g, int route) {
  std::vector<std::pair<int, int>> toPlayer, toGoal;
  NeighbourDistances(g, m_PlayerNode, toPlayer, false);
  NeighbourDistances(g, m_DestinationNode, toGoal, false);
  // When the player stands next to the destination, the destination is dropped from the
  // candidates.
  if (m_PlayerNode >= 0 && m_DestinationNode >= 0 && GetNode(m_PlayerNode).HasLink(m_DestinationNode)) {
    const auto it = std::find_if(toPlayer.begin(), toPlayer.end(),
                                 [&](const auto& e) { return e.first == m_DestinationNode; });
    if (it != toPlayer.end()) toPlayer.erase(it);
  }
  std::vector<std::pair<int, int>> first, second;  // (station, b)
  int fallback = -1, bestA = 10000, lastA = 10000, lastDetour = 10000;
  // Candidates come nearest to the player first, and stepping onto the player arrests her at once.
  // A neighbour with no route to the goal is only a fallback, and only the first such one is kept.
  for (const auto& entry : toPlayer) {
    const int station = entry.first, a = entry.second;
    if (station == m_PlayerNode) {
      m_State = Caught;
      return station;
    }
    const auto found = std::find_if(toGoal.begin(), toGoal.end(), [&](const auto& e) { return e.first == station; });
    if (found == toGoal.end()) {
      if (fallback < 0) fallback = station;
      continue;
    }
    const int b = found->second;
    // Because the list is ascending, first takes only candidates as near the player as the first
    // accepted one and no farther from the goal than the player. The rest go to second while their
    // detour beyond route does not grow.
    if (b <= route && a <= bestA) {
      first.emplace_back(station, b);
      bestA = a;
    } else if (b - route <= lastDetour && a <= lastA) {
      second.emplace_back(station, b);
      lastA = a;
      lastDetour = b - route;
    }
  }
  // With route 4, the neighbours (5, a 2, b 4), (6, a 2, b 3) and (8, a 3, b 2) put 5 and 6 in
  // first and 8 in second; first wins, and 6, with the least b, is chosen.
  const auto& group = !first.empty() ? first : second;
  // Both groups are empty only when no neighbour reaches the goal; the agent then takes the
  // fallback, which is -1 with no neighbour at all, so it stays.
  if (group.empty()) return fallback;
  int leastB = group.front().second;
  for (const auto& e : group) leastB = std::min(leastB, e.second);
  std::vector<int> picks;
  for (const auto& e : group)
    if (e.second == leastB) picks.push_back(e.first);
  // Ties at the least b are broken at random.
  return picks[base::Random(static_cast<int>(picks.size()))];
}

}  // namespace quillane
