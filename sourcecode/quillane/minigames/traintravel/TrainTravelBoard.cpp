// The train-travel board: station records, the graph and scenario level files, the random
// set-up and the hop-count searches. Drawing is in TrainTravelDraw.cpp, play in TrainTravel.cpp.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>

#include "base/ErrorCatcher.h"
#include "base/FileTools.h"
#include "base/data/Binary.h"
#include "base/file/DataPath.h"
#include "base/math/Random.h"
#include "base/resource/Resource.h"
#include "base/system.h"
#include "graphics/font/Font.h"
#include "graphics/image/Image.h"
#include "quillane/minigames/traintravel/TrainTravel.h"

namespace quillane {

namespace {

constexpr int kMaxFamilyMembers = 100;  // numbered scenario members probed at most

// ORDER FLAGS: bit order, as the graph file spells them.
constexpr const char* kFlagNames[] = {"Origin",  "Destination", "OutOfOrder",   "SaveHaven",
                                      "DoubleTurn", "NoAgent",   "NoOutOfOrder", "ExitNode"};

constexpr uint32_t kImpassable = st_TrainNode::OutOfOrder | st_TrainNode::SaveHaven | st_TrainNode::ExitNode;

bool Impassable(const st_TrainNode& node) { return (node.m_Flags & kImpassable) != 0; }

// Reads an optional integer: value starts as fallback and is handed to get_attribute_int, whose
// success flag is dropped, so a caller cannot tell a stored value equal to fallback from an absent
// attribute.
int IntAttributeOr(const base::Variant& element, const char* name, int fallback) {
  int value = fallback;
  element.get_attribute_int(name, value);
  return value;
}

}  // namespace

// Edge length in pixels of the square station picture at the current scale. It is static and set
// by LoadGraph from the node image's width, or to 0 without that image, in which case NodeAt hits
// nothing.
int cl_TrainTravelPanel::s_NodeSize = 0;

// ---- Station record

st_TrainNode::st_TrainNode() { std::fill(std::begin(m_Links), std::end(m_Links), -1); }

// Copies id, name, both distances, flags, all kMaxLinks link slots including the -1 tail, the
// count and the position. Assigning a record to itself returns at once.
st_TrainNode& st_TrainNode::operator=(const st_TrainNode& other) {
  if (this == &other) return *this;
  m_Id = other.m_Id;
  m_Name = other.m_Name;
  m_OriginDistance = other.m_OriginDistance;
  m_DestinationDistance = other.m_DestinationDistance;
  m_Flags = other.m_Flags;
  std::copy(std::begin(other.m_Links), std::end(other.m_Links), std::begin(m_Links));
  m_LinkCount = other.m_LinkCount;
  m_X = other.m_X;
  m_Y = other.m_Y;
  return *this;
}

// Appends at the end. Once kMaxLinks slots are used it fails and leaves the record unchanged,
// which ApplyLinks reports. A station listed twice takes two slots, since nothing here looks for
// duplicates.
bool st_TrainNode::AddLink(int station) {
  if (m_LinkCount >= kMaxLinks) return false;
  m_Links[m_LinkCount++] = station;
  return true;
}

// Removes every occurrence and keeps the others in order, then resets the freed tail so slots past
// m_LinkCount stay -1. Example: links {3,5,3} minus 3 become {5,-1,-1}, count 1, result true.
// DeleteNode also calls it with -1 to squeeze out cleared slots.
bool st_TrainNode::RemoveLink(int station) {
  const int before = m_LinkCount;
  int kept = 0;
  for (int i = 0; i < before; ++i)
    if (m_Links[i] != station) m_Links[kept++] = m_Links[i];
  for (int i = kept; i < kMaxLinks; ++i) m_Links[i] = -1;
  m_LinkCount = kept;
  return kept < before;
}

// Only the first m_LinkCount slots are searched, so the -1 tail never matches.
bool st_TrainNode::HasLink(int station) const {
  return std::find(m_Links, m_Links + m_LinkCount, station) != m_Links + m_LinkCount;
}

// ---- Records by index and name

st_TrainNode& cl_TrainTravelPanel::GetNode(int index) { return m_Nodes[std::clamp(index, 0, kMaxNodes - 1)]; }

// Exact, case-sensitive comparison in index order, so the lower index wins when two stations share
// a name. The result is -1 for a null name or no match.
int cl_TrainTravelPanel::FindNodeByName(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < m_NodeCount; ++i)
    if (m_Nodes[i].m_Name == name) return i;
  return -1;
}

