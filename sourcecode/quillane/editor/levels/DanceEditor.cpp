// The dance editor: recording by key taps, the presets, the overlay and the side panel that
// writes the move list.
#include "quillane/editor/levels/DanceEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/FileTools.h"
#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/data/Xml.h"
#include "base/data/XmlTextEdit.h"
#include "base/file/DataPath.h"
#include "base/file/WriteResult.h"
#include "base/math/Color.h"
#include "base/system.h"
#include "graphics/Camera.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/image/TextureStrip.h"
#include "quillane/actor/ActorDesc.h"
#include "quillane/editor/EditorNumberFields.h"
#include "quillane/editor/NameRules.h"
#include "quillane/editor/levels/LevelEditorTools.h"
#include "quillane/minigames/GamePanelTools.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/screen/InterfaceSounds.h"

namespace quillane {

namespace {

constexpr const char* kSong = "dance_sound";
constexpr const char* kPanelLabel = "DanceEditor";
// The titles of the questions before a move list is written over and before a recording not
// saved is dropped; each answer comes back under its title.
constexpr const char* kOverwriteQuestion = "Save move list";
constexpr const char* kDiscardQuestion = "Drop recording";
constexpr const char* kDiscardText = "The recording is not saved. Discard it?";
// A list without moves is no level: never written, least of all over one that has them.
constexpr const char* kNoMoves = "the recording has no moves: nothing to save";

// The notes a move list holds, as a save writes them: its elements.
int CountMoves(const base::Variant& list) {
  int moves = 0;
  for (int i = 0; i < list.size(); ++i) moves += list[i].is_element() ? 1 : 0;
  return moves;
}
using base::kBlack;
using base::kFailureRed;
using base::kGrey;
using base::kOutline;
using base::kWhite;
// ORDER TRACKKEYS: the keys of tracks 0 to 3 (upper left, lower left, upper right, lower right).
constexpr char kTrackKeys[] = {'Q', 'A', 'W', 'S'};

constexpr int kOverlayTop = 800;      // where the counters and the key help start
constexpr int kOverlayLineStep = 20;  // the counters' line spacing
constexpr int kOverlayLeft = 20;      // the counters' left edge
constexpr float kHelpLeft = 150.0f;   // the key help's left edge, unless the counters reach it
constexpr float kOverlayGap = 10.0f;  // between the counters and the key help

// F1 is the editor's key to leave the editor mode, but the dance editor takes it for its preset.
const char* kHelp =
    "Press:\n Up - speed up\n Down - speed down\n RETURN - start recording\n R - Restart\n P - Set Sample"
    "\n L - Load move list\n F1, F2, F3 - random dance presets\n D - demo: hide this text\n"
    " Escape, or right click and \"Dance editor\" - leave";
// In demo mode the overlay hides, all but this line.
const char* kDemoLine = "Demo mode: D shows the counters and keys";
const char* kRecordingHelp =
    "\n Q - for left upper\n A - for left lower\n W - for right upper\n S - for right lower\n F - Finish and Save";

// The field's text; empty without the field or a text.
const char* FieldText(base::cl_Window* panel, const char* label) {
  const base::cl_Window* field = panel->FindByLabel(label);
  const char* text = field ? field->m_Value.get_string() : nullptr;
  return text ? text : "";
}

using numberfields::kDanceLength;
using numberfields::kDanceNeeded;
using numberfields::kDanceSpeed;

// A value handed in as a number, held to the rule of its field as if it were typed.
std::string NumberProblem(float value, const st_NumberField& field) {
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.9g", static_cast<double>(value));
  float ignored = 0.0f;
  return TakeNumber(shown, field, ignored);
}

}  // namespace

i_Minigame* cl_DanceMinigameEditor::Create() { return new cl_DanceMinigameEditor; }

bool cl_DanceMinigameEditor::Init(base::Variant* mission, bool restart) {
  if (!cl_DanceMinigame::Init(mission, restart)) return false;
  m_PanicStrip.reset();
  KeepListHead();
  return true;
}

void cl_DanceMinigameEditor::CreateAudience(const std::list<st_DanceViewer>&) {}

bool cl_DanceMinigameEditor::TriggerTutorial(base::String prefix, base::String trigger, bool once) {
  return cl_DanceMinigame::TriggerTutorial(std::move(prefix), std::move(trigger), once && !m_MissionPath.empty());
}

void cl_DanceMinigameEditor::StartDance() {
  if (cl_DanceCharacter* dancer = GetDancer())
    if (cl_SceneLocator* start = m_Scene ? m_Scene->FindLocator("DanceStartPos") : nullptr)
      dancer->SetPosition(start->locator.GetPos(), tPoint());
  // The random level has no music: the song clock then runs on the frame time.
  if (!m_Sample.empty()) PlayGameSound(MusicPath(m_Sample.c_str()).c_str(), kSong, 1.0f, "DANCE");
  cl_DanceMinigame::StartDance();
  m_Recorded = false;  // the dance plays the move list: a recording in it is used up
}

void cl_DanceMinigameEditor::Update(float dt) {
  cl_DanceMinigame::Update(dt);
  if (m_State == Recording) UpdateNotes(dt);
}

// ---- input

bool cl_DanceMinigameEditor::ReplacesRecording(uint8_t key) const {
  // The music chosen with P restarts the dance, which plays (and so uses up) the list.
  if (key == base::key::Enter || key == 'R' || key == 'L' || key == 'P') return true;
  const bool preset = key == base::key::F1 || key == base::key::F2 || key == base::key::F3;
  return preset && m_State != Recording;
}

bool cl_DanceMinigameEditor::HandleInput(base::ICMD& cmd) {
  if (m_MenuOpen) return false;
  if (cmd.type != base::ICMD::KEY_PRESSED) return cl_DanceMinigame::HandleInput(cmd);
  const uint8_t key = cmd.key;
  if (HasUnsavedTaps() && ReplacesRecording(key)) {
    m_PendingKey = key;
    if (OpenQuestion(this, kDiscardQuestion, kDiscardText)) return true;
  }
  // The line tells the outcome of the last action: this key's, once it has one.
  ClearMessage();
  if (key == base::key::Enter) {
    StartDance();
    m_MovesLeft = m_TotalMoves = 0;
    m_State = Recording;
    m_MoveList.set_element("Dance");
    m_Recorded = true;
    return true;
  }
  if (key == 'R') {
    // The list on disk may have changed since: one that no longer reads is no longer the editor's.
    if (!m_DanceName.empty()) LoadOwnMoveList(m_DanceName + ".xml");
    StartDance();
    if (m_DemoMode) {
      // Recording again starts a fresh list, as Enter does: the count and the list agree.
      m_MovesLeft = m_TotalMoves = 0;
      m_State = Recording;
      m_MoveList.set_element("Dance");
      m_Recorded = true;
    }
  }
  // A speed of 0 would freeze the notes and divide the recorded times by zero.
  if (key == base::key::Up) m_Speed += 0.1f;
  if (key == base::key::Down) m_Speed = std::max(m_Speed - 0.1f, kMinSpeed);
  if (key == 'L') {
    OpenFileBrowser(this, "MinigameLoadXML", "Open move list", "gui/minigames/dance", "*.xml", nullptr);
    return true;
  }
  if (key == 'P') {
    OpenFileBrowser(this, "MinigameImage", "Choose the song", "msx/dance", "*.*", nullptr);
    return true;
  }
  if (key == 'D') {
    m_DemoMode = !m_DemoMode;
    if (m_DemoMode)
      gfx::SetCursor(nullptr, nullptr);
    else
      SetGameCursor("gamecursor");
  }
  if (key == 'S' && m_State != Recording) {
    m_WeightMode = (m_WeightMode + 1) % 3;
    return true;
  }
  if (m_State == Recording) {
    for (int track = 0; track < kTracks; ++track)
      if (key == kTrackKeys[track]) Record(track);
    if (key == 'F') {
      DecideResult();
      m_RecordedLength = m_Time;
      ToggleMenu();
    }
    return true;
  }
  // The panel's "cancel" keeps the recording: F opens the panel again until it is saved or dropped.
  if (key == 'F' && m_Recorded) {
    ToggleMenu();
    return true;
  }
  // Taken in every state: passed on, F1 would leave the editor mode under the dance editor.
  if (key == base::key::F1) Preset(1.0f, 20, 1, 100);
  if (key == base::key::F2) Preset(1.2f, 30, 3, 150);
  if (key == base::key::F3) Preset(1.35f, 40, 6, 210);
  if (m_State == Intro || m_State == Applause || m_State == 2) {
    const bool preset = key == base::key::F1 || key == base::key::F2 || key == base::key::F3;
    return preset || cl_DanceMinigame::HandleInput(cmd);
  }
  return true;
}

void cl_DanceMinigameEditor::RequestClose() {
  m_PendingKey = 0;
  if (!HasUnsavedTaps() || !OpenQuestion(this, kDiscardQuestion, kDiscardText)) Close();
}

void cl_DanceMinigameEditor::Record(int track) {
  const base::tRectf goal = TrackGoal(track);
  const base::tVector2<float> start = TrackStart(track);
  const float dx = start.x - (goal.min.x + goal.max.x) * 0.5f, dy = start.y - (goal.min.y + goal.max.y) * 0.5f;
  // The tap marks the note's arrival: it set off the travel time earlier.
  const float travel = std::sqrt(dx * dx + dy * dy) / (m_Speed * 100.0f);
  const float time = m_SongTime - travel;
  if (time < 0.0f) {
    ClearMessage();
    m_Message.print("Tap not recorded: at this speed a note needs %.2f s to reach its goal; tap after that",
                    static_cast<double>(travel));
    return;
  }
  AddNote(track);
  base::Variant& note = m_MoveList.add_element("Note");
  note.attribute("dir")->set_int(track);
  note.attribute("time")->set_float(time);
  ++m_TotalMoves;
  ClearMessage();
}

void cl_DanceMinigameEditor::Preset(float speed, int moves, int pattern, int needed) {
  m_Notes.clear();
  m_Speed = speed;
  m_MovesLeft = m_TotalMoves = moves;
  m_Pattern = pattern;
  s_Needed = needed;
  s_Score = 0;
  m_MoveList.set_nil();
  m_Moves.clear();
  m_NextMove = 0;
  StartDance();
}

void cl_DanceMinigameEditor::ToggleMenu() {
  base::cl_GUI* gui = GetGUI();
  if (!gui) return;
  if (base::cl_Window* open = gui->FindChild(kPanelLabel)) {
    open->Close();
    return;
  }
  auto* menu = new cl_DanceMenu(this);
  menu->Fill(m_Speed, m_TotalMoves, m_RecordedLength);
  gui->AddChild(menu);
  // Its sheet stands where the 1024-pixel layout puts it: in a narrower window it reached past the
  // right edge, its name field out of sight.
  if (base::cl_Window* sheet = menu->GetChild(0))
    base::KeepInside(*sheet, static_cast<float>(base::sys::GetWindowWidth()),
                     static_cast<float>(base::sys::GetWindowHeight()));
  m_MenuOpen = true;
}

bool cl_DanceMinigameEditor::ProcessEvent(const base::Variant& event) {
  const char* label = event.get_label();
  if (!label) return false;
  base::String file;
  event.get_attribute_string("file", file);
  if (std::strcmp(label, kDiscardQuestion) == 0) {
    base::String button;
    event.get_attribute_string("ctrl_label", button);
    if (button != "button0") return true;
    m_Recorded = false;
    if (m_PendingKey == 0) {
      Close();
      return true;
    }
    base::ICMD again;
    again.type = base::ICMD::KEY_PRESSED;
    again.key = m_PendingKey;
    HandleInput(again);
    return true;
  }
  if (std::strcmp(label, "SelectXML") == 0 || std::strcmp(label, "SelectImage") == 0) ClearMessage();
  if (std::strcmp(label, "SelectXML") == 0) {
    base::String category;
    event.get_attribute_string("category", category);
    if (category == "MinigameLoadXML" && LoadOwnMoveList(file)) StartDance();
    return true;
  }
  if (std::strcmp(label, "SelectImage") == 0) {
    m_Sample = file;
    StartDance();
  }
  return false;
}

// ---- saving

bool cl_DanceMinigameEditor::LoadOwnMoveList(const base::String& file) {
  const base::String name = base::StripExtension(file);
  std::string problem;
  if (LoadMoveList(name.c_str(), &problem)) {
    m_DanceName = name;
    m_OwnList.set_path(base::EditName("dance editor", "move list", MoveListPath(name.c_str()).c_str()));
    m_OwnList.remember();
    KeepListHead();
    // Said where the modder looks, not only in the log: the list dances without its song.
    if (!GetSampleRefusal().empty()) SayRefusal(GetSampleRefusal());
    return true;
  }
  // Never the editor's own: an "ok" under its name asks first, as for any other list.
  const base::String path = MoveListPath(name.c_str());
  base::String why;
  why.print("%s could not be read: %s", path.c_str(), problem.c_str());
  ClearMessage();  // a list not read refuses no write: not said in red
  m_Message = "Error: " + why;
  if (m_DanceName == name) m_DanceName.clear();
  base::sys::Output("Warning: dance editor: %s\n", why.c_str());
  PlayErrorSound();
  return false;
}

st_TypedName cl_DanceMinigameEditor::ResolveName(const char* name) {
  return ResolveTypedName(kLevelFolder, name, ".xml", nullptr);
}

bool cl_DanceMinigameEditor::SaveMoveList(const char* name, float speed, int needed, float length) {
  return SaveMoveList(ResolveName(name), speed, needed, length);
}

void cl_DanceMinigameEditor::KeepListHead() {
  m_KeptNeeded = 0;
  if (m_MoveList.is_element()) m_MoveList.get_attribute_int("needed", m_KeptNeeded);
  // SetMoveList took the list's own (empty where it has none); without a list, the game's.
  m_KeptAnimation = m_Animation;
  m_KeptVariation = m_Variation;
}

int cl_DanceMinigameEditor::RecordedMoves() const { return CountMoves(m_MoveList); }

int cl_DanceMinigameEditor::BestScore() const { return RecordedMoves() * 10; }

std::string cl_DanceMinigameEditor::ValueProblem(float speed, int needed, float length, const char* animation,
                                                 const char* variation) const {
  if (std::string problem = NumberProblem(speed, kDanceSpeed); !problem.empty()) return problem;
  // The game cuts a needed score past the best to the best: only a perfect dance would win.
  if (needed < 0 || needed > BestScore())
    return "Needed " + std::to_string(needed) + " is not from 0 to " + std::to_string(BestScore()) +
           ", the best score of the recording's " + std::to_string(RecordedMoves()) + " moves";
  if (std::string problem = NumberProblem(length, kDanceLength); !problem.empty()) return problem;
  // A clip the dancer does not have leaves her standing idle through the level.
  const cl_DanceCharacter* dancer = GetDancer();
  cl_ActorDesc* actor = dancer ? dancer->GetActor() : nullptr;
  const std::string who = actor ? std::string(" of the dancer ") + actor->GetLabel().c_str() : std::string();
  for (const auto& [field, clip] : {std::pair<const char*, const char*>{"Animation", animation}, {"Variation", variation}}) {
    if (!clip || !*clip) return std::string(field) + " is empty: the dancer would stand idle";
    if (actor && !actor->FindAnimation(clip))
      return std::string(field) + " " + QuotedField(clip) + " is no clip" + who + ": she would stand idle";
  }
  return std::string();
}

void cl_DanceMinigameEditor::RefuseValue(const base::String& path, const std::string& problem) {
  base::sys::Output("ERROR: %s: %s; nothing written\n", path.c_str(), problem.c_str());
  SayRefusal(base::RefusalLine(base::st_WriteResult::Refused(path.c_str(), problem), "the move list could not be saved"));
}

bool cl_DanceMinigameEditor::RefuseEmptyRecording() {
  if (RecordedMoves() > 0) return false;
  ClearMessage();
  m_Message.print("Error: %s; tap Q, A, W or S while it records", kNoMoves);
  base::sys::Output("Warning: dance editor: %s\n", kNoMoves);
  PlayErrorSound();
  return true;
}

bool cl_DanceMinigameEditor::SaveMoveList(const st_TypedName& target, float speed, int needed, float length,
                                          const char* animation, const char* variation, const st_NumberTexts& typed) {
  ClearMessage();
  if (RefuseEmptyRecording()) return false;
  if (!target.problem.empty()) {
    base::sys::Output("ERROR: dance editor: file name refused: %s; nothing written\n", target.problem.c_str());
    SayRefusal("file name refused: " + target.problem);
    return false;
  }
  const base::String own = base::StripExtension(target.file);
  const base::String path = MoveListPath(own.c_str());
  // What the panel does not change is the list's: a recording replaces its moves alone.
  const base::String dance = animation ? base::String(animation) : m_KeptAnimation;
  const base::String step = variation ? base::String(variation) : m_KeptVariation;
  if (const std::string problem = ValueProblem(speed, needed, length, dance.c_str(), step.c_str()); !problem.empty()) {
    RefuseValue(path, problem);
    return false;
  }
  // Attributes first in their fixed order, then the notes as recorded.
  base::Variant list;
  list.set_element("Dance");
  SetFieldNumber(*list.attribute("speed"), speed, typed.speed);
  SetFieldNumber(*list.attribute("needed"), needed, typed.needed);
  list.attribute("sample")->set_string(m_Sample.c_str());
  SetFieldNumber(*list.attribute("length"), length, typed.length);
  list.attribute("animation")->set_string(dance.c_str());
  list.attribute("variation")->set_string(step.c_str());
  for (int i = 0; i < m_MoveList.size(); ++i)
    if (m_MoveList[i].is_element()) list.add_element("Note").copy(m_MoveList[i]);
  // The modder's file: a link there is theirs, and so is what stands around the list (a comment
  // above it, the declaration).
  const base::DataName file = base::EditName("dance editor", "move list", path.c_str());
  const base::st_WriteResult written = base::xml::write_root(file, list);
  if (!written) {
    // The file and the writer's cause (read-only folder, full disk, long name).
    SayRefusal(base::RefusalLine(written, "the move list could not be saved"));
    return false;
  }
  m_MoveList.cut(list);
  m_Recorded = false;
  m_Message.print("Saved %s", path.c_str());
  if (!written.note.empty()) m_Message += ("; " + written.note).c_str();  // where a link sent it
  base::sys::Output("Dance editor: %s\n", m_Message.c_str());
  m_DanceName = own;
  m_OwnList.set_path(file);
  m_OwnList.remember();
  m_KeptNeeded = needed;
  m_Animation = m_KeptAnimation = dance;
  m_Variation = m_KeptVariation = step;
  m_MenuOpen = false;
  return true;
}

void cl_DanceMinigameEditor::ClearMessage() {
  m_Message.clear();
  m_MessageRefusal = false;
}

void cl_DanceMinigameEditor::SayRefusal(const std::string& line) {
  m_Message = ("Error: " + line).c_str();
  m_MessageRefusal = true;
  PlayErrorSound();
}

bool cl_DanceMinigameEditor::WouldWriteOver(const st_TypedName& target) const {
  return target.problem.empty() && target.exists && !IsOwnList(target);
}

bool cl_DanceMinigameEditor::IsOwnList(const st_TypedName& target) const {
  return !m_DanceName.empty() && target.file == m_DanceName + ".xml";
}

bool cl_DanceMinigameEditor::QuestionBeforeSaving(const st_TypedName& target, std::string& question) {
  question.clear();
  if (WouldWriteOver(target)) {
    question = std::string(kLevelFolder) + target.file.c_str() + " already exists. Write over it?";
  } else if (target.problem.empty() && IsOwnList(target)) {
    const st_OwnFileCheck own = CheckOwnFile(m_OwnList, *this, "the recording");
    if (!own.problem.empty()) {
      SayRefusal(own.problem);
      return false;
    }
    // A recording replaces the list's moves: fewer ones lose the rest, said whether or not
    // another program changed the list meanwhile.
    base::Variant held;
    const base::String path = MoveListPath(base::StripExtension(target.file).c_str());
    const int recorded = RecordedMoves();
    const int moves = target.exists && ReadMinigameData(held, path.c_str()) ? CountMoves(held) : 0;
    base::String lost;
    if (moves > recorded) lost.print("%d moves, the recording %d: %d would be lost", moves, recorded, moves - recorded);
    if (!own.question.empty() && !lost.empty()) {
      question = own.question + " It holds " + lost.c_str() + ".";
    } else if (!own.question.empty()) {
      question = own.question;
    } else if (!lost.empty()) {
      question = std::string(path.c_str()) + " holds " + lost.c_str() + ". Write over it?";
    }
  }
  return true;
}

// ---- overlay

base::String cl_DanceMinigameEditor::GetOverlayText() const {
  base::String text;
  text.print(
      "total moves %d\nmoves left  %d\nneeded %d\nscore  %d\nweight %f\nspeed %f\nSample %s\nFilename "
      "%s\nStumblemode %i",
      m_TotalMoves, m_MovesLeft, s_Needed, s_Score, static_cast<double>(m_Weight), static_cast<double>(m_Speed),
      m_Sample.c_str(), m_DanceName.c_str(), m_WeightMode);
  if (!m_Message.empty()) {
    text += "\n";
    text += m_Message;
  }
  return text;
}

void cl_DanceMinigameEditor::Render(float x, float y) {
  // The stage band leaves the window's top and foot to what lies under it: the scene editor's
  // panel and lines would show through there.
  gfx::FillRect(0.0f, 0.0f, static_cast<float>(base::sys::GetWindowWidth()),
                static_cast<float>(base::sys::GetWindowHeight()), kBlack);
  cl_DanceMinigame::Render(x, y);
  if (gfx::cl_Font* font = gfx::FontExists("system")) gfx::SetFont(font);
  if (m_DemoMode) {
    // D hid the rest: this says how it comes back.
    gfx::DrawText(kOverlayLeft, base::sys::GetWindowHeight() - kOverlayLineStep, kDemoLine, kGrey);
    return;
  }
  std::string help = kHelp;
  if (m_State == Recording) help += kRecordingHelp;
  // A long outcome (a refused name with its cause) wraps where the key help, right of it, still
  // fits inside the window.
  std::string overlay = GetOverlayText().c_str();
  int messageLines = 0;  // the wrapped message's, the last of the block
  if (!m_Message.empty()) {
    const float room = static_cast<float>(base::sys::GetWindowWidth()) - gfx::GetTextSize(help.c_str()).x -
                       kOverlayLeft - 2.0f * kOverlayGap;
    overlay.resize(overlay.size() - m_Message.size());
    const std::string& message = m_MessageShown.Get(m_Message.c_str(), std::max(room, kHelpLeft));
    overlay += message;
    messageLines = 1 + static_cast<int>(std::count(message.begin(), message.end(), '\n'));
  }
  // Both blocks start at y 800 where the window is that tall; else they rise to end inside it.
  int lines = 1;
  for (const char* at = overlay.c_str(); *at; ++at) lines += *at == '\n' ? 1 : 0;
  const int top = std::max(0, std::min(kOverlayTop, base::sys::GetWindowHeight() - kOverlayLineStep * lines));
  int line = 0;
  float widest = 0.0f;
  for (const char* at = overlay.c_str(); *at; ++line) {
    const char* end = std::strchr(at, '\n');
    const std::string one(at, end ? end - at : std::strlen(at));
    const bool refusal = m_MessageRefusal && line >= lines - messageLines;
    gfx::DrawText(kOverlayLeft, top + kOverlayLineStep * line, one.c_str(), refusal ? kFailureRed : kWhite);
    widest = std::max(widest, gfx::GetTextWidth(one.c_str()));
    at = end ? end + 1 : at + one.size();
  }
  // Right of the counters: a long sample or file name would run under the help.
  const float helpLeft = std::max(kHelpLeft, kOverlayLeft + widest + kOverlayGap);
  const base::tVector2<float> at = gfx::KeepTextInWindow(helpLeft, static_cast<float>(kOverlayTop), help.c_str());
  gfx::DrawText(static_cast<int>(at.x), static_cast<int>(at.y), help.c_str(), kWhite);
  DrawSeats();
}

void cl_DanceMinigameEditor::DrawSeats() {
  if (!m_Scene) return;
  const base::cl_Camera& camera = m_Scene->GetCamera();
  const float scale = m_Scene->GetCharacterScale();
  const base::tVector3<float> up = camera.GetUpDir() * scale, right = camera.GetRightDir() * scale;
  int k = 0;
  for (cl_Character* character : m_Characters) {
    const base::tVector3<float> at = character->GetPosition();
    const base::tVector3<float> a = camera.World2Screen(at + up * 180.0f - right * 30.0f);
    const base::tVector3<float> b = camera.World2Screen(at + right * 30.0f);
    char label[24];
    std::snprintf(label, sizeof(label), "Sit %i", k - 1);
    gfx::DrawTextOutlined(static_cast<int>(a.x), static_cast<int>(a.y), label, kWhite, kOutline);
    gfx::DrawRect(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y), kWhite);
    ++k;
  }
}

