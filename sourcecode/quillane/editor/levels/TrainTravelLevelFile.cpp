// The train-travel editor's files: the level's graph file written and loaded, the scenario files
// written as a numbered family and loaded, the background picture chosen, the file commands with
// the dialogs they open and their answers, and what counts as unsaved work.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/FileTools.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/file/FileWatch.h"
#include "base/file/WriteResult.h"
#include "base/system.h"
#include "base/text/Text.h"
#include "graphics/font/Font.h"
#include "platform/os/Path.h"
#include "quillane/editor/levels/LevelEditorTools.h"
#include "quillane/editor/levels/TrainTravelEditor.h"

namespace quillane {

namespace {
// A level file the train editor reads and writes: the modder's, through the door.
base::DataName LevelFile(const base::String& path) { return base::EditName("train editor", "level", path.c_str()); }
}  // namespace

namespace {

// The titles of the questions before unsaved work is dropped or a level written over (the menu
// entries' texts); each answer comes back under its title.
constexpr const char* kLoadQuestion = "Load level";
constexpr const char* kSaveAsQuestion = "Save as";
constexpr const char* kSaveQuestion = "Save";
constexpr const char* kWhat = "traintravel editor";

// ORDER CITIES: the route backgrounds, file name part and image label part.
constexpr const char* kCities[][2] = {
    {"berlin", "Berlin"}, {"madrid", "Madrid"}, {"monaco", "Monaco"}, {"paris", "Paris"}};

}  // namespace

base::String cl_TrainTravelEditor::GetLevelPath(const base::String& name) {
  base::String path = kLevelFolder;
  path += name;
  return path;
}

base::String cl_TrainTravelEditor::GetBackgroundImageName(const base::String& path) {
  std::string lower(path.c_str());
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& from : kCities)
    for (const auto& to : kCities) {
      if (from[0] == to[0]) continue;
      if (lower != std::string(kLevelFolder) + from[0] + to[0] + ".tga") continue;
      base::String label;
      label.print("TT_%s%s_BG", from[1], to[1]);
      return label;
    }
  return path;
}

// ---- commands and answers

bool cl_TrainTravelEditor::HandleFileCommand(const base::String& command) {
  const bool any = m_NodeCount > 0;
  if (command == "Load") {
    // A level replaces the board: unsaved work is asked about first, as on "Exit".
    if (!HasUnsavedChanges() || !OpenQuestion(this, kLoadQuestion, kDiscardText)) OpenLoadBrowser("*.xml");
    return true;
  }
  if (command == "LoadScenario") {
    OpenLoadBrowser("*.scr");
    return true;
  }
  // A level without stations is no level the game can play: said, rather than a press that does
  // nothing.
  if (!any && (command == "Save" || command == "SaveAs" || command == "SaveScenario")) {
    Report("the board has no stations: nothing to save; place a station first");
    return true;
  }
  if (command == "Save" && any && !m_GraphFile.empty()) {
    // Its "Name:" field starts with the board's own name: Ok saves there, another level chosen or
    // a name typed is saved as "Save as" does.
    OpenFileBrowser(this, "MinigameSaveXML", "Save level", kLevelFolder, "*.xml", nullptr,
                    base::StripExtension(m_GraphFile).c_str());
    return true;
  }
  if (command == "Save" || command == "SaveAs") {
    OpenFileNameDialog(this, "FilenameEnteredSave", m_GraphFile.c_str(), kLevelFolder, ".xml");
    return true;
  }
  if (command == "SaveScenario") {
    OpenFileNameDialog(this, "FilenameEnteredSaveScenario", "", kLevelFolder, ".scr");
    return true;
  }
  if (command == "SetBackground") {
    OpenFileBrowser(this, "MinigameImage", "Choose the background", kLevelFolder, "*.tga", kLevelFolder);
    return true;
  }
  return false;
}