// Hit test in screen pixels with strict bounds, so a point exactly on a station's edge misses it.
// Where pictures overlap, the lower index wins.
int cl_TrainTravelPanel::NodeAt(float x, float y) const {
  for (int i = 0; i < m_NodeCount; ++i) {
    const st_TrainNode& node = m_Nodes[i];
    if (node.m_X < x && x < node.m_X + s_NodeSize && node.m_Y < y && y < node.m_Y + s_NodeSize) return i;
  }
  return -1;
}

// Returns true only when Name, both distances, X and Y were all present, but whatever was read is
// stored either way. LoadGraph ignores the result.
bool cl_TrainTravelPanel::ReadNode(const base::Variant& element, int index, st_TrainNode& node) {
  node.m_Id = index;
  bool complete = element.get_attribute_string("Name", node.m_Name);
  complete = element.get_attribute_int("OriginDistance", node.m_OriginDistance) && complete;
  complete = element.get_attribute_int("DestinationDistance", node.m_DestinationDistance) && complete;
  int x = 0, y = 0;
  const bool hasX = element.get_attribute_int("X", x), hasY = element.get_attribute_int("Y", y);
  // Layout pixels of a 1024-wide screen: anything far outside is a damaged file, not a station.
  node.m_X = static_cast<float>(std::clamp(x, -4096, 4096));
  node.m_Y = static_cast<float>(std::clamp(y, -4096, 4096));
  // Bit n is set when the attribute kFlagNames[n] exists and reads true. For example,
  // Destination="1" sets bit 1, while Destination="0" sets nothing.
  for (int bit = 0; bit < 8; ++bit) {
    bool set = false;
    if (element.get_attribute_bool(kFlagNames[bit], set) && set) node.SetFlags(1u << bit);
  }
  return complete && hasX && hasY;
}

// Positions are truncated to whole pixels. Only set flags are written, each as the integer 1. The
// result is always true.
bool cl_TrainTravelPanel::WriteNode(const st_TrainNode& node, base::Variant& element) {
  element.attribute("Name")->set_string(node.m_Name.c_str());
  element.attribute("X")->set_int(static_cast<int>(node.m_X));
  element.attribute("Y")->set_int(static_cast<int>(node.m_Y));
  element.attribute("OriginDistance")->set_int(node.m_OriginDistance);
  element.attribute("DestinationDistance")->set_int(node.m_DestinationDistance);
  for (int bit = 0; bit < 8; ++bit)
    if (node.HasFlags(1u << bit)) element.attribute(kFlagNames[bit])->set_int(1);
  return true;
}

// Marks index as the origin, drops its destination flag and moves the player figure there. The
// former origin loses its flag and is returned, or nullptr when there was none or it is the same
// station. An index of -1 only clears the former origin.
st_TrainNode* cl_TrainTravelPanel::SetOriginNode(int index) {
  st_TrainNode* previous = nullptr;
  if (index > -1) {
    GetNode(index).SetFlags(st_TrainNode::Origin);
    GetNode(index).ClearFlags(st_TrainNode::Destination);
    SetPlayerNode(index);
  }
  if (m_OriginNode > -1 && m_OriginNode != index) {
    previous = &GetNode(m_OriginNode);
    previous->ClearFlags(st_TrainNode::Origin);
  }
  m_OriginNode = index;
  return previous;
}

