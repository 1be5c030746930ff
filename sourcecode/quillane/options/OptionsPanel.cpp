// The options panel: opening and closing, the rows and their input, the display-mode lists and
// turning option values into effects.
#include "quillane/options/OptionsPanel.h"

#include <cmath>
#include <new>

#include "base/String.h"
#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/app/SystemRoot.h"
#include "base/data/VariantTools.h"
#include "base/file/WriteResult.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "quillane/gui/MainMenuButton.h"
#include "quillane/gui/MenuSession.h"
#include "quillane/gui/Messagebox.h"
#include "quillane/options/OptionEffects.h"
#include "quillane/screen/InterfaceSounds.h"
#include "quillane/screen/ScreenDraw.h"

namespace {

// Runs the options panel from opening to closing. Init copies the live options and the system's
// Display element and loads the defaults; BuildRows then turns each option group into a tab and
// each typed option into a check box or slider row, recording in m_Snapshot the value each row
// started with. Input and drawing reach only the selected tab's shown rows, and ApplyImmediate
// runs whenever one of them handles input. Accept and Close apply the values, save the differences
// from m_Opened when asked, and end in FinishClose, which destroys the rows, so Init must run
// again before each showing.
constexpr float kRowX = 44, kRowY = 75, kRowStep = 80, kColumnStep = 450;
constexpr float kTabW = 200, kTabH = 64, kTabPitch = 210;
constexpr float kTabReach = 16;  // how far the tabs' pictures stand above the panel
constexpr float kButtonWidth = 154, kButtonY = 460;
constexpr const char* kAdvancedToggle = "Gfx/ToggleAdvancedGraphics";
constexpr const char* kQuality = "Gfx/GfxQuality";
constexpr const char* kResolution = "Gfx/ScreenResolution";
constexpr const char* kRefreshRate = "Gfx/RefreshRate";
// The settings could not be written: shown once the panel has closed, with the file and the cause.
constexpr const char* kSaveFailedKey = "#optio0_2400 Your settings could not be saved.";

// Rows are matched by this label, which CreateRow sets to the "group/option" key, such as
// "Gfx/GfxQuality".
std::string RowLabel(const base::cl_Window* row) { return row->m_Label.c_str(); }

// The rows of a tab that are shown: those after the advanced-graphics toggle only while it is on.
template <typename Fn>
void ForShownRows(const OptionsTab& tab, Fn&& fn) {
  for (base::cl_Window* row : tab.rows) {
    fn(row);
    // The toggle row itself is passed to fn before the break, so with the toggle below 1 only the
    // rows listed after it are skipped; a tab without the toggle visits every row.
    if (RowLabel(row) == kAdvancedToggle && row->m_Value.get_float() < 1) break;
  }
}

}  // namespace

// ---- construction

cl_OptionsPanel::cl_OptionsPanel(base::cl_GUI* gui, i_MenuSession* session) : m_pGUI(gui), m_pSession(session) {
  m_Label = "OptionsPanel";
  m_Flags = base::WF_DISABLED | base::WF_HIDDEN;
  // Centred and rounded down: in a 1280-wide window, x = floor((1280 - 937) * 0.5) = floor(171.5)
  // = 171.
  m_Rect = {std::floor((static_cast<float>(base::sys::GetWindowWidth()) - kWidth) * 0.5f),
            std::floor((static_cast<float>(base::sys::GetWindowHeight()) - kHeight) * 0.5f), kWidth, kHeight};
  // The fitted area includes the kTabReach strip above the panel, because the tabs sit at y = -4
  // and their pictures rise above the panel's top edge.
  m_View.Fit({0.0f, -kTabReach, kWidth, kHeight});
  // A scaled view moves the rect to the place it draws the panel, so the hit tests in
  // ProcessPanelInput use the drawn position.
  if (m_View.IsScaled()) m_Rect.x = m_View.GetPanelPlace().x, m_Rect.y = m_View.GetPanelPlace().y;
}

