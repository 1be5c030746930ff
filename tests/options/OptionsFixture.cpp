#include "OptionsFixture.h"

#include <cstdio>
#include <fstream>

#include "base/data/VariantTools.h"
#include "base/system.h"
#include "win32dx9/SysInfo.h"

namespace optionstest {

namespace {

// "%g" drops trailing zeros, so 0.5f prints as "0.5" and 1.0f as "1". That is the form the tests
// expect, as in "FadeChannelVolume MUSIC 1 0.5".
std::string Number(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
  return buffer;
}

}  // namespace

void cl_RecordingEffects::FadeMasterVolume(float level, float seconds) {
  // Fields are joined with single spaces and appended in call order, so LastFor and Count can
  // match whole lines.
  m_calls.push_back("FadeMasterVolume " + Number(level) + " " + Number(seconds));
}

void cl_RecordingEffects::FadeChannelVolume(const char* channel, float level, float seconds) {
  m_calls.push_back("FadeChannelVolume " + std::string(channel) + " " + Number(level) + " " + Number(seconds));
}

void cl_RecordingEffects::SetGamma(float gamma) { m_calls.push_back("SetGamma " + Number(gamma)); }

// Counts exact whole-line matches only, so "ReleaseAll" never matches a longer line that merely
// starts with it. Returns 0 when the call never happened.
int cl_RecordingEffects::Count(const std::string& call) const {
  int n = 0;
  for (const std::string& c : m_calls) n += c == call ? 1 : 0;
  return n;
}

// Walks from the newest call back to the oldest. rfind(prefix, 0) can match only at position 0, so
// this is a prefix test. Returns an empty string when no call matches.
std::string cl_RecordingEffects::LastFor(const std::string& prefix) const {
  for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
    if (it->rfind(prefix, 0) == 0) return *it;
  }
  return "";
}

// The fader is a member, so the reference is valid only as long as this session object lives.
cl_Fader& cl_StandInSession::GetFader() { return m_fader; }

// Three groups: Sfx with five sliders, Gfx with ten rows, and Game with seven options plus a
// Comment element. Comment has no Type, and the panel test expects it to make no row. Values that
// tests check later are set here, such as music 0.5, ambient 0.6, master 0.8, GfxQuality 1 and
// TextSpeed 0.5.
std::string OptionsTest::StandardOptions() {
  return R"(<Options>
  <Sfx display_name="#optio0_100 Sound">
    <MasterVolume Type="Slider" Value="0.8" ImmediateUpdate="1"><OutputFormat type="Percent"/></MasterVolume>
    <MusicVolume Type="Slider" Value="0.5" ImmediateUpdate="1"><OutputFormat type="Percent"/></MusicVolume>
    <SpeechVolume Type="Slider" Value="1" ImmediateUpdate="1"/>
    <SfxVolume Type="Slider" Value="1" ImmediateUpdate="1"/>
    <AmbientVolume Type="Slider" Value="0.6" ImmediateUpdate="1"/>
  </Sfx>
  <Gfx display_name="#optio0_200 Graphics">
    <ScreenResolution Type="Slider" Value="0"><OutputFormat type="Resolution"/></ScreenResolution>
    <RefreshRate Type="Slider" Value="0"><OutputFormat type="RefreshRate"/></RefreshRate>
    <Gamma Type="Slider" Value="0.5" ImmediateUpdate="1"/>
    <GfxQuality Type="Slider" Steps="3" Value="1"><OutputFormat type="Text"><S value="#optio0_300 Low"/><S value="#optio0_301 Medium"/><S value="#optio0_302 High"/></OutputFormat></GfxQuality>
    <ToggleAdvancedGraphics Type="CheckBox" Value="0"/>
    <SceneLOD Type="Slider" Steps="3" Value="1"/>
    <CharacterLOD Type="Slider" Steps="3" Value="1"/>
    <NPCLOD Type="CheckBox" Value="1"/>
    <Antialiasing Type="CheckBox" Value="1"/>
    <Reflections Type="CheckBox" Value="1"/>
  </Gfx>
  <Game>
    <AutoFadeInterface Type="CheckBox" Value="1"/>
    <Subtitles Type="CheckBox" Value="1"/>
    <TextSpeed Type="Slider" Steps="5" Value="0.5"/>
    <ShowHotspots Type="CheckBox" Value="0"/>
    <Windowed Type="CheckBox" Value="0" Needs_Restart="1"/>
    <Difficulty Type="Slider" Steps="3" Value="0.5" No_Ingame="1"/>
    <MouseSpeed Type="Slider" Value="0.5"/>
    <Comment>not an option</Comment>
  </Game>
</Options>)";
}

// The same tree with MusicVolume at 1 instead of 0.5, so accepting "Default" visibly moves the
// music from 0.5 to 1. If the searched text ever stops matching StandardOptions, find returns npos
// and replace throws std::out_of_range.
std::string OptionsTest::DefaultOptions() {
  std::string options = StandardOptions();
  const std::string music = "<MusicVolume Type=\"Slider\" Value=\"0.5\"";
  options.replace(options.find(music), music.size(), "<MusicVolume Type=\"Slider\" Value=\"1\"");
  return options;
}