// Works like SetOriginNode but leaves the player where it is.
st_TrainNode* cl_TrainTravelPanel::SetDestinationNode(int index) {
  st_TrainNode* previous = nullptr;
  if (index > -1) {
    GetNode(index).SetFlags(st_TrainNode::Destination);
    GetNode(index).ClearFlags(st_TrainNode::Origin);
  }
  if (m_DestinationNode > -1 && m_DestinationNode != index) {
    previous = &GetNode(m_DestinationNode);
    previous->ClearFlags(st_TrainNode::Destination);
  }
  m_DestinationNode = index;
  return previous;
}

// ---- Editing

void cl_TrainTravelPanel::DeleteNode(int index, int* oldToNew) {
  // Renumbers so that indices stay dense: remap holds each old index's new one, and -1 for the
  // deleted station. Example with 4 stations, deleting 1: remap is {0,-1,1,2}.
  if (index < 0 || index >= m_NodeCount) return;
  int remap[kMaxNodes];
  int kept = 0;
  for (int i = 0; i < m_NodeCount; ++i) remap[i] = i == index ? -1 : kept++;
  // Every link to the station goes, also the one-way links its own list does not mirror.
  for (int i = 0; i < m_NodeCount; ++i) m_Nodes[i].RemoveLink(index);
  // Because remap[i] never exceeds i, copying forward in index order never overwrites a record
  // still to be read. Links outside the old range become -1 and are then squeezed out.
  for (int i = 0; i < m_NodeCount; ++i) {
    if (remap[i] < 0) continue;
    st_TrainNode node = m_Nodes[i];
    node.m_Id = remap[i];
    for (int l = 0; l < node.m_LinkCount; ++l)
      node.m_Links[l] = node.m_Links[l] >= 0 && node.m_Links[l] < m_NodeCount ? remap[node.m_Links[l]] : -1;
    node.RemoveLink(-1);
    m_Nodes[remap[i]] = node;
  }
  const int oldCount = m_NodeCount;
  m_NodeCount = kept;
  // Clears the slot freed at the old end of the list.
  m_Nodes[kept] = st_TrainNode();
  // Maps any stored index through remap, giving -1 for the deleted station or a value outside the
  // old list.
  auto follow = [&](int station) { return station >= 0 && station < oldCount ? remap[station] : -1; };
  m_OriginNode = follow(m_OriginNode);
  m_DestinationNode = follow(m_DestinationNode);
  m_HoverNode = follow(m_HoverNode);
  if (m_PlayerNode > -1) SetPlayerNode(follow(m_PlayerNode));
  // Agents on the deleted station are dropped. The rest are packed into the low slots in their old
  // order, and every later slot is set to -1.
  int agents = 0;
  for (int i = 0; i < m_AgentCount; ++i)
    if (const int station = follow(m_AgentNodes[i]); station > -1) SetAgentNode(station, agents++);
  for (int i = agents; i < kMaxAgents; ++i) SetAgentNode(-1, i);
  m_AgentCount = agents;
  // oldToNew must hold oldCount entries.
  if (oldToNew) std::copy(remap, remap + oldCount, oldToNew);
}

// ---- Level files

bool cl_TrainTravelPanel::Fail(const char* file, const char* what, int value) {
  // The file's name is the mission's, which a script or a savegame sets: escaped, it stays on its line.
  base::sys::Output("ERROR: traintravel %s: %s (%d)\n", base::EscapedText(file ? file : "").c_str(), what, value);
  // Always false, so a loader can end with return Fail(...).
  return false;
}