cl_OptionsPanel* cl_OptionsPanel::Create(base::cl_GUI* gui, i_MenuSession* session) {
  // Returns null instead of throwing when the allocation fails.
  return new (std::nothrow) cl_OptionsPanel(gui, session);
}

cl_OptionsPanel::~cl_OptionsPanel() { DestroyRows(); }

bool cl_OptionsPanel::Init(base::StaticVariantIterator desc) {
  // This returns false only when desc is an element and the base Init succeeds with it; a desc
  // that is not an element skips the base Init.
  if (desc.is_element() && base::cl_Panel::Init(desc)) return false;
  // m_OptionsCopy is what Close(false) puts back. With no live options it is nil, and BuildRows
  // then builds no tabs.
  if (base::Variant* options = base::sys::GetOptions()) m_OptionsCopy = *options;
  else m_OptionsCopy.set_nil();
  m_Defaults.set_nil();
  base::Variant defaults;
  // m_Defaults stays nil when default_config.xml cannot be loaded or has no Options element, and
  // then the Default button is not added.
  if (base::sys::LoadConfig(defaults, "default_config.xml")) {
    if (base::Variant* element = defaults.get_element("Options")) m_Defaults = *element;
  }
  m_Display = DisplayElement();
  // Rows from an earlier opening are destroyed before the new ones are built.
  DestroyRows();
  BuildRows();
  // After the rows, which put the running mode into the resolution's value: what Save writes is
  // what the player changed from here.
  m_Opened.set_element("Opened");
  // Without live options, m_Opened has no Options element, and SaveOptions compares the options
  // against an empty variant.
  if (const base::Variant* options = base::sys::GetOptions()) m_Opened.add_element("Options") = *options;
  m_Opened.add_element("Display") = DisplayElement();
  // Opened again and again: the buttons of the last opening go first.
  while (!m_Children.empty()) {
    // Only the buttons are children here. The rows are held in m_Tabs rather than added with
    // AddChild, so this loop leaves them alone.
    base::cl_Window* child = m_Children.back();
    RemoveChild(child);
    delete child;
  }
  auto addButton = [this](const char* label, const char* text, float x) {
    // A button that cannot be created is simply left out.
    if (cl_MainMenuButton* button = CreateMainMenuButton(label, text, x, kButtonY, true)) AddChild(button);
  };
  addButton("Cancel", "#loads0_832 Exit", 44);
  // Ok stands 44 from the right edge: floor(937 - 44 - 154) = 739.
  addButton("Ok", "#loads0_844 Save", std::floor(m_Rect.w - 44 - kButtonWidth));
  if (!m_Defaults.is_void())
    addButton("Default", "#optio0_1876 Default Settings", std::floor((m_Rect.w - kButtonWidth) * 0.5f));
  return true;
}

base::Variant& cl_OptionsPanel::DisplayElement() {
  static base::Variant s_scratch;  // without a system nothing is kept
  base::cl_System* system = base::cl_System::GetInstance();
  if (!system) {
    s_scratch.set_element("Display");
    return s_scratch;
  }
  // With a system, the config tree's Display element is returned, and added first if it is
  // missing. Writes made through the reference go into the configuration that SaveOptions
  // compares.
  return *base::variant_find_or_add_element(system->GetConfigTree(), "Display");
}

// ---- rows