bool cl_TrainTravelEditor::HandleFileAnswer(std::string_view label, const base::Variant& event) {
  const bool yes = EventAttribute(event, "ctrl_label") == "button0";
  if (label == kLoadQuestion) {
    if (yes) OpenLoadBrowser("*.xml");
    return true;
  }
  if (label == kSaveAsQuestion || label == kSaveQuestion) {
    if (yes && SaveGraphAs(m_PendingSaveName)) MarkSaved();
    m_PendingSaveName.clear();
    return true;
  }
  if (label == "FilenameEnteredSave") {
    SaveNamed(EventAttribute(event, "label"), kSaveAsQuestion);
    return true;
  }
  if (label == "FilenameEnteredSaveScenario") {
    SaveScenarioNamed(EventAttribute(event, "label"));
    return true;
  }
  if (label == "SelectXML") {
    const base::String file = EventAttribute(event, "file");
    const base::String extension = base::GetFileExtension(file);
    if (EventAttribute(event, "category") != "MinigameLoadXML") {
      // The browser lists every level of the folder: another one is asked about as "Save as" does.
      SaveNamed(file, kSaveQuestion);
    } else if (extension == "xml") {
      LoadGraphFile(file);
    } else if (extension == "scr" && Readable(file)) {
      m_AgentCount = 0;
      for (int i = 0; i < m_NodeCount; ++i) m_Nodes[i].ClearFlags(st_TrainNode::OutOfOrder);
      LoadScenario(file);
    }
    return true;
  }
  if (label == "SelectImage") {
    ChooseBackground(EventAttribute(event, "file"));
    return true;
  }
  return false;
}

void cl_TrainTravelEditor::SaveNamed(const base::String& typed, const char* question) {
  const st_TypedName target = ResolveTypedName(kLevelFolder, typed.c_str(), ".xml", kWhat);
  if (!target.problem.empty()) {
    ReportRefusal("file name refused: " + target.problem);
    return;
  }
  // The next play-test would write over a level of that name, in any letter case, without a word.
  if (platform::os::FoldCase(target.file.c_str()) == platform::os::FoldCase(kPlayTestFile)) {
    ReportRefusal("file name refused: __tmp.xml is the play-test's own file");
    return;
  }
  // Another level of that name is asked about, named as it is on disk; the board's own file is
  // its to write, unless another program changed it since: it is read again, and a hand edit is
  // asked about, or never written over when it no longer reads.
  base::String text;
  if (target.exists && target.file != m_GraphFile) {
    text.print("%s already exists. Write over it?", target.file.c_str());
  } else if (target.file == m_GraphFile) {
    const st_OwnFileCheck own = CheckOwnFile(m_OwnFile, *this, "the board");
    if (!own.problem.empty()) {
      ReportRefusal(own.problem);
      return;
    }
    text = own.changed ? base::String(own.question.c_str()) : StationsLostQuestion(target.file);
  }
  if (!text.empty()) {
    m_PendingSaveName = target.file;
    if (OpenQuestion(this, question, text.c_str())) return;
  }
  if (SaveGraphAs(target.file)) MarkSaved();
}

void cl_TrainTravelEditor::SaveScenarioNamed(const base::String& label) {
  // The label names a family "<label>_<n>.scr": checked as a name of its own, ".scr" taken off.
  const st_TypedName family = ResolveTypedName(kLevelFolder, label.c_str(), ".scr", kWhat);
  if (!family.problem.empty()) {
    ReportRefusal("file name refused: " + family.problem);
    return;
  }
  const base::String stem = base::StripExtension(family.file);
  base::String path;
  // The file layer finds a member in any letter case: a family is never written over.
  for (int n = 0;; ++n) {
    base::String name;
    name.print("%s_%d.scr", stem.c_str(), n);
    path = GetLevelPath(name);
    if (!base::FileExists(LevelFile(path))) break;
  }
  if (const base::st_WriteResult written = SaveScenario(path))
    ReportSaved(path, written.note);
  else
    ReportRefusal(base::RefusalLine(written, "the scenario could not be saved"));
}