// Tries an image already known under that name first. Otherwise a name without '/' fails, and a
// path must start with kLevelFolder, pass PlainNameProblem and end in tga, bmp or dds in any
// letter case. Each failure leaves its reason in why.
gfx::cl_Image* cl_TrainTravelPanel::FindBackgroundPicture(const base::String& name, std::string& why) {
  if (gfx::cl_Image* image = gfx::ImageExists(name.c_str())) return image;
  // A level names no file outside its folder, and only a picture the loaders read.
  const std::string path = name.c_str();
  const std::string folder = kLevelFolder;
  // The part after the folder, or empty when the path lies elsewhere, which fails the check below.
  // An extension such as "DDS" is lowercased to "dds" before the comparison.
  const std::string file = path.starts_with(folder) ? path.substr(folder.size()) : std::string();
  std::string extension = base::GetFileExtension(base::String(file.c_str())).c_str();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (path.find('/') == std::string::npos) {
    why = "the game's resources hold no picture of that label";
    return nullptr;
  }
  if (file.empty() || base::PlainNameProblem(file.c_str()) ||
      (extension != "tga" && extension != "bmp" && extension != "dds")) {
    why = "only a .tga, .bmp or .dds file of " + folder + " is read by its path";
    return nullptr;
  }
  // A plain name in the game's own folder: through the door all the same.
  const base::DataName picture = base::ReadName("train level", "picture", path.c_str());
  if (!base::FileExists(picture)) {
    why = "no such file";
    return nullptr;
  }
  // errors gathers the loader's reports so that CauseOf can phrase the reason. A picture with zero
  // width or height counts as a failure.
  base::cl_ErrorCatcher errors;
  auto image = std::make_unique<gfx::cl_Image>();
  if (!image->Load(picture) || image->GetWidth() < 1 || image->GetHeight() < 1) {
    why = errors.CauseOf(path.c_str(), "not a picture the game reads");
    return nullptr;
  }
  // Until here the unique_ptr deletes the image on any failure. Once it is registered under its
  // path, release hands out the raw pointer.
  base::tResourceType<gfx::cl_Image>::FileResource(path.c_str(), image.get());
  return image.release();
}