void cl_OptionsPanel::BuildRows() {
  // Lists of an earlier opening would name modes the rows no longer offer.
  m_Resolutions.clear();
  m_RefreshRates.clear();
  // A nil or non-element options copy leaves m_Tabs empty, because the callers have already run
  // DestroyRows.
  if (!m_OptionsCopy.is_element()) return;
  const int groups = m_OptionsCopy.size();
  for (int i = 0; i < groups; ++i) {
    base::Variant& group = m_OptionsCopy[i];
    if (!group.is_element()) continue;
    const char* groupLabel = group.get_label() ? group.get_label() : "";
    OptionsTab tab;
    // A localized display_name names the tab; otherwise each byte of the group's label is widened
    // to one character.
    if (const char* key = base::get_string(group.get_attribute("display_name"))) {
      base::tString<base::BaseUnicodeString> name;
      base::sys::Localize(key, name);
      tab.name = name.c_str();
    } else {
      for (const char* c = groupLabel; *c; ++c) tab.name.push_back(static_cast<unsigned char>(*c));
    }
    tab.w = kTabW;
    tab.h = kTabH;
    // Only the first tab built starts selected.
    tab.selected = m_Tabs.empty();
    m_Tabs.push_back(tab);
    float x = kRowX, y = kRowY;
    for (int j = 0; j < group.size(); ++j) {
      base::Variant& option = group[j];
      // Options without a Type take no row position. Options with a Type still advance y even when
      // CreateRow returns null.
      if (!option.is_element() || !option.get_attribute("Type")) continue;
      const std::string key = std::string(groupLabel) + "/" + (option.get_label() ? option.get_label() : "");
      if (base::cl_Window* row = CreateRow(key, option, x, y)) m_Tabs.back().rows.push_back(row);
      y += kRowStep;
      // A new column starts when y passes the rect height minus 60, or right after the advanced
      // toggle. With a 509-high rect the rows sit at 75, 155, 235, 315 and 395; y then reaches
      // 475, which is past 449, so the sixth row goes to x = 494, y = 75.
      if (m_Rect.h - 60 < y || key == kAdvancedToggle) {
        x += kColumnStep;
        y = kRowY;
      }
    }
  }
  // The tabs are centred as one block: three tabs give floor((937 - 630) * 0.5) = 153, so they
  // stand at 153, 363 and 573.
  const float start = std::floor((m_Rect.w - static_cast<float>(m_Tabs.size()) * kTabPitch) * 0.5f);
  for (size_t k = 0; k < m_Tabs.size(); ++k) {
    m_Tabs[k].x = start + kTabPitch * static_cast<float>(k);
    m_Tabs[k].y = -4;
  }
}