// ---- side panel

cl_DanceMinigameEditor::cl_DanceMenu::cl_DanceMenu(cl_DanceMinigameEditor* editor) : m_Editor(editor) {
  m_Label = kPanelLabel;
  LoadFromFile(base::OwnName("GUI.xml"), kPanelLabel);
}

void cl_DanceMinigameEditor::cl_DanceMenu::Fill(float speed, int moves, float time) {
  auto set = [this](const char* label, const base::String& text) {
    if (base::cl_Window* field = FindByLabel(label)) {
      field->m_Value.set_string(text.c_str());
      field->SetFlag(base::WF_REBUILD, true);
    }
  };
  // A number the list loaded or last saved holds shows as it is written there ("5e5"): an "ok" on a
  // field left alone writes it back unchanged.
  const base::Variant& list = m_Editor->m_MoveList;
  const auto number = [&list](const char* attribute, float value) {
    const base::Variant* held = list.is_element() ? list.get_attribute(attribute) : nullptr;
    return base::String(
        FieldNumberText(held && held->is_number() && held->get_float() == value ? held : nullptr, value).c_str());
  };
  set("speed", number("speed", speed));
  // The list loaded or last saved: "ok" writes it again unless another name is typed.
  set("dance_name", m_Editor->m_DanceName);
  base::String movesText;
  movesText.print("%i", moves);
  set("total_moves", movesText);
  const base::Variant* needed = list.is_element() ? list.get_attribute("needed") : nullptr;
  set("needed", needed && needed->is_number() && needed->get_int() == m_Editor->m_KeptNeeded
                    ? number("needed", needed->get_float())
                    : base::String(std::to_string(m_Editor->m_KeptNeeded).c_str()));
  set("time", number("length", time));
  set("animation", m_Editor->m_KeptAnimation);
  set("variation", m_Editor->m_KeptVariation);
}

