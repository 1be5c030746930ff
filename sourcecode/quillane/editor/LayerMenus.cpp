// The three layer property menus.
#include "quillane/editor/LayerMenus.h"

#include <cstdlib>
#include <string>

#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "graphics/image/TextureStrip.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorNumberFields.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/FieldNumbers.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneRecord.h"

namespace quillane {

namespace {

bool IsOk(const base::Variant& event) {
  base::tString<base::BaseString> button;
  const char* name = event.get_label();
  return name && base::str::compare(name, "ButtonPressed") == 0 && event.get_attribute_string("ctrl_label", button) &&
         button == "Ok";
}

// The control's value as text (numbers printed); empty without the control or a value.
base::tString<base::BaseString> Text(base::cl_Window& menu, const char* control) {
  base::tString<base::BaseString> text;
  const base::cl_Window* w = menu.FindByLabel(control);
  if (w && !w->m_Value.is_void()) w->m_Value.print_to(text);
  if (text == "void") text.clear();
  return text;
}

// A check box's or radio button's value.
int Integer(base::cl_Window& menu, const char* control) {
  return static_cast<int>(std::strtol(Text(menu, control).c_str(), nullptr, 10));
}

// A value typed that the project file cannot hold: said in red on the status line, naming the
// field and the file, and logged; the scene and the file stay as they are, the menu keeps the value.
void RefuseValue(const std::string& problem) {
  cl_Scene* scene = cl_Editor::GetEditedScene();
  const std::string project = std::string(scene ? scene->GetScenePath().c_str() : "") + "ProjectFile.xml";
  base::sys::Output("ERROR: %s: %s; nothing written\n", project.c_str(), problem.c_str());
  ShowWriteRefusal(base::st_WriteResult::Refused(project, problem), "the change could not be saved");
}

void SetValue(base::cl_Window& menu, const char* control, int value) {
  if (base::cl_Window* w = menu.FindByLabel(control)) w->m_Value.set_int(value);
}
// A number field shows the number as the project file holds it: an "Ok" on a field left alone
// writes it back unchanged.
void ShowNumber(base::cl_Window& menu, const st_NumberField& field, const base::Variant* element, const char* attribute,
                float value) {
  const std::string text = FieldNumberText(element ? element->get_attribute(attribute) : nullptr, value);
  if (base::cl_Window* w = menu.FindByLabel(field.control)) w->m_Value.set_string(text.c_str());
}

base::Variant* FindElement(const char* group, const base::tString<base::BaseString>& label, int ordinal) {
  cl_Scene* scene = cl_Editor::GetEditedScene();
  return scene ? scene->FindElementDescription(group, label.c_str(), ordinal) : nullptr;
}

// The ordinal-th layer of that label: the live lists keep the description's order.
template <class T, class List>
T* FindIn(List& list, const base::tString<base::BaseString>& label, int ordinal) {
  for (auto* layer : list)
    if (layer->GetLabel() == label && ordinal-- == 0) return layer;
  return nullptr;
}

cl_HeavenLayer* FindHeavenLayer(const base::tString<base::BaseString>& label, int ordinal) {
  cl_Scene* scene = cl_Editor::GetEditedScene();
  return scene ? FindIn<cl_HeavenLayer>(scene->HeavenElements, label, ordinal) : nullptr;
}

cl_Layer* FindStripLayer(const base::tString<base::BaseString>& label, int ordinal) {
  cl_Scene* scene = cl_Editor::GetEditedScene();
  cl_Layer* layer = scene ? FindIn<cl_Layer>(scene->StageElements, label, ordinal) : nullptr;
  return layer && layer->GetStrip() ? layer : nullptr;
}

void Gone(base::cl_Window& menu, const char* what, const base::tString<base::BaseString>& label) {
  base::sys::Output("Warning: Editor: the %s '%s' is no longer in the scene; the menu closes\n", what, label.c_str());
  menu.Close();
}

void SaveProject() {
  if (cl_Scene* scene = cl_Editor::GetEditedScene()) StoreProjectFile(*scene);
}

}  // namespace

// ---- what the menus share

void cl_SceneElementMenu::Update(float dt) {
  cl_Panel::Update(dt);
  // Its label and ordinal name an element of that scene, not of the one edited now.
  if (m_watch.IsGone()) {
    Close();
    return;
  }
  // What the menu showed may be no longer what the file holds: the next "Ok" writes what it shows.
  if (m_watch.TakeReread()) ShowElement();
}

bool cl_SceneElementMenu::ProcessInput(base::ICMD& cmd) {
  if (cmd.type == base::ICMD::KEY_PRESSED && cmd.key == base::key::Escape) {
    Close();
    return true;
  }
  return cl_Window::ProcessInput(cmd);
}

bool cl_SceneElementMenu::ProcessEvent(const base::Variant& event) {
  Answer(event);
  // The reading that put the scene back after the refused write is this menu's own: the values
  // refused stay shown with the line that says why, and a second "Ok" is refused as the first.
  if (IsOk(event) && IsStoreRefusalShown()) m_watch.TakeReread();
  return false;
}

// ---- the sky layer

cl_HeavenMenu::cl_HeavenMenu(base::cl_Window* listener) : cl_SceneElementMenu(listener) {
  m_Label = kLabel;
  LoadFromFile(base::OwnName("GUI.xml"), kLabel);
}

bool cl_HeavenMenu::Setup(const char* label, int ordinal) {
  m_label = label;
  m_ordinal = ordinal;
  return ShowElement();
}

bool cl_HeavenMenu::ShowElement() {
  const cl_HeavenLayer* layer = FindHeavenLayer(m_label, m_ordinal);
  if (!layer) return false;
  SetValue(*this, "Scroll", layer->IsScrolling() ? 1 : 0);
  ShowNumber(*this, numberfields::kSkySpeed, FindElement("HeavenElements", m_label, m_ordinal), "scroll_step",
             layer->GetScrollStep());
  return true;
}

void cl_HeavenMenu::Answer(const base::Variant& event) {
  if (!IsOk(event)) return;
  cl_HeavenLayer* layer = FindHeavenLayer(m_label, m_ordinal);
  base::Variant* element = FindElement("HeavenElements", m_label, m_ordinal);
  if (!layer || !element) {
    Gone(*this, "sky layer", m_label);
    return;
  }
  const bool scroll = Integer(*this, "Scroll") > 0;
  float speed = layer->GetScrollStep();
  std::string typed;
  if (const std::string why = TakeNumber(*this, numberfields::kSkySpeed, speed, &typed); !why.empty()) {
    RefuseValue(why);
    return;
  }
  layer->SetScroll(scroll, speed);
  element->attribute("scroll")->set_int(scroll ? 1 : 0);
  SetFieldNumber(*element->attribute("scroll_step"), speed, typed);
  SaveProject();
}

// ---- any image layer

cl_LayerMenu::cl_LayerMenu(base::cl_Window* listener) : cl_SceneElementMenu(listener) {
  m_Label = kLabel;
  LoadFromFile(base::OwnName("GUI.xml"), kLabel);
}

bool cl_LayerMenu::Setup(const base::Variant& element, const char* group, int ordinal) {
  m_group = group;
  element.get_attribute_string("label", m_label);
  m_ordinal = ordinal;
  return ShowElement();
}

bool cl_LayerMenu::ShowElement() {
  const base::Variant* element = FindElement(m_group.c_str(), m_label, m_ordinal);
  if (!element) return false;
  int use = 0;
  element->get_attribute_int("use_background_pixels", use);
  SetValue(*this, "UseBackgroundPixel", use);
  return true;
}

void cl_LayerMenu::Answer(const base::Variant& event) {
  if (!IsOk(event) || !GetListener()) return;
  const base::Variant* element = FindElement(m_group.c_str(), m_label, m_ordinal);
  if (!element) {
    Gone(*this, "layer", m_label);
    return;
  }
  // A copy: the event takes it over, and the menu stays for the next "Ok".
  base::Variant changed(*element);
  changed.attribute("use_background_pixels")->set_int(Integer(*this, "UseBackgroundPixel"));
  base::Variant update;
  update.set_element("UpdateElement");
  update.attribute("category")->set_string(m_group.c_str());
  update.attribute("ordinal")->set_int(m_ordinal);
  update.push_back(changed);
  GetListener()->ProcessEvent(update);
}

// ---- a texture strip

cl_TextureStripMenu::cl_TextureStripMenu(base::cl_Window* listener) : cl_SceneElementMenu(listener) {
  m_Label = kLabel;
  LoadFromFile(base::OwnName("GUI.xml"), kLabel);
}

bool cl_TextureStripMenu::Setup(const char* label, int ordinal) {
  m_label = label;
  m_ordinal = ordinal;
  return ShowElement();
}

bool cl_TextureStripMenu::ShowElement() {
  const cl_Layer* layer = FindStripLayer(m_label, m_ordinal);
  if (!layer) return false;
  const gfx::cl_TextureStrip* strip = layer->GetStrip();
  const int mode = strip->GetPlayMode();
  SetValue(*this, "singleshot", mode == 0 ? 1 : 0);
  SetValue(*this, "loop", mode == 1 ? 1 : 0);
  SetValue(*this, "random", mode == 2 ? 1 : 0);
  SetValue(*this, "use_blur", strip->GetUseBlur() ? 1 : 0);
  SetValue(*this, "LOD_show_first_frame", layer->GetLodShowFirstFrame() ? 1 : 0);
  const base::Variant* element = FindElement("StageElements", m_label, m_ordinal);
  ShowNumber(*this, numberfields::kFrameStep, element, "frame_step", strip->GetFrameStep());
  ShowNumber(*this, numberfields::kPauseMin, element, "min_time", strip->GetPauseMin());
  ShowNumber(*this, numberfields::kPauseMax, element, "max_time", strip->GetPauseMax());
  const base::Variant* lod = element ? element->get_attribute("LOD_level") : nullptr;
  const std::string shown = lod && lod->is_number() ? FieldNumberText(lod, 0.0f) : std::to_string(layer->GetLodLevel());
  if (base::cl_Window* w = FindByLabel(numberfields::kDetailLevel.control)) w->m_Value.set_string(shown.c_str());
  return true;
}

void cl_TextureStripMenu::Answer(const base::Variant& event) {
  if (!IsOk(event)) return;
  cl_Layer* layer = FindStripLayer(m_label, m_ordinal);
  base::Variant* element = FindElement("StageElements", m_label, m_ordinal);
  if (!layer || !element) {
    Gone(*this, "texture strip", m_label);
    return;
  }
  gfx::cl_TextureStrip* strip = layer->GetStrip();
  // Every number is taken before anything changes: one refused changes nothing.
  float step = strip->GetFrameStep(), low = strip->GetPauseMin(), high = strip->GetPauseMax();
  int lod = layer->GetLodLevel();
  std::string stepText, lowText, highText, lodText;
  std::string why = TakeNumber(*this, numberfields::kFrameStep, step, &stepText);
  if (why.empty()) why = TakeNumber(*this, numberfields::kPauseMin, low, &lowText);
  if (why.empty()) why = TakeNumber(*this, numberfields::kPauseMax, high, &highText);
  if (why.empty()) why = TakeNumber(*this, numberfields::kDetailLevel, lod, &lodText);
  // The strip waits a time between the two: a least above the most is no range to draw from.
  if (why.empty() && low > high)
    why = std::string(numberfields::kPauseMin.name) + " " + QuotedField(lowText.c_str()) + " is above " +
          numberfields::kPauseMax.name + " " + QuotedField(highText.c_str()) +
          ": the least pause cannot be longer than the most";
  if (!why.empty()) {
    RefuseValue(why);
    return;
  }
  const base::tString<base::BaseString> mode = Text(*this, "playmode");
  // The strip's own mode setter also decides the running flag: it is set back afterwards.
  bool playing = strip->IsPlaying();
  int playMode = strip->GetPlayMode();
  if (mode == "loop" || mode == "singleshot") {
    playMode = mode == "loop" ? 1 : 0;
    playing = true;
    strip->SetPosition(0.0f);
  } else if (mode == "random") {
    playMode = 2;
  } else if (mode == "stop") {
    playMode = 3;
    playing = false;
    strip->SetPosition(0.0f);
  }
  strip->SetPlayMode(playMode, step);
  strip->SetPlaying(playing);
  if (mode == "loop" || mode == "singleshot" || mode == "random" || mode == "stop")
    element->attribute("playmode")->set_int(playMode);
  SetFieldNumber(*element->attribute("frame_step"), step, stepText);
  const int blur = Integer(*this, "use_blur");
  strip->SetUseBlur(blur == 1);
  element->attribute("use_blur")->set_int(blur);
  strip->SetPauseRange(low, high);
  SetFieldNumber(*element->attribute("min_time"), low, lowText);
  SetFieldNumber(*element->attribute("max_time"), high, highText);
  const int firstFrame = Integer(*this, "LOD_show_first_frame");
  SetFieldNumber(*element->attribute("LOD_level"), lod, lodText);
  element->attribute("LOD_show_first_frame")->set_int(firstFrame);
  layer->SetLod(lod, firstFrame == 1);
  SaveProject();
}

}  // namespace quillane