// Returns null for an unknown Type, a missing check box image or a failed allocation; the caller
// then adds no row.
base::cl_Window* cl_OptionsPanel::CreateRow(const std::string& key, base::Variant& option, float x, float y) {
  base::tString<base::BaseString> type, text;
  option.get_attribute_string("Type", type);
  option.get_attribute_string("display_name", text);
  base::Variant* live = base::sys::GetOptions();
  // Writes a computed slider value into the live options under key + "/Value", and does nothing
  // when there are no live options.
  auto setLive = [live, &key](const std::string& value) {
    if (!live) return;
    if (base::Variant* v = base::variant_get_attribute_by_path(*live, (key + "/Value").c_str(), true))
      v->set_string(value.c_str());
  };
  base::cl_Window* row = nullptr;
  if (type == "CheckBox") {
    if (!gfx::ImageExists("options_checkbox")) return nullptr;
    cl_OptionsCheckBox* box = new (std::nothrow) cl_OptionsCheckBox();
    if (!box) return nullptr;
    box->m_Rect.x = x;
    box->m_Rect.y = y;
    box->m_Parent = this;
    row = box;
  } else if (type == "Slider") {
    cl_OptionsSlider* slider = new (std::nothrow) cl_OptionsSlider();
    if (!slider) return nullptr;
    slider->Setup(x, y, 400, 32, this);
    int steps = 0;
    option.get_attribute_int("Steps", steps);
    // Steps comes from the description and is 0 when the attribute is absent; the resolution row
    // overrides it below.
    slider->SetSteps(static_cast<float>(steps));
    if (key == kResolution) {
      BuildResolutionList();
      const int n = static_cast<int>(m_Resolutions.size());
      slider->SetSteps(static_cast<float>(n));
      // The fallbacks are 1024 x 768 when Display has no Width or Height.
      int w = 1024, h = 768;
      m_Display.get_attribute_int("Width", w);
      m_Display.get_attribute_int("Height", h);
      // One display mode or none has no second position to divide by.
      const float v = n > 1 ? static_cast<float>(FindResolution(w, h)) / static_cast<float>(n - 1) : 0.0f;
      m_ResolutionValueText = FormatOptionF(v);
      option.attribute("Value")->set_string(m_ResolutionValueText.c_str());
      setLive(m_ResolutionValueText);
    } else if (key == kRefreshRate) {
      int rate = 60;
      m_Display.get_attribute_int("RefreshRate", rate);
      // The slider is remembered so that BuildRefreshList can set its value. The list is built for
      // the resolution whose value the resolution row stored in m_ResolutionValueText.
      m_pRefreshSlider = slider;
      const float v = BuildRefreshList(ResolutionIndexFromValue(ParseOptionNumber(m_ResolutionValueText)), rate);
      m_RefreshValueText = FormatOptionF(v);
      option.attribute("Value")->set_string(m_RefreshValueText.c_str());
      setLive(m_RefreshValueText);
    }
    if (const base::Variant* format = option.get_element("OutputFormat")) slider->SetOutputFormat(*format);
    int immediate = 0;
    option.get_attribute_int("ImmediateUpdate", immediate);
    // Immediate updating is on only when the attribute is exactly 1.
    slider->SetImmediateUpdate(immediate == 1);
    row = slider;
  } else {
    return nullptr;
  }
  row->m_Label = key.c_str();
  row->m_Text = text;
  // An option without a Value gets no snapshot, so IsChanged always counts its row as changed and
  // NeedsRestart never fires for it.
  if (const base::Variant* value = option.get_attribute("Value")) {
    const bool refresh = key == kRefreshRate, resolution = key == kResolution;
    row->m_Value = *value;
    base::Variant snapshot = option;
    // For resolution and refresh, the row and the snapshot both take the computed number,
    // reformatted with FormatOptionG, so later text comparisons set like against like.
    if (refresh || resolution) {
      std::string& valueText = refresh ? m_RefreshValueText : m_ResolutionValueText;
      const float v = ParseOptionNumber(valueText);
      row->m_Value.set_float(v);
      valueText = FormatOptionG(v);
      snapshot.attribute("Value")->set_string(valueText.c_str());
    }
    m_Snapshot[key] = snapshot;
  }
  int noIngame = 0;
  option.get_attribute_int("No_Ingame", noIngame);
  // No_Ingame disables a row only inside a running game session; in the main menu the row stays
  // usable.
  if (noIngame == 1 && m_pSession) row->SetFlag(base::WF_DISABLED, true);
  return row;
}

void cl_OptionsPanel::DestroyRows() {
  for (OptionsTab& tab : m_Tabs) {
    // The tabs own their rows and delete them here. The refresh slider pointer is cleared because
    // it pointed at one of these rows.
    for (base::cl_Window* row : tab.rows) delete row;
  }
  m_Tabs.clear();
  m_pRefreshSlider = nullptr;
}

int cl_OptionsPanel::GetSelectedTab() const {
  for (size_t i = 0; i < m_Tabs.size(); ++i) {
    if (m_Tabs[i].selected) return static_cast<int>(i);
  }
  // Returns -1 when no tab is selected, for example when there are no tabs.
  return -1;
}

void cl_OptionsPanel::SelectTab(int index) {
  // An index out of range, such as -1, leaves the selection as it was.
  if (index < 0 || index >= static_cast<int>(m_Tabs.size())) return;
  for (size_t i = 0; i < m_Tabs.size(); ++i) m_Tabs[i].selected = static_cast<int>(i) == index;
}

base::cl_Window* cl_OptionsPanel::FindRow(const char* key) const {
  for (const OptionsTab& tab : m_Tabs) {
    for (base::cl_Window* row : tab.rows) {
      // A null key never matches any row.
      if (key && RowLabel(row) == key) return row;
    }
  }
  return nullptr;
}

// ---- change tests