bool cl_DanceMinigameEditor::cl_DanceMenu::TakeFields(const st_TypedName& target) {
  const base::String path = MoveListPath(base::StripExtension(target.file).c_str());
  // A layout without a field leaves the list's value.
  const auto text = [this](const char* label) { return FindByLabel(label) ? FieldText(this, label) : nullptr; };
  const char* animation = text("animation");
  const char* variation = text("variation");
  m_Animation = animation ? animation : m_Editor->m_KeptAnimation.c_str();
  m_Variation = variation ? variation : m_Editor->m_KeptVariation.c_str();
  // A layout without a number field writes what the editor holds.
  m_Speed = m_Editor->m_Speed;
  m_Needed = m_Editor->m_KeptNeeded;
  m_Length = m_Editor->m_RecordedLength;
  m_CutFrom = -1;
  m_Typed = {};
  std::string problem = TakeNumber(*this, kDanceSpeed, m_Speed, &m_Typed.speed);
  if (problem.empty()) problem = TakeNumber(*this, kDanceNeeded, m_Needed, &m_Typed.needed);
  if (problem.empty()) problem = TakeNumber(*this, kDanceLength, m_Length, &m_Typed.length);
  // The loaded list's needed score past what fewer moves can reach is cut, asked first; one typed
  // so is refused.
  if (problem.empty() && m_Needed > m_Editor->BestScore() && m_Needed == m_Editor->m_KeptNeeded) {
    m_CutFrom = m_Needed;
    m_Needed = m_Editor->BestScore();
    m_Typed.needed.clear();
  }
  if (problem.empty())
    problem = m_Editor->ValueProblem(m_Speed, m_Needed, m_Length, m_Animation.c_str(), m_Variation.c_str());
  if (problem.empty()) return true;
  m_Editor->RefuseValue(path, problem);
  return false;
}

