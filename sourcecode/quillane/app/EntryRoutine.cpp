// The entry routine, step by step.
#include "quillane/app/EntryRoutine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "KRX/ScriptSystem.h"
#include "base/FileTools.h"
#include "base/app/Clock.h"
#include "base/app/SystemRoot.h"
#include "base/data/VariantTools.h"
#include "base/file/DataPath.h"
#include "base/file/SafeFile.h"
#include "base/system.h"
#include "base/text/Textsystem.h"
#include "graphics/Graphics.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/video/VideoPlayer.h"
#include "libkrx/AID/AIDNetwork.h"
#include "platform/os/Path.h"
#include "platform/os/StopSignals.h"
#include "platform/os/UserFolders.h"
#include "quillane/app/DataFolder.h"
#include "quillane/app/MemoryFigures.h"
#include "quillane/app/PlayDriver.h"
#include "quillane/app/SplashScreen.h"
#include "quillane/app/StepClock.h"
#include "quillane/editor/Editor.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/frame/GameSysInfoProvider.h"
#include "quillane/hud/Subtitles.h"
#include "quillane/settings/OptionValues.h"
#include "quillane/settings/TweakSettings.h"
#include "sound/FModSoundSystem.h"
#include "sound/Sfx.h"
#include "win32dx9/Platform.h"
#include "win32dx9/SysInfoProvider.h"

namespace {

bool g_stopTold = false;

// Whether a signal asked the game to end; the first time it is seen, the log says which. Asked
// at every frame and between the long steps of start-up, which then ends at once.
bool StopAsked() {
  const int signal = platform::os::StopRequested();
  if (signal == 0) return false;
  if (!g_stopTold) base::sys::Output("Quillane ends on %s\n", platform::os::StopSignalName(signal));
  g_stopTold = true;
  return true;
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::string UserFolderOf(const st_StartOptions& options) {
  if (!options.userDir.empty()) return options.userDir;
  const std::string documents = platform::os::DocumentsFolder();
  return documents.empty() ? std::string() : documents + "/Quillane";
}

// The user folder with "Savegames" and "Screenshots"; false when there is none or it cannot be
// made, with problem saying why. A sub-folder that cannot be made leaves the folder the user's
// all the same (its config.xml is still read, and a save says why it fails): problem then names
// it and the cause.
bool MakeUserFolders(const std::string& folder, std::string* problem) {
  if (folder.empty()) {
    // Only a missing home leaves no folder to name.
    *problem = "neither QUILLANE_USER_DIR, XDG_DOCUMENTS_DIR nor HOME is set";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!base::IsFolder(base::UserPath(folder))) {
    *problem = folder + ": " + (ec ? ec.message() : "not a folder");
    return false;
  }
  for (const char* sub : {"/Savegames", "/Screenshots"}) {
    std::filesystem::create_directories(folder + sub, ec);
    if (!base::IsFolder(base::UserPath(folder + sub)) && problem->empty())
      *problem = folder + sub + ": " + (ec ? ec.message() : "not a folder");
  }
  return true;
}

// The mix of a fixed-step run, appended frame by frame to the file of QUILLANE_MIX_FILE, written
// as pictures are: a file is replaced only by the whole recording of a run that passed, and a pipe
// or a device is written through, a reader that stalls let go of at a signal that ends the game or
// after 30 s.
struct st_MixRecord {
  std::string path;
  base::cl_SafeFile out;
  uint64_t frames = 0;
  bool failed = false;  // a write failed: the run ends with exit code 1
};

// Ends the record unwritten, with the writer's line and one naming the mix file and the cause.
void MixRecordFailed(st_MixRecord& record) {
  if (record.out.is_open()) record.out.commit();  // fails: its line says why, a temporary file goes
  if (record.out.error_number())
    base::sys::Output("ERROR: mix file '%s' not written: %s\n", record.path.c_str(), record.out.write_error());
  else
    base::sys::Output("ERROR: mix file '%s' not written\n", record.path.c_str());
  record.failed = true;
}

// One fixed-step frame of the mix (its mixMs, which a play's pace may make more or less than the
// frame's 0.1 s): mixed, and written to the record when the run keeps one. False when the write
// failed (a full disk, a pipe whose reader went away): the recording is cut.
bool PullFrameOfSound(sfx::cl_FModSoundSystem& sound, uint32_t mixMs, st_MixRecord& record) {
  if (!sound.IsInitialised()) return true;
  const uint32_t frames = static_cast<uint32_t>(uint64_t{sound.GetMixRate()} * mixMs / 1000);
  if (frames == 0) return true;
  static std::vector<int16_t> block;
  block.resize(static_cast<size_t>(frames) * 2);  // stereo
  sound.GetLibrary().Mix(block.data(), frames);
  if (!record.out.is_open()) return true;
  // Flushed every frame, so a failure is seen at the frame it cuts, not only at the close.
  if (!record.out.write(block.data(), block.size() * sizeof block[0]) || !record.out.flush()) {
    MixRecordFailed(record);
    return false;
  }
  record.frames += frames;
  return true;
}

// options with the files it names (the user folder, the play, screenshot and mix files) taken
// from the working folder when relative.
st_StartOptions WithAbsolutePaths(const st_StartOptions& options) {
  st_StartOptions absolute = options;
  for (std::string* path : {&absolute.userDir, &absolute.playFile, &absolute.screenshot, &absolute.mixFile}) {
    std::error_code ec;
    if (!path->empty()) {
      const std::filesystem::path full = std::filesystem::absolute(*path, ec);
      if (!ec) *path = full.string();
    }
  }
  return absolute;
}

// Files the environment names for the crash handler and the sound library, which read them after
// the program has entered its data folder: a relative name is meant from the folder the program
// was started in, as the caller's own files are.
void EnvironmentFilesFromStartFolder() {
  for (const char* name : {"QUILLANE_SYMBOLIZER", "SDL_DISKAUDIOFILE"}) {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] == '/') continue;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(value, ec);
    if (!ec) setenv(name, full.c_str(), 1);
  }
}