// Reparses the XML only while m_ReloadGraph is set and otherwise reuses m_GraphData. The order of
// steps matters: sizes come before stations because SetOriginNode places the player figure, links
// come after the full station list, and random placement needs the origin and destination flags.
bool cl_TrainTravelPanel::LoadGraph(base::String graphFile, base::String scenario, int agentCount, int outOfOrderCount,
                                    std::string* problem) {
  // Out-of-range counts are pulled into [0, kMaxAgents], so -3 becomes 0.
  agentCount = std::clamp(agentCount, 0, kMaxAgents);
  m_NodeCount = 0;
  if (m_ReloadGraph) {
    if (!ReadMinigameData(m_GraphData, graphFile.c_str(), problem))
      return Fail(graphFile.c_str(), "graph file missing or not XML", 0);
    m_ReloadGraph = false;
  }
  const base::Variant& graph = m_GraphData;
  const char* file = graphFile.c_str();
  // Seed for the track shapes that BuildTrack draws.
  m_RandomSeed = IntAttributeOr(graph, "RandomSeed", 0);
  // A board without a picture keeps none of the previous board's (the editor would save it).
  m_HasBackground = false;
  m_BackgroundFile.clear();
  m_BackgroundX = m_BackgroundY = 0.0f;
  m_Images[PictureBackground] = nullptr;
  m_OffsetY = 0.0f;
  if (const base::Variant* background = graph.get_element("BackgroundImage")) {
    background->get_attribute_string("Filename", m_BackgroundFile);
    m_BackgroundX = static_cast<float>(std::clamp(IntAttributeOr(*background, "X", 0), -4096, 4096));
    m_BackgroundY = static_cast<float>(std::clamp(IntAttributeOr(*background, "Y", 0), -4096, 4096));
    std::string why;
    m_Images[PictureBackground] = FindBackgroundPicture(m_BackgroundFile, why);
    // Set even when the picture failed to load, so DrawBackground still blacks out the window.
    m_HasBackground = true;
    // Centres the scaled picture vertically. Example: a 768-pixel window, scale 1 and a 600-pixel
    // picture give (768 - 600) / 2 = 84.
    if (m_Images[PictureBackground])
      m_OffsetY =
          (static_cast<float>(base::sys::GetWindowHeight()) - GetScale() * m_Images[PictureBackground]->GetHeight()) /
          2.0f;
    else
      base::sys::Output("Warning: traintravel %s: no background picture \"%s\": %s\n", file, m_BackgroundFile.c_str(),
                        why.c_str());
  }
  // FigurePosition reads these values, so they must be set before the station loop calls
  // SetOriginNode.
  s_NodeSize = m_Images[PictureNode] ? static_cast<int>(GetScale() * m_Images[PictureNode]->GetWidth()) : 0;
  m_FigureWidth = m_Images[PictureQuil] ? GetScale() * m_Images[PictureQuil]->GetWidth() : 0.0f;
  m_FigureHeight = m_Images[PictureQuil] ? GetScale() * m_Images[PictureQuil]->GetHeight() : 0.0f;

  for (int i = 0; i < graph.size(); ++i) {
    const base::Variant& child = graph[i];
    const char* label = child.get_label();
    if (!label || std::strcmp(label, "Node") != 0) continue;
    // Going past kMaxNodes fails the whole load, and the stations read so far stay in m_Nodes.
    if (m_NodeCount >= kMaxNodes) {
      if (problem) *problem = "more stations than the board holds (" + std::to_string(kMaxNodes) + ")";
      return Fail(file, "more stations than the board holds", kMaxNodes);
    }
    const int index = m_NodeCount++;
    st_TrainNode fresh;
    ReadNode(child, index, fresh);
    m_Nodes[index] = fresh;
    st_TrainNode& node = m_Nodes[index];
    // File positions are layout pixels. They are scaled and then shifted down by the offset, so
    // X=100 at scale 0.75 becomes 75.
    node.m_X = node.m_X * GetScale();
    node.m_Y = node.m_Y * GetScale() + GetOffsetY();
    // A station flagged both Origin and Destination becomes the origin only. A later Origin
    // station takes over and clears the earlier station's flag.
    if (node.HasFlags(st_TrainNode::Origin))
      SetOriginNode(index);
    else if (node.HasFlags(st_TrainNode::Destination))
      SetDestinationNode(index);
  }
  // Links may come before the stations they name; they are checked against the full list.
  ApplyLinks(file);

  // False means no scenario name, a refused name or an unreadable file. Closures are then placed
  // at random, and agents only when none are placed yet.
  if (!LoadScenario(scenario)) {
    PlaceRandomOutOfOrder(outOfOrderCount);
    if (outOfOrderCount > 0) TriggerTutorial("Missions/Minigames/TrainTravel", "OutOfOrder", true);
    if (m_AgentCount == 0) PlaceRandomAgents(agentCount);
  }
  if (m_AgentCount > 1) TriggerTutorial("Missions/Minigames/TrainTravel", "ManyAgents", true);
  // One pulse mover per agent, each driving its own m_AgentPulse slot.
  for (int i = 0; i < m_AgentCount; ++i) {
    auto pulse = std::make_unique<st_TrainMover>();
    pulse->m_Pulse = true;
    pulse->m_Step = 0.0698132f;
    pulse->m_Duration = 2.25f;
    pulse->m_Figure = &m_AgentPulse[i];
    m_Movers.push_back(std::move(pulse));
  }
  LayoutTexts();
  return true;
}

// Links are one-way: only a's list gains b. A missing attribute or a value of -1 is skipped
// silently, while an index outside the list, a self-loop or a full list is reported through Fail
// and skipped.
void cl_TrainTravelPanel::ApplyLinks(const char* file) {
  const base::Variant& graph = m_GraphData;
  for (int i = 0; i < graph.size(); ++i) {
    const base::Variant& child = graph[i];
    const char* label = child.get_label();
    if (!label || std::strcmp(label, "Link") != 0) continue;
    int a = -1, b = -1;
    if (!child.get_attribute_int("a", a) || !child.get_attribute_int("b", b) || a == -1 || b == -1) continue;
    if (a < 0 || a >= m_NodeCount || b < 0 || b >= m_NodeCount) {
      // The reported value is a when a is out of range, otherwise b.
      Fail(file, "link names a station past the list, ignored", a < 0 || a >= m_NodeCount ? a : b);
    } else if (a == b) {
      Fail(file, "link loops back to its own station, ignored", a);
    } else if (!m_Nodes[a].AddLink(b)) {
      Fail(file, "station has more links than allowed, link ignored", a);
    }
  }
}