void OptionsTest::SetUp() {
  menutest::MenuTest::SetUp();
  // Stops when the menu fixture skipped the test or failed fatally, so nothing below runs on a
  // half-built fixture.
  if (IsSkipped() || HasFatalFailure()) return;
  SetOptionEffects(&m_effects);
  sysinfo::cl_SysInfo& info = base::sys::GetSystemInfo();
  // Five modes with three distinct sizes, 1024 x 768 appearing three times. The tests expect the
  // resolution slider at 0 to pick 800 x 600 and at 1 to pick 1280 x 720.
  info.m_AllowedModes = {{800, 600, 22, 60}, {1024, 768, 22, 60}, {1024, 768, 22, 75}, {1024, 768, 22, 85},
                         {1280, 720, 22, 60}};
  // All three row pictures are greys, so none of them adds to the red-pixel count taken in the
  // refused-save test.
  AddPicture("options_checkbox", 40, 40, 0x808080);
  AddPicture("options_checkbox_check", 40, 40, 0xFFFFFF);
  AddPicture("options_slider_handle", 20, 20, 0xC0C0C0);
  // Loads the pictures only after all three are added, so the panel's rows can use them.
  LoadPictures();
  WriteConfig(StandardOptions(), DefaultOptions());
  // The label "MainMenuPanel" is the panel OpenPanel hides and that Cancel is expected to show
  // again.
  m_mainMenu = new base::cl_Panel;
  m_mainMenu->m_Label = "MainMenuPanel";
  m_gui->AddChild(m_mainMenu);
}

void OptionsTest::TearDown() {
  SetOptionEffects(nullptr);
  menutest::MenuTest::TearDown();
}

// The display defaults to 1024 x 768 at 60 Hz, windowed. The defaults file always carries an 800 x
// 600 at 60 Hz display. A failed ASSERT returns only from this helper, so the calling test carries
// on with the failure recorded.
void OptionsTest::WriteConfig(const std::string& options, const std::string& defaults, int width, int height,
                              int refresh) {
  const std::string display = "<Display Fullscreen=\"0\" Width=\"" + std::to_string(width) + "\" Height=\"" +
                              std::to_string(height) + "\" RefreshRate=\"" + std::to_string(refresh) + "\"/>";
  // A temporary stream is closed at the end of the statement, so the file is complete before
  // LoadConfig reads it.
  std::ofstream(m_dir / "config.xml") << "<Config>" << display << "<Localization Language=\"English\"/>" << options
                                      << "</Config>";
  // Removing first means an empty defaults argument leaves no defaults file from an earlier call,
  // even inside a test loop. Removing a missing file is not an error.
  std::filesystem::remove(m_dir / "default_config.xml");
  if (!defaults.empty())
    std::ofstream(m_dir / "default_config.xml") << "<Config><Display Width=\"800\" Height=\"600\" RefreshRate=\"60\"/>"
                                                << defaults << "</Config>";
  ASSERT_TRUE(m_system->LoadConfig("config.xml"));
}

// The panel is created only on the first call. The root-mode test depends on this when it expects
// one set of buttons after a second open.
void OptionsTest::OpenPanel(i_MenuSession* session) {
  if (!m_panel) {
    m_panel = cl_OptionsPanel::Create(m_gui, session);
    ASSERT_NE(m_panel, nullptr);
    m_gui->AddChild(m_panel);
  }
  m_mainMenu->Show(false);
  ASSERT_TRUE(m_panel->Init(base::StaticVariantIterator()));
  base::Variant mode;
  // A bare string variant carries the mode: "game" when a session is given, "root" otherwise. The
  // panel gets it as an event right after Init.
  mode.set_string(session ? "game" : "root");
  m_panel->ProcessEvent(mode);
  m_panel->SetFlag(base::WF_DISABLED, false);
  m_panel->Show(true);
  // Tests click at rows' m_AbsRect only after a frame like this one has been rendered and ended.
  RenderFrame();
  EndFrame();
}

std::string OptionsTest::Live(const char* path) {
  base::Variant* options = base::sys::GetOptions();
  const base::Variant* v = options ? base::variant_get_attribute_by_path(*options, path, false) : nullptr;
  return v ? OptionValueText(*v) : "<none>";
}

// Reads an attribute of the current config's Display element, the one that saving after a
// resolution change is expected to update.
std::string OptionsTest::Display(const char* name) {
  const base::Variant* display = base::sys::GetConfig().get_element("Display");
  const base::Variant* v = display ? display->get_attribute(name) : nullptr;
  return v ? OptionValueText(*v) : "<none>";
}

// Null before the first OpenPanel, or when no row has that key.
base::cl_Window* OptionsTest::Row(const char* key) { return m_panel ? m_panel->FindRow(key) : nullptr; }

void OptionsTest::Answer(int key) {
  Send(menutest::Cmd(base::ICMD::KEY_PRESSED, 0, 0, key));
  // Twenty updates of 0.1 s give two seconds of GUI time, enough for the box to fade out and
  // deliver its answer.
  for (int i = 0; i < 20; ++i) m_gui->Update(0.1f);
}

// Sends the same ButtonPressed event a button sends, so no layout or click position is involved.
void OptionsTest::PressButton(const char* label) {
  base::Variant event;
  event.set_element("ButtonPressed");
  event.attribute("ctrl_label")->set_string(label);
  m_panel->ProcessEvent(event);
}

// Precondition: the panel is open and has a music row, because Row is dereferenced without a
// check.
std::string OptionsTest::SaveWithMusicMoved() {
  base::cl_Window* music = Row("Sfx/MusicVolume");
  Click(music->m_AbsRect.left + 30, music->m_AbsRect.top + 10);
  // The live value is read before "Ok", so the caller can compare it with what ends up in the
  // saved file.
  const std::string chosen = Live("Sfx/MusicVolume/Value");
  EXPECT_NE(chosen, "0.5") << "the slider did not move";
  PressButton("Ok");
  EXPECT_TRUE(m_panel->HasFlag(base::WF_HIDDEN));
  return chosen;
}

}  // namespace optionstest