bool UseHeadless(const st_StartOptions& options) {
  if (options.display != st_StartOptions::en_Display::Auto)
    return options.display == st_StartOptions::en_Display::Headless;
  return !Env("DISPLAY") && !Env("WAYLAND_DISPLAY");
}

// Connects the script debugger and sends it every log line.
void ConnectDebugger(const st_StartOptions& options) {
  AID::AIDNetwork* link = AID::CreateNetwork();
  if (options.debuggerPort != 0) {
    AID::LinkOptions linkOptions;
    linkOptions.port = options.debuggerPort;
    link->SetOptions(linkOptions);
  }
  const std::string cwd = base::sys::GetApplicationPath().c_str();
  if (AID::ConnectDebugger("Quillane", 42.0f, cwd.c_str(), 0)) base::sys::AddOutputCallback(AID::SendLog);
}

}  // namespace

st_StartOptions StartOptionsFromEnvironment() {
  st_StartOptions options;
  if (const char* dir = Env("QUILLANE_USER_DIR")) options.userDir = dir;
  if (const char* headless = Env("QUILLANE_HEADLESS")) {
    if (std::strcmp(headless, "1") == 0) options.display = st_StartOptions::en_Display::Headless;
    else std::fprintf(stderr, "Warning: QUILLANE_HEADLESS='%s' is not 1; ignored\n", headless);
  }
  if (const char* frames = Env("QUILLANE_FRAMES")) {
    char* end = nullptr;
    const long n = std::strtol(frames, &end, 10);
    if (*end != 0 || n <= 0 || n > 1000000000L) std::fprintf(stderr, "Warning: QUILLANE_FRAMES='%s' is not a positive frame count; ignored\n", frames);
    else options.frameLimit = static_cast<int>(n);
  }
  if (const char* shot = Env("QUILLANE_SCREENSHOT")) options.screenshot = shot;
  if (const char* play = Env("QUILLANE_INPUT")) {
    options.playFile = play;
    options.fixedStep = true;
  }
  if (const char* skip = Env("QUILLANE_SKIP_PIXELS")) {
    if (std::strcmp(skip, "1") == 0 && options.fixedStep)
      options.skipUnseenPixels = true;
    else
      std::fprintf(stderr, "Warning: QUILLANE_SKIP_PIXELS='%s' is 1 for a run of QUILLANE_INPUT alone; ignored\n", skip);
  }
  if (const char* memory = Env("QUILLANE_MEMORY_LOG")) {
    if (std::strcmp(memory, "1") == 0 && options.fixedStep)
      options.memoryLog = true;
    else
      std::fprintf(stderr, "Warning: QUILLANE_MEMORY_LOG='%s' is 1 for a run of QUILLANE_INPUT alone; ignored\n", memory);
  }
  if (const char* mix = Env("QUILLANE_MIX_FILE")) {
    if (options.fixedStep)
      options.mixFile = mix;
    else
      std::fprintf(stderr, "Warning: QUILLANE_MIX_FILE='%s' records only a run of QUILLANE_INPUT; ignored\n", mix);
  }
  return options;
}