bool cl_OptionsPanel::IsChanged(const char* key, const std::string& text) const {
  // A key without a snapshot counts as changed, and a snapshot without a Value compares as the
  // empty string.
  const auto it = m_Snapshot.find(key ? key : "");
  if (it == m_Snapshot.end()) return true;
  const base::Variant* value = it->second.get_attribute("Value");
  return (value ? OptionValueText(*value) : std::string()) != text;
}

bool cl_OptionsPanel::NeedsRestart(const char* key, const std::string& text) const {
  const auto it = m_Snapshot.find(key ? key : "");
  if (it == m_Snapshot.end()) return false;
  int restart = 0;
  it->second.get_attribute_int("Needs_Restart", restart);
  // A restart is needed only when Needs_Restart is exactly 1 and the text differs from the
  // snapshot.
  return restart == 1 && IsChanged(key, text);
}

// ---- input and events

bool cl_OptionsPanel::ProcessInput(base::ICMD& cmd) {
  if (HasFlag(base::WF_HIDDEN) || HasFlag(base::WF_DISABLED)) return false;
  // The view forwards the command to ProcessPanelInput, which handles it against the panel's own
  // rect.
  return m_View.Input(cmd, [this](base::ICMD& laidOut) { return ProcessPanelInput(laidOut); });
}

bool cl_OptionsPanel::ProcessPanelInput(base::ICMD& cmd) {
  if (cmd.type == base::ICMD::KEY_PRESSED) {
    if (cmd.key == base::key::Escape) {
      Close(false);
      return true;
    }
    if (cmd.key == base::key::Enter) {
      Accept(true);
      return true;
    }
    // Other key presses return false before they reach the rows or the buttons.
    return false;
  }
  // Rows are placed at render; input may come first.
  UpdateRect(m_Parent ? m_Parent->m_AbsRect.left : 0.0f, m_Parent ? m_Parent->m_AbsRect.top : 0.0f);
  if (cmd.type == base::ICMD::LEFT_UP) {
    for (size_t i = 0; i < m_Tabs.size(); ++i) {
      const OptionsTab& tab = m_Tabs[i];
      const float x = m_AbsRect.left + tab.x, y = m_AbsRect.top + tab.y;
      // Tab hit tests are half-open rectangles. A click that switches tabs is then also passed to
      // the new tab's rows, because the selection is read again after this loop.
      if (cmd.mouseX >= x && cmd.mouseX < x + tab.w && cmd.mouseY >= y && cmd.mouseY < y + tab.h) {
        SelectTab(static_cast<int>(i));
        break;
      }
    }
  }
  const int selected = GetSelectedTab();
  if (selected >= 0) {
    bool handled = false;
    // Rows that are not drawn take no input either.
    ForShownRows(m_Tabs[static_cast<size_t>(selected)], [&](base::cl_Window* row) {
      row->UpdateRect(m_AbsRect.left, m_AbsRect.top);
      if (row->ProcessInput(cmd)) handled = true;
    });
    // The live effects are refreshed only after a row has handled the command.
    if (handled) ApplyImmediate();
  }
  ProcessInputChildren(cmd);
  // Every command that is not a key press is reported as handled, so mouse input stops at the
  // panel.
  return true;
}

bool cl_OptionsPanel::ProcessEvent(const base::Variant& event) {
  // A string event only records the mode, and this happens even while the panel is hidden;
  // labelled events are ignored while it is hidden.
  if (event.is_string()) m_Mode = event.get_string() ? event.get_string() : "";
  if (HasFlag(base::WF_HIDDEN)) return false;
  const char* name = event.get_label();
  base::tString<base::BaseString> answer;
  event.get_attribute_string("ctrl_label", answer);
  if (base::str::equals(name, "ButtonPressed")) {
    PlayClickSound();
    if (answer == "Ok") {
      Accept(true);
    } else if (answer == "Cancel") {
      Close(false);
    } else if (answer == "Default") {
      // The reset is only asked for here. The answer comes back as an "MB_reset" event carrying
      // the pressed button in ctrl_label.
      cl_Messagebox::Show("MB_YESNO",
                          "#optio0_2300 All your changes will be overwritten by the default stettings. Continue?",
                          "MB_reset", nullptr, m_pGUI, this);
    }
    return true;
  }
  if (base::str::equals(name, "MB_reset")) {
    // Only an "Ok" answer resets the rows.
    if (answer == "Ok") ResetToDefaults();
    return false;
  }
  if (base::str::equals(name, "MB_restart")) {
    // Whatever the answer, the restart notice closes the panel keeping the changes, which applies
    // and saves them.
    Close(true);
    return true;
  }
  return false;
}