// A dot after the last slash names a single file. Otherwise the name stands for a family
// name_0.scr, name_1.scr and so on, probed from 0 up to the first missing member.
bool cl_TrainTravelPanel::LoadScenario(base::String name) {
  if (name.empty()) return false;
  // The name is the mission's: a family's members are probed under it below, not only read.
  base::String family(kLevelFolder);
  family += name;
  const char* source = GetMissionPath().empty() ? "traintravel" : GetMissionPath().c_str();
  // A refused name ends with false, and the caller uses a random set-up.
  if (base::ReadName(source, "scenario", family.c_str(), "a random set-up is used").refused()) return false;
  base::String member;
  const int slash = name.find_last('/');
  if (name.find_last('.') > slash) {
    member = kLevelFolder;
    member += name;
  } else {
    // A numbered family: count the members, pick one and remember it for the restarts.
    int count = 0;
    base::Binary bytes;
    for (; count < kMaxFamilyMembers; ++count) {
      base::String probe;
      probe.print("%s%s_%d.scr", kLevelFolder, name.c_str(), count);
      if (!base::sys::GetFileFromArchive("MinigameData", base::ReadName("train level", "level", probe.c_str()), bytes,
                                         true, base::KIND_LEVEL))
        break;
    }
    // No member found: the caller falls back to the random set-up.
    if (count == 0) return false;
    base::String chosen;
    // Picks a member between 0 and count-1 and stores it as the mission's Scenario. Example:
    // Easy_0 to Easy_2 present gives count 3.
    chosen.print("%s_%d.scr", name.c_str(), base::RandBetween(0, count - 1));
    m_MissionElement.attribute("Scenario")->set_string(chosen.c_str());
    member = kLevelFolder;
    member += chosen;
    // The chosen member's name is what ApplyScenario reads the difficulty from.
    name = chosen;
  }
  base::Variant scenario;
  if (!ReadMinigameData(scenario, member.c_str())) {
    base::sys::Output("Warning: traintravel %s: scenario missing or not XML, random set-up used\n",
                      base::EscapedText(member.c_str()).c_str());
    return false;
  }
  ApplyScenario(scenario, name, member.c_str());
  return true;
}

// Each item is enabled when its attribute is positive. An item's tutorial is tried only while no
// earlier item's TriggerTutorial returned true.
void cl_TrainTravelPanel::ApplyScenario(const base::Variant& scenario, const base::String& name, const char* member) {
  const char* prefix = "Missions/Minigames/TrainTravel";
  bool shown = false;
  if (IntAttributeOr(scenario, "SetOutOfOrder", 0) > 0) {
    m_ItemAvailable[ItemOutOfOrder] = true;
    shown = TriggerTutorial(prefix, "SetOutOfOrder", true);
  }
  if (IntAttributeOr(scenario, "SetSaveHaven", 0) > 0) {
    m_ItemAvailable[ItemSaveHaven] = true;
    if (!shown) shown = TriggerTutorial(prefix, "SetSaveHaven", true);
  }
  if (IntAttributeOr(scenario, "SetDoubleTurn", 0) > 0) {
    m_ItemAvailable[ItemDoubleTurn] = true;
    if (!shown) TriggerTutorial(prefix, "SetDoubleTurn", true);
  }
  bool closed = false;
  for (int i = 0; i < scenario.size(); ++i) {
    const base::Variant& child = scenario[i];
    const char* label = child.get_label();
    if (!label || std::strcmp(label, "Node") != 0) continue;
    base::String station;
    child.get_attribute_string("Name", station);
    const int index = FindNodeByName(station.c_str());
    if (index < 0) {
      base::sys::Output("Warning: traintravel %s: unknown station \"%s\" ignored\n", member, station.c_str());
      continue;
    }
    // Agent takes precedence over OutOfOrder on the same element. Agents are added after any
    // already placed, up to kMaxAgents.
    if (IntAttributeOr(child, "Agent", 0) > 0) {
      if (m_AgentCount >= kMaxAgents) {
        Fail(member, "more agents than allowed, agent ignored", m_AgentCount + 1);
        continue;
      }
      SetAgentNode(index, m_AgentCount++);
    } else if (IntAttributeOr(child, "OutOfOrder", 0) > 0) {
      m_Nodes[index].SetFlags(st_TrainNode::OutOfOrder);
      closed = true;
    }
  }
  if (closed) TriggerTutorial(prefix, "OutOfOrder", true);
  // A name containing "Medium" gives 2, then one containing "Hard" gives 3, else 1. Since Medium
  // is tested first, "MediumHard" gives 2.
  m_Difficulty = name.find("Medium") >= 0 ? 2 : name.find("Hard") >= 0 ? 3 : 1;
}