void cl_TrainTravelEditor::ChooseBackground(const base::String& file) {
  const base::String path = GetLevelPath(file);
  const base::String name = GetBackgroundImageName(path);
  std::string why;
  gfx::cl_Image* picture = FindBackgroundPicture(name, why);
  if (!picture) {
    // A level saved with it would show a black board: the board keeps the picture it has.
    Report(("background " + std::string(name.c_str()) + " refused: " + why).c_str());
    return;
  }
  m_BackgroundFile = path;
  m_Images[PictureBackground] = picture;
  m_HasBackground = true;
  m_BackgroundX = m_BackgroundY = 0.0f;
}

void cl_TrainTravelEditor::OpenLoadBrowser(const char* pattern) {
  const bool scenario = std::strcmp(pattern, "*.scr") == 0;
  OpenFileBrowser(this, "MinigameLoadXML", scenario ? "Open scenario" : "Open level", kLevelFolder, pattern, nullptr);
}

// ---- reading

bool cl_TrainTravelEditor::ReadLevelFile(const base::String& file, base::Variant& out) {
  const base::String path = GetLevelPath(file);
  std::string problem;
  if (ReadMinigameData(out, path.c_str(), &problem)) return true;
  Report((std::string(path.c_str()) + " could not be read: " + problem).c_str());
  return false;
}

bool cl_TrainTravelEditor::Readable(const base::String& file) {
  base::Variant ignored;
  return ReadLevelFile(file, ignored);
}

void cl_TrainTravelEditor::LoadGraphFile(const base::String& file) {
  // Read before the board is touched: a level that cannot be read replaces nothing and is never
  // the board's own, so a later save under its name asks first.
  const base::String path = GetLevelPath(file);
  base::Variant graph;
  if (!ReadLevelFile(file, graph)) return;
  SetGraphData(graph);
  m_GraphFile = file;
  m_Loading = true;
  // The old board's references would point into the new one.
  m_OriginNode = m_DestinationNode = m_SelectedNode = m_HoverNode = -1;
  m_DraggedNode = m_LinkStartNode = -1;
  SetPlayerNode(-1);
  for (int i = 0; i < kMaxAgents; ++i) SetAgentNode(-1, i);
  m_AgentCount = m_EditorAgentCount = 0;
  m_Movers.clear();
  std::string problem;
  const bool loaded = LoadGraph(path, "", 0, 0, &problem);
  m_Loading = false;
  if (loaded) {
    MarkSaved();
    m_OwnFile.set_path(LevelFile(path));
    m_OwnFile.remember();
    return;
  }
  // A level the board holds only a part of (more stations than it takes) is not that level:
  // the board is unsaved work without a file.
  m_GraphFile.clear();
  Report((std::string(path.c_str()) + " could not be loaded whole: " + problem).c_str());
}

bool cl_TrainTravelEditor::LoadScenario(base::String name) {
  if (!cl_TrainTravelPanel::LoadScenario(name)) return false;
  m_EditorAgentCount = m_AgentCount;
  std::copy(m_AgentNodes, m_AgentNodes + kMaxAgents, m_EditorAgentNodes);
  return true;
}

// ---- writing

void cl_TrainTravelEditor::BuildGraph(base::Variant& graph) {
  graph.set_element("Nodes");
  graph.attribute("RandomSeed")->set_int(m_RandomSeed);
  if (!m_BackgroundFile.empty()) {
    base::Variant& background = graph.add_element("BackgroundImage");
    background.attribute("Filename")->set_string(GetBackgroundImageName(m_BackgroundFile).c_str());
    background.attribute("X")->set_int(static_cast<int>(m_BackgroundX));
    background.attribute("Y")->set_int(static_cast<int>(m_BackgroundY));
  }
  for (int i = 0; i < m_NodeCount; ++i) WriteNode(m_Nodes[i], graph.add_element("Node"));
  for (int i = 0; i < m_NodeCount; ++i)
    for (int l = 0; l < m_Nodes[i].m_LinkCount; ++l) {
      base::Variant& link = graph.add_element("Link");
      link.attribute("a")->set_int(m_Nodes[i].m_Id);
      link.attribute("b")->set_int(m_Nodes[m_Nodes[i].m_Links[l]].m_Id);
    }
}