// ---- closing

void cl_OptionsPanel::Accept(bool apply) {
  if (!apply) {
    Close(false);
    return;
  }
  for (const OptionsTab& tab : m_Tabs) {
    for (base::cl_Window* row : tab.rows) {
      // The first row that needs a restart shows the notice and returns without applying anything;
      // closing then waits for the "MB_restart" event, which calls Close(true).
      if (NeedsRestart(RowLabel(row).c_str(), OptionValueText(row->m_Value))) {
        cl_Messagebox::Show("MB_OK",
                            "#optio0_1936 Some changes you have made requires a restart of Quillane to be effective",
                            "MB_restart", nullptr, m_pGUI, this);
        return;
      }
    }
  }
  ApplyOptions(false);
  SaveOptions();
  FinishClose();
}

void cl_OptionsPanel::Close(bool keep) {
  if (!keep) {
    // Cancel puts back the options copied at opening, but only when that copy is an element, and
    // applies them. This undoes the changes that immediate rows made live.
    if (base::Variant* options = base::sys::GetOptions(); options && m_OptionsCopy.is_element()) *options = m_OptionsCopy;
    ApplyOptions(false);
  } else {
    ApplyOptions(false);
    SaveOptions();
  }
  FinishClose();
}

// The values stay applied for this run even when they cannot be kept for the next.
void cl_OptionsPanel::SaveOptions() {
  std::vector<std::string> changed;
  static const base::Variant s_none;
  const base::Variant* openedOptions = m_Opened.get_element("Options");
  const base::Variant* openedDisplay = m_Opened.get_element("Display");
  if (const base::Variant* options = base::sys::GetOptions())
    base::sys::ChangedSettings(openedOptions ? *openedOptions : s_none, *options, "Options/", changed);
  base::sys::ChangedSettings(openedDisplay ? *openedDisplay : s_none, DisplayElement(), "Display/", changed);
  const base::st_WriteResult saved = base::sys::SaveConfig("config.xml", changed);
  if (saved) {
    // Written anew over a file another program deleted: the player hears it, as the log does.
    if (!saved.note.empty()) cl_Messagebox::Show("MB_OK", saved.note.c_str(), "MB_savenote", nullptr, m_pGUI, this);
    return;
  }
  base::sys::Output("ERROR: options: \"config.xml\" could not be saved; the settings hold until the program ends\n");
  // On failure the settings stay applied, and the box shows the reason that RefusalLine gives.
  cl_Messagebox::ShowFailure(kSaveFailedKey, base::RefusalLine(saved).c_str(), "MB_savefailed", m_pGUI, this);
}

void cl_OptionsPanel::FinishClose() {
  DestroyRows();
  Show(false);
  SetFlag(base::WF_DISABLED, true);
  // Inside a game the session is unpaused and the main menu is left alone.
  if (m_pSession) {
    m_pSession->SetPaused(false);
    return;
  }
  base::cl_Window* root = m_pGUI ? static_cast<base::cl_Window*>(m_pGUI) : m_Parent;
  // Outside a game, the main menu is looked up by its label under the GUI, or under the parent
  // when there is no GUI, and is then shown and enabled again.
  if (base::cl_Window* menu = root ? root->FindByLabel("MainMenuPanel") : nullptr) {
    menu->Show(true);
    menu->SetFlag(base::WF_DISABLED, false);
  }
}