// ---- Routes

bool cl_TrainTravelPanel::CanTravel(int from, int to, bool playerRules) const {
  // Both ends must be on the list, from must link to to, and to must not be closed. Havens and
  // exits are refused unless playerRules is set.
  if (from < 0 || from >= m_NodeCount || to < 0 || to >= m_NodeCount) return false;
  if (!m_Nodes[from].HasLink(to) || m_Nodes[to].HasFlags(st_TrainNode::OutOfOrder)) return false;
  return playerRules || !(m_Nodes[to].m_Flags & (st_TrainNode::SaveHaven | st_TrainNode::ExitNode));
}

// Breadth first: the fewest hops, like trying every simple path, without its exponential cost.
int cl_TrainTravelPanel::PathLength(int from, int target, bool) {
  // Negative ends give -1, and ends past the list give kNoRoute. hops holds each reached station's
  // distance, with -1 meaning not reached yet.
  if (from < 0 || target < 0) return -1;
  if (from >= m_NodeCount || target >= m_NodeCount) return kNoRoute;
  int hops[kMaxNodes];
  std::fill(std::begin(hops), std::end(hops), -1);
  std::deque<int> queue{from};
  hops[from] = 0;
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop_front();
    const st_TrainNode& node = m_Nodes[at];
    for (int l = 0; l < node.m_LinkCount; ++l) {
      const int next = node.m_Links[l];
      if (next < 0 || next >= m_NodeCount) continue;
      // The target is tested before the visited and impassable checks, so a closed or exit target
      // still counts as reached. Example: in a chain 0-1-2 with 1 closed, 0 to 1 gives 1, but 0 to
      // 2 has no route.
      if (next == target) return hops[at] + 1;
      if (hops[next] >= 0 || Impassable(m_Nodes[next])) continue;
      hops[next] = hops[at] + 1;
      queue.push_back(next);
    }
  }
  return kNoRoute;
}

int cl_TrainTravelPanel::ShortestPathLength(int from, int target, bool playerRules) {
  // Clears m_Visited on every station before the search.
  for (int i = 0; i < m_NodeCount; ++i) m_Nodes[i].m_Visited = false;
  return PathLength(from, target, playerRules);
}