int RunGame(const st_StartOptions& given) {
  // Before any file is opened: a signal that ends the game, a hang-up among them, ends it at its
  // next frame, between the long steps of its start, or a write into a stalled pipe at once, with
  // its lines, never silently by the signal's default action.
  g_stopTold = false;
  platform::os::ClearStopRequest();
  if (given.handleSignals) platform::os::InstallStopSignals();
  // The program works in its data folder from here on; the files named by the caller stay where
  // the caller meant them.
  const st_StartOptions options = WithAbsolutePaths(given);
  EnvironmentFilesFromStartFolder();
  std::string noData;
  if (!EnterDataFolder(&noData)) {
    base::sys::Output("ERROR: %s\n", noData.c_str());
    return 1;
  }
  // One copy at a time: the lock lives in the user folder, which is made first for it.
  const std::string userFolder = UserFolderOf(options);
  std::string folderProblem;
  const bool haveUserFolder = MakeUserFolders(userFolder, &folderProblem);
  platform::os::InstanceLock instance;
  std::string lockError;
  const bool heldElsewhere =
      haveUserFolder &&
      instance.Acquire(userFolder + "/Quillane.lock", &lockError) == platform::os::InstanceLock::Result::HeldElsewhere;
  if (heldElsewhere) {
    // Started again from a terminal, the player learns why no window came.
    base::sys::Output("Quillane already runs with the user folder %s; this copy ends\n", userFolder.c_str());
    return 0;
  }
  base::sys::Output("Quillane starting\n");
  if (!lockError.empty()) base::sys::Output("Warning: no single-instance lock in %s: %s\n", userFolder.c_str(), lockError.c_str());

  // Scripted runs: the driver's file and the fixed-step clock.
  std::unique_ptr<cl_PlayDriver> ownDriver;
  cl_PlayDriver* driver = options.driver;
  if (!driver && !options.playFile.empty()) {
    std::vector<st_PlayStep> steps;
    std::string error;
    // The environment names the file: the user's.
    if (!LoadPlayScript(base::UserPath(options.playFile), steps, &error)) {
      base::sys::Output("ERROR: %s\n", error.c_str());
      return 1;
    }
    const std::string golden = (std::filesystem::path(options.playFile).parent_path() / "golden").string();
    ownDriver = std::make_unique<cl_PlayDriver>(std::move(steps), golden);
    driver = ownDriver.get();
  }
  st_MixRecord mixRecord;
  if (options.fixedStep && !options.mixFile.empty()) {
    mixRecord.path = options.mixFile;
    // The environment names the file: the user's, where a link is theirs.
    const base::UserPath mixFile(mixRecord.path);
    // What a run killed while it recorded left beside the file goes, as the editors' leftovers do.
    if (base::WriteReplacesFile(mixFile)) base::RemoveStaleTempFiles(mixFile);
    if (!mixRecord.out.begin(mixFile)) {
      MixRecordFailed(mixRecord);
      return 1;
    }
  }
  std::unique_ptr<cl_StepClock> clock;
  if (options.fixedStep) {
    clock = std::make_unique<cl_StepClock>();
    base::sys::SetClock(clock.get());
    if (driver) driver->SetClock(clock.get());
  }

  int result = 0;
  {
    base::cl_System system;
    if (haveUserFolder) {
      base::sys::SetUserDataPath(userFolder.c_str());
      if (!folderProblem.empty()) base::sys::Output("Warning: user folder: %s\n", folderProblem.c_str());
    } else {
      base::sys::Output("Warning: no user folder (%s); using the working folder\n", folderProblem.c_str());
    }
    base::sys::Output("User data path: %s\n", base::sys::GetUserDataPath().c_str());

    // The start-up configuration gives the language and the tweak settings.
    base::Variant startup, defaults;
    base::sys::LoadConfig(defaults, "default_config.xml");
    base::tString<base::BaseString> language("ABC");
    if (base::sys::LoadConfig(startup, "config.xml")) {
      quillane::ReplacePathLanguage(startup, defaults, "config.xml");
      if (const char* l = base::get_string(base::variant_get_attribute_by_path(startup, "Localization/Language", false)))
        language = l;
      if (const base::Variant* tweakables = startup.get_element("Tweakables")) ReadTweakSettings(*tweakables);
    } else {
      base::sys::Output("Warning: no readable config.xml in %s or %s; running with the built-in defaults\n",
                        base::sys::GetUserDataPath().c_str(), base::sys::GetApplicationPath().c_str());
    }
    base::sys::Output("Language: %s\n", language.c_str());

    const bool headless = UseHeadless(options);
    // A test's play that takes no shot and checks no pixel has its frames drawn as always but
    // their pixels left unfilled, most of a software-rendered frame's work (for this run only).
    struct st_Pixels {
      ~st_Pixels() { gpu::FillPixels(true); }
    } pixelsFilledAgain;
    if (options.skipUnseenPixels && driver) {
      const st_PlayStep* looks = driver->StepLookingAtTheScreen();
      if (!headless || !options.screenshot.empty()) {
        base::sys::Output("Warning: QUILLANE_SKIP_PIXELS: a run with a window or a screenshot fills every pixel\n");
      } else if (looks) {
        base::sys::Output("Play: line %d (\"%s\") looks at the screen: every frame's pixels are filled in\n", looks->line,
                          looks->text.c_str());
      } else {
        gpu::FillPixels(false);
        base::sys::Output("Play: no step looks at the screen: the frames' pixels are not filled in\n");
      }
    }
    cl_SplashScreen splash;
    // From the data folder, the working one by now.
    splash.Start("Quillane", ("loca/" + std::string(language.c_str()) + "/splash_screen.bmp").c_str(), !headless);
    // The system keeps the tree read above, its language already checked: the file is read (and
    // told of in the log) once.
    system.GetConfigTree() = startup;
    if (base::Variant* loaded = base::sys::GetOptions())
      quillane::ReplaceNonFiniteOptions(*loaded, defaults.get_element("Options"), "config.xml");
    quillane::ReplaceNonFiniteDisplay(system.GetConfigTree(), &defaults, "config.xml");
    splash.Refresh();

    if (headless && options.display == st_StartOptions::en_Display::Auto) base::sys::Output("No display; running headless\n");
    sfx::RegisterSoundSystem();  // the platform's constructor makes the sound system
    win32dx9::cl_Platform* platform = win32dx9::CreatePlatform(headless ? gpu::Backend::Headless : gpu::Backend::Window);
    if (!options.screenshot.empty()) platform->SetScreenshotPath(base::UserPath(options.screenshot));
    platform->SetFrameLimit(options.frameLimit);
    if (options.frameLimit > 0) base::sys::Output("Quitting after %d frames\n", options.frameLimit);
    // Scripted runs play to no sound card: each frame mixes its 0.1 s, its streams decoded for
    // it first, so sound positions (the dance's song clock) follow the fixed clock and the mix
    // holds the same samples however busy the machine is.
    sfx::cl_FModSoundSystem* pulled = options.fixedStep ? sfx::GetSoundSystem() : nullptr;
    if (pulled && !pulled->SetOutput(platform::audio::Output::Stepped)) pulled = nullptr;
    if (!pulled && mixRecord.out.is_open())
      base::sys::Output("ERROR: no sound system: no mix is written to %s\n", mixRecord.path.c_str());
    platform->SetFrameHook([&system, platform, driver, clockPtr = clock.get(), pulled, &mixRecord,
                            memoryLog = options.memoryLog && clock](int frame) {
      if (StopAsked()) system.SetQuit(true);
      if (memoryLog) LogMemoryAtMinute(frame);
      if (clockPtr) clockPtr->NextFrame();
      const uint32_t mixMs = clockPtr ? clockPtr->GetMixMs() : cl_StepClock::kFrameMs;
      if (pulled && !PullFrameOfSound(*pulled, mixMs, mixRecord)) system.SetQuit(true);
      if (driver) driver->OnFrame(*platform, system);
    });
    system.RegisterPlatform(platform);
    gfx::RegisterGraphics();  // before start-up: the device makes the recorders then
    win32dx9::RegisterSysInfoProvider();
    system.SetName("Quillane");
    splash.Refresh();

    quillane::InstallEditorServices();  // before the frame: QuickLaunch "editor" starts in it
    system.AddModule(cl_GameFrame::Create());
    system.AddModule(new gfx::cl_VideoPlayer);
    system.AddModule(new cl_SubtitleCtrl);  // after the player: it reads the frame's video time
    if (Debug_ConnectAID) ConnectDebugger(options);
    {
      cl_GameSysInfoProvider provider;
      provider.Provide();
    }
    splash.Refresh();

    // A signal during start-up ends it between its long steps (the device and its programs, the
    // resource table, the frame loop's own start), not after all of them.
    if (!StopAsked() && system.StartUp()) {
      splash.Close();
      base::sys::Output("Display %dx%d%s\n", base::sys::GetWindowWidth(), base::sys::GetWindowHeight(),
                        base::sys::IsFullscreen() ? " fullscreen" : "");
      win32dx9::ProvideDeviceInfo();  // memory figures and the driver's strings into the log
      base::sys::Output("Initializing resource table...\n");
      const bool tableRead = !StopAsked() && base::sys::AddResources(base::OwnName("resources.xml"));
      gfx::SetFont(gfx::FontExists("system"));
      // A folder taken for its table that holds nothing else of the game ends the start here: an
      // empty root menu would hide it behind a run that passed.
      const std::string missing =
          StopAsked() ? std::string() : MissingGame(base::GetTextsystem()->IsInitialised(), tableRead);
      if (!missing.empty()) {
        base::sys::Output("ERROR: no game in the data folder %s: %s\n", base::sys::GetApplicationPath().c_str(),
                          missing.c_str());
        result = 1;
      } else if (!StopAsked()) {
        base::sys::Output("Running application...\n");
        system.Run();
      }
      base::sys::Output("Frame loop ended after %d frames\n", platform->GetFramesRendered());
    } else if (!StopAsked()) {  // a device given up at a signal failed nothing
      base::sys::Output("ERROR: the platform failed to start\n");
      result = 1;
    }
    if (driver) {
      driver->OnEnd();
      if (driver->Failed()) result = 1;  // a failed step fails the run
    }
    // A screenshot asked for and not written fails the run, as a failed step does.
    if (!platform->WriteScreenshot()) result = 1;
    instance.Release();
    system.ShutDown();
    // The scripts of the last game go before the debugger link they may be registered with.
    KRX::ScriptSystem::Shutdown();
    if (Debug_ConnectAID) {
      base::sys::RemoveOutputCallback(AID::SendLog);
      AID::DestroyNetwork();
    }
  }
  if (clock) base::sys::SetClock(nullptr);
  if (mixRecord.out.is_open() && !mixRecord.out.written_through() && (result != 0 || StopAsked())) {
    // A run that failed or was ended keeps the recording the file holds: its own is cut.
    mixRecord.out.abandon();
    base::sys::Output("Mix of %llu frames not written to %s: the run %s; the file keeps what it held\n",
                      static_cast<unsigned long long>(mixRecord.frames), mixRecord.path.c_str(),
                      result != 0 ? "failed" : "was ended");
  } else if (mixRecord.out.is_open()) {
    if (mixRecord.out.commit())
      base::sys::Output("Mix of %llu frames written to %s\n", static_cast<unsigned long long>(mixRecord.frames),
                        mixRecord.path.c_str());
    else
      MixRecordFailed(mixRecord);
  }
  if (mixRecord.failed) result = 1;
  base::sys::Output("Quillane finished\n");
  return result;
}