void cl_OptionsPanel::ResetToDefaults() {
  // The selected tab is remembered before DestroyRows clears the tabs, so that it can be selected
  // again after the rebuild.
  const int selected = GetSelectedTab();
  m_OptionsCopy = m_Defaults;
  DestroyRows();
  std::map<std::string, base::Variant> kept;
  // The opening's resolution and refresh snapshots are kept, so the default display mode is
  // compared with the mode the panel opened with.
  for (const char* key : {kResolution, kRefreshRate}) {
    if (auto it = m_Snapshot.find(key); it != m_Snapshot.end()) kept[key] = it->second;
  }
  base::Variant file;
  if (base::sys::LoadConfig(file, "default_config.xml")) {
    int w = 0, h = 0, rate = 0;
    if (const base::Variant* display = file.get_element("Display")) {
      display->get_attribute_int("Width", w);
      display->get_attribute_int("Height", h);
      display->get_attribute_int("RefreshRate", rate);
    }
    // The default Display replaces the running values only when both Width and Height are nonzero;
    // RefreshRate is written even when it is 0 because it was absent.
    if (w != 0 && h != 0) {
      m_Display.attribute("Width")->set_int(w);
      m_Display.attribute("Height")->set_int(h);
      m_Display.attribute("RefreshRate")->set_int(rate);
    }
  }
  BuildRows();
  SelectTab(selected);
  // Every tab shows the defaults now, so every tab's values go live, not only the selected one's:
  // "Ok" saves what the rows show.
  const int shown = GetSelectedTab();
  // ApplyImmediate works only on the selected tab, so each tab is selected in turn before the
  // original selection is restored.
  for (size_t i = 0; i < m_Tabs.size(); ++i) {
    SelectTab(static_cast<int>(i));
    ApplyImmediate();
  }
  SelectTab(shown);
  // These overwrite the snapshots that BuildRows just made from the defaults.
  for (auto& [key, entry] : kept) m_Snapshot[key] = entry;
}

// ---- render

void cl_OptionsPanel::Render(float px, float py) {
  if (HasFlag(base::WF_HIDDEN)) return;
  m_View.Render(px, py, {0.0f, 0.0f, kWidth, kHeight}, kSkinCornerSize,
                [this](float x, float y) { RenderPanel(x, y); });
}

void cl_OptionsPanel::RenderPanel(float px, float py) {
  const int selected = GetSelectedTab();
  if (selected >= 0) {
    const OptionsTab& tab = m_Tabs[static_cast<size_t>(selected)];
    base::cl_Window* quality = nullptr;
    base::cl_Window* toggle = nullptr;
    for (base::cl_Window* row : tab.rows) {
      if (RowLabel(row) == kQuality) quality = row;
      if (RowLabel(row) == kAdvancedToggle) toggle = row;
    }
    // The quality row is shown only while the advanced toggle's value is 0.
    if (quality && toggle) quality->Show(toggle->m_Value.get_int() == 0);
  }
  if (gfx::cl_Font* font = gfx::FontExists("game")) gfx::SetFont(font);
  UpdateRect(px, py);
  DrawRoundFrame(m_AbsRect.left, m_AbsRect.top, m_AbsRect.right, m_AbsRect.bottom, 255);
  for (const OptionsTab& tab : m_Tabs) {
    const float x = m_AbsRect.left + tab.x, y = m_AbsRect.top + tab.y;
    DrawOptionsTab(x, y, x + tab.w, y + tab.h, tab.name, tab.selected);
  }
  // Only the shown rows of the selected tab are drawn; the buttons are drawn by RenderChildren.
  if (selected >= 0)
    ForShownRows(m_Tabs[static_cast<size_t>(selected)],
                 [this](base::cl_Window* row) { row->Render(m_AbsRect.left, m_AbsRect.top); });
  RenderChildren(px, py);
}