void cl_TrainTravelPanel::NeighbourDistances(int station, int target, std::vector<std::pair<int, int>>& out,
                                             bool playerRules) {
  // Lists each open neighbour with its hop count to the target: 1 when it is the target, else its
  // PathLength plus 1.
  out.clear();
  if (station < 0 || station >= m_NodeCount || target < 0) return;
  const st_TrainNode& node = m_Nodes[station];
  for (int l = 0; l < node.m_LinkCount; ++l) {
    const int next = node.m_Links[l];
    const st_TrainNode& neighbour = m_Nodes[next];
    if (neighbour.HasFlags(st_TrainNode::OutOfOrder)) continue;
    if (!playerRules && (neighbour.m_Flags & (st_TrainNode::SaveHaven | st_TrainNode::ExitNode))) continue;
    if (next == target) {
      out.emplace_back(next, 1);
      continue;
    }
    const int d = PathLength(next, target, playerRules) + 1;
    // Counts below 1, such as PathLength's -1 plus 1, are left out.
    if (d >= 1) out.emplace_back(next, d);
  }
  // stable_sort keeps link order among equal counts, so ties go to the earlier link.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
}

// ---- Random set-up

void cl_TrainTravelPanel::PlaceRandomOutOfOrder(int count) {
  // Draws without replacement, so no station is closed twice. The loop stops early when candidates
  // run out, and a count of zero or less places nothing.
  std::vector<int> candidates;
  const uint32_t excluded =
      st_TrainNode::Origin | st_TrainNode::Destination | st_TrainNode::NoOutOfOrder | st_TrainNode::ExitNode;
  for (int i = 0; i < m_NodeCount; ++i)
    if (!(m_Nodes[i].m_Flags & excluded)) candidates.push_back(i);
  for (int k = 0; k < count && !candidates.empty(); ++k) {
    // Used as an index into candidates, which is then erased at that position.
    const int pick = base::Random(static_cast<int>(candidates.size()));
    m_Nodes[candidates[pick]].SetFlags(st_TrainNode::OutOfOrder);
    candidates.erase(candidates.begin() + pick);
  }
}

void cl_TrainTravelPanel::PlaceRandomAgents(int count) {
  std::vector<int> candidates;
  const uint32_t excluded = st_TrainNode::Origin | st_TrainNode::Destination | st_TrainNode::OutOfOrder |
                            st_TrainNode::NoAgent | st_TrainNode::ExitNode;
  for (int i = 0; i < m_NodeCount; ++i)
    if (!(m_Nodes[i].m_Flags & excluded)) candidates.push_back(i);
  if (candidates.empty()) {
    m_AgentCount = 0;
    return;
  }
  // More agents than free stations would share one; the board gets as many as fit.
  count = std::min({count, static_cast<int>(candidates.size()), static_cast<int>(kMaxAgents)});
  for (int k = 0; k < count; ++k) {
    const int pick = base::Random(static_cast<int>(candidates.size()));
    // Fills slots from 0 upward, replacing any agent already in those slots.
    SetAgentNode(candidates[pick], k);
    candidates.erase(candidates.begin() + pick);
  }
  // Keeps a larger count that was already set.
  m_AgentCount = std::max(m_AgentCount, count);
}

void cl_TrainTravelPanel::SetPlayerNode(int station) {
  m_PlayerNode = station;
  // The figure position is taken now, so the station's final position must be set before the call.
  m_PlayerFigurePos = station < 0 ? base::tVector2<float>() : FigurePosition(station);
}

void cl_TrainTravelPanel::SetAgentNode(int station, int slot) {
  // Slots outside the range are ignored. Station -1 clears the slot and zeroes its position.
  if (slot < 0 || slot >= kMaxAgents) return;
  m_AgentNodes[slot] = station;
  m_AgentFigurePos[slot] = station < 0 ? base::tVector2<float>() : FigurePosition(station);
}

base::tVector2<float> cl_TrainTravelPanel::FigurePosition(int station) const {
  // Centres the figure horizontally and stands it on the station's bottom edge. Example: a station
  // at (100,200) of size 64 and a 32x48 figure give (100+32-16, 200+64-48) = (116,216).
  const st_TrainNode& node = m_Nodes[std::clamp(station, 0, kMaxNodes - 1)];
  return {node.m_X + static_cast<float>(s_NodeSize / 2) - m_FigureWidth / 2.0f,
          node.m_Y + static_cast<float>(s_NodeSize) - m_FigureHeight};
}

}  // namespace quillane
