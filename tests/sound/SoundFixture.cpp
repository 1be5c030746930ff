/*
 * Implements the SoundTest fixture. SetUp saves the working folder and moves into the scratch one,
 * starts capturing the log, and starts the sound system on the chosen output with five named
 * channels; TearDown undoes these steps in reverse order. The writers put generated audio under
 * relative names, which resolve in the scratch folder because it is now the working folder.
 * Advance is the fake clock: it mixes the interval first and then hands the same time to Update.
 * Volume and Pan look the name up as a slot and return -1 when there is none.
 */
#include "SoundFixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "base/data/StaticVariant.h"
#include "base/data/Xml.h"

namespace soundtest {

void SoundTest::SetUp() {
  // TearDown restores this path only when it is non-empty, so a derived SetUp that skips before
  // calling this one leaves the working folder alone.
  m_oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(m_dir.path());
  m_log = std::make_unique<testsupport::LogCapture>();
  // The driver variable is set before the system is built and started, and TearDown unsets it only
  // after the system is gone.
  if (m_output == platform::audio::Output::Device) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  m_system = std::make_unique<sfx::cl_FModSoundSystem>();
  ASSERT_TRUE(m_system->SetOutput(m_output));
  ASSERT_TRUE(m_system->StartUp());
  // Channel priorities: SPEECH is 2, PLAYER is 1, and the rest are 0.
  const struct {
    const char* name;
    int priority;
  } channels[] = {{"PLAYER", 1}, {"MUSIC", 0}, {"AMBIENT", 0}, {"SPEECH", 2}, {"GUI", 0}};
  for (const auto& c : channels) {
    sfx::st_ChannelParams params;
    params.priority = c.priority;
    m_system->AddChannel(c.name, &params);
  }
}

void SoundTest::TearDown() {
  // The system is destroyed first, so the log capture and the driver variable outlive its
  // shutdown.
  m_system.reset();
  if (m_output == platform::audio::Output::Device) ::unsetenv("SDL_AUDIODRIVER");
  m_log.reset();
  if (!m_oldCwd.empty()) std::filesystem::current_path(m_oldCwd);  // empty when SetUp skipped the test first
}

void SoundTest::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path path = m_dir.path(name);
  // Creates parent folders so that nested names such as "sfx/UI/UI_confirm.ogg" can be written.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string SoundTest::WriteWav(const std::string& name, double seconds, double amplitude) {
  WriteBytes(name, audiotest::MakeWav(44100, 1, 16, audiotest::Sine(44100, 1, seconds, 441.0, amplitude)));
  return name;
}

void SoundTest::MakeSfxArchive(const char* folder, std::initializer_list<const char*> names) {
  // Each name is written at its own relative path, whatever its extension.
  for (const char* name : names) WriteWav(name, 2.0);
  base::StaticVariant build, load;
  // Example: folder "sfx/UI" gives <Archive label="Sfx" file="sfx.pak"><Dir path="sfx/UI"
  // extension="*.ogg"/></Archive>, which the builder packs into sfx.pak.
  const std::string archive = std::string(R"(<Archive label="Sfx" file="sfx.pak"><Dir path=")") + folder +
                              R"(" extension="*.ogg"/></Archive>)";
  ASSERT_TRUE(base::xml::read_text(build, archive.c_str()));
  base::cl_FileArchive builder;
  ASSERT_TRUE(builder.Build(build));
  // A second descriptor without Dir loads the built sfx.pak under the label Sfx.
  ASSERT_TRUE(base::xml::read_text(load, R"(<Archive label="Sfx" file="sfx.pak"/>)"));
  ASSERT_TRUE(m_archives.Load(load));
  // Only "sfx" is removed, so the loose files disappear only when the folder lies under it.
  std::filesystem::remove_all(m_dir.path("sfx"));
}

std::string SoundTest::WriteOgg(const std::string& name, double seconds) {
  WriteBytes(name, audiotest::MakeOgg(22050, 1, audiotest::Sine(22050, 1, seconds, 441.0, 0.5)));
  return name;
}

float SoundTest::Play(const std::string& file, const char* name, const char* channel, float volume, bool loop) {
  sfx::st_PlayParams params;
  params.volume = volume;
  params.loop = loop;
  return m_system->PlaySample(sfx::PLAY_SAMPLE, base::ToolPath(file), name, channel, &params, 0);
}

std::vector<int16_t> SoundTest::Advance(float seconds) {
  // The frame count is rounded to the nearest frame and doubled for interleaved stereo. Example:
  // 0.0625 s gives 2756.25 + 0.5, truncated to 2756 frames, so 5512 samples.
  std::vector<int16_t> out(static_cast<size_t>(seconds * 44100.0f + 0.5f) * 2);
  Lib().Mix(out.data(), static_cast<uint32_t>(out.size() / 2));
  m_system->Update(seconds);
  return out;
}

int SoundTest::Volume(const char* name) {
  const int slot = m_system->GetSoundSlot(name);
  // An unknown name returns -1 without asking the library.
  return slot < 0 ? -1 : Lib().GetVolume(slot);
}

int SoundTest::Pan(const char* name) {
  const int slot = m_system->GetSoundSlot(name);
  return slot < 0 ? -1 : Lib().GetPan(slot);
}

bool SoundTest::Paused(const char* name) { return Lib().GetPaused(m_system->GetSoundSlot(name)); }

double Rms(const std::vector<int16_t>& stereo) {
  double sum = 0;
  const size_t frames = stereo.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    // Reads only the even (left) samples and scales them by 32768.
    const double v = stereo[i * 2] / 32768.0;
    sum += v * v;
  }
  // Empty input gives 0 instead of dividing by zero.
  return frames ? std::sqrt(sum / static_cast<double>(frames)) : 0.0;
}

}  // namespace soundtest