base::String cl_TrainTravelEditor::StationsLostQuestion(const base::String& file) {
  const auto stations = [](const base::Variant& graph) {
    int count = 0;
    for (int i = 0; i < graph.size(); ++i) {
      const char* label = graph[i].is_element() ? graph[i].get_label() : nullptr;
      count += label && std::strcmp(label, "Node") == 0 ? 1 : 0;
    }
    return count;
  };
  base::Variant held, board;
  const base::String path = GetLevelPath(file);
  if (!ReadMinigameData(held, path.c_str())) return {};
  BuildGraph(board);
  const int had = stations(held), has = stations(board);
  base::String text;
  if (has < had)
    text.print("%s holds %d stations, the board %d: %d would be lost. Write over it?", path.c_str(), had, has,
               had - has);
  return text;
}

base::String cl_TrainTravelEditor::GraphText() {
  base::Variant graph;
  BuildGraph(graph);
  base::Text text;
  base::xml::write_text(graph, text);
  return base::String(text.c_str());
}

void cl_TrainTravelEditor::MarkSaved() { m_SavedGraph = GraphText(); }

bool cl_TrainTravelEditor::HasUnsavedChanges() { return GraphText() != m_SavedGraph; }

bool cl_TrainTravelEditor::SaveGraph() {
  const st_TypedName target = ResolveTypedName(kLevelFolder, m_GraphFile.c_str(), ".xml", kWhat);
  if (!target.problem.empty()) {
    ReportRefusal("file name refused: " + target.problem);
    return false;
  }
  base::Variant graph;
  BuildGraph(graph);
  const base::String path = GetLevelPath(m_GraphFile);
  const base::st_WriteResult written = base::xml::write_file(graph, LevelFile(path));
  m_GraphWriteNote = written.note;
  // The file and the writer's cause (read-only folder, full disk, long name).
  if (!written) ReportRefusal(base::RefusalLine(written, "the level could not be saved"));
  return static_cast<bool>(written);
}

bool cl_TrainTravelEditor::SaveGraphAs(const base::String& name) {
  // "Filename:" names what is on disk: a failed save keeps the name the level was last saved as.
  const base::String previous = m_GraphFile;
  m_GraphFile = name;
  if (SaveGraph()) {
    m_OwnFile.set_path(LevelFile(GetLevelPath(m_GraphFile)));
    m_OwnFile.remember();
    ReportSaved(GetLevelPath(m_GraphFile), m_GraphWriteNote);
    return true;
  }
  m_GraphFile = previous;
  return false;
}

base::st_WriteResult cl_TrainTravelEditor::SaveScenario(const base::String& path) {
  base::Variant scenario;
  scenario.set_element("Nodes");
  for (int i = 0; i < m_AgentCount; ++i) {
    base::Variant& node = scenario.add_element("Node");
    node.attribute("Name")->set_string(GetNode(m_AgentNodes[i]).m_Name.c_str());
    node.attribute("Agent")->set_int(1);
  }
  for (int i = 0; i < m_NodeCount; ++i)
    if (m_Nodes[i].HasFlags(st_TrainNode::OutOfOrder)) {
      base::Variant& node = scenario.add_element("Node");
      node.attribute("Name")->set_string(m_Nodes[i].m_Name.c_str());
      node.attribute("OutOfOrder")->set_int(1);
    }
  for (const char* item : {"SetOutOfOrder", "SetSaveHaven", "SetDoubleTurn"}) {
    int value = 0;
    m_MissionElement.get_attribute_int(item, value);
    scenario.attribute(item)->set_int(value);
  }
  return base::xml::write_file(scenario, LevelFile(path));
}

void cl_TrainTravelEditor::ReportSaved(const base::String& path, const std::string& note) {
  m_Message.clear();
  m_Outcome.clear();
  m_Outcome.print("saved %s", path.c_str());
  if (!note.empty()) m_Outcome += ("; " + note).c_str();
  m_OutcomeBoard = GraphText();
  base::sys::Output("Traintravel editor: %s\n", m_Outcome.c_str());
}

}  // namespace quillane