void cl_DanceMinigameEditor::cl_DanceMenu::Save(const st_TypedName& target) {
  if (m_Editor->SaveMoveList(target, m_Speed, m_Needed, m_Length, m_Animation.c_str(), m_Variation.c_str(), m_Typed))
    Close();
}

bool cl_DanceMinigameEditor::cl_DanceMenu::ProcessInput(base::ICMD& cmd) {
  base::cl_Panel::ProcessInput(cmd);
  return true;
}

bool cl_DanceMinigameEditor::cl_DanceMenu::ProcessEvent(const base::Variant& event) {
  const char* label = event.get_label();
  if (!m_Editor || !label) return true;
  base::String button;
  event.get_attribute_string("ctrl_label", button);
  if (std::strcmp(label, kOverwriteQuestion) == 0) {
    if (button == "button0") Save(m_Asked);
    return true;
  }
  if (std::strcmp(label, "ButtonPressed") != 0) return true;
  if (button == "ok") {
    if (m_Editor->RefuseEmptyRecording()) {
      ShowRefusal(*this, "Nothing to save: no moves");
      return true;
    }
    // Resolved once: the question, and the write its Yes makes, name the one file the name stood
    // for when "ok" was pressed. The file as it is on disk: "Demo" stands for demo.xml where the
    // lookup finds that one.
    // A name refused is said in the panel, which stays open for another.
    const std::string why = FileNameRefusal(kLevelFolder, FieldText(this, "dance_name"), ".xml");
    ShowRefusal(*this, why);
    if (!why.empty()) return true;
    m_Asked = ResolveName(FieldText(this, "dance_name"));
    // Every value the game could not play is refused before any question; once all are good, the
    // line that refused one is over.
    if (!TakeFields(m_Asked)) return true;
    m_Editor->ClearMessage();
    // Another list of that name, or the editor's own one changed by another program since, is
    // asked about first; the own one that no longer reads is not written over.
    std::string question;
    if (!m_Editor->QuestionBeforeSaving(m_Asked, question)) return true;
    if (m_CutFrom >= 0) {
      base::String cut;
      cut.print("Needed %d is above the best score of the recording's %d moves: it is saved as %d.", m_CutFrom,
                m_Editor->RecordedMoves(), m_Needed);
      question = question.empty() ? std::string(cut.c_str()) + " Save it so?" : std::string(cut.c_str()) + "\n" + question;
    }
    if (question.empty() || !OpenQuestion(this, kOverwriteQuestion, question.c_str())) Save(m_Asked);
  } else if (button == "cancel") {
    m_Editor->SetMenuOpen(false);
    Close();
  }
  return true;
}

}  // namespace quillane
