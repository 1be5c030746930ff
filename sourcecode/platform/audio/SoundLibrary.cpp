// Set-up, samples and voices of the sound library (streams and effects: SoundStreams.cpp).
#include "platform/audio/SoundLibrary.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/Log.h"

namespace platform::audio {
namespace {

// A handle is the voice index in the low 12 bits (up to 4096 voices) with the generation above it:
// generation 3 on voice 5 gives (3 << 12) | 5 = 12293.
constexpr int kIndexBits = 12;
// Nineteen bits of generation plus 12 of index make 31 bits, so a handle never reaches the sign
// bit and -1 stays free for failure.
constexpr uint32_t kGenerationMask = 0x7FFFF;  // handles stay positive ints

using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace

SoundLibrary::SoundLibrary() = default;

SoundLibrary::~SoundLibrary() { Close(); }

// ---- set-up

bool SoundLibrary::Fail(int code) const {
  // Const through the mutable m_error, so getters can report too; returning false lets callers
  // write "return Fail(code), value".
  m_error = code;
  return false;
}

const char* SoundLibrary::ErrorName(int code) {
  switch (code) {  // ORDER ERROR
    case kOk: return "no error";
    case kErrAlreadyInitialised: return "already initialised";
    case kErrNotInitialised: return "not initialised";
    case kErrOutputInit: return "the output could not be opened";
    case kErrOutputInUse: return "the output is in use";
    case kErrPlay: return "play failed";
    case kErrOutputFormat: return "output format not supported";
    case kErrCooperativeLevel: return "cooperative level";
    case kErrCreateBuffer: return "buffer could not be created";
    case kErrFileNotFound: return "file not found";
    case kErrFileFormat: return "unknown or broken file format";
    case kErrFileVersion: return "file version not supported";
    case kErrInvalidParam: return "invalid parameter";
    case kErrNoEnvironment: return "no environment effects";
    case kErrNoFreeVoice: return "no free voice";
    case kErrRecording: return "recording not supported";
    case kErrMediaPlayer: return "media player missing";
    case kErrCdDevice: return "CD device";
    default: return "unknown error";
  }
}

bool SoundLibrary::SetOutput(Output output) {
  Lock lock(m_lock);
  m_error = kOk;
  // The output kind is fixed for as long as a mixer exists; it only takes effect at the next Init.
  if (m_mixer) return Fail(kErrAlreadyInitialised);
  m_output = output;
  return true;
}

bool SoundLibrary::Init(int mixRate, int voices, uint32_t flags) {
  Lock lock(m_lock);
  m_error = kOk;
  if (m_mixer) return Fail(kErrAlreadyInitialised);
  if (mixRate < 8000 || mixRate > 192000 || voices < 1 || voices > kMaxVoices) return Fail(kErrInvalidParam);
  m_mixer = std::make_unique<Mixer>(voices, static_cast<uint32_t>(mixRate));
  m_voices.assign(static_cast<size_t>(voices), Voice{});
  m_mixRate = mixRate;
  m_flags = flags;
  // Pull and Stepped start no stream threads: Update or Mix drive the streams instead.
  if (m_output == Output::Callback) m_streamThreads.Start();
  if (m_output == Output::Device) {
    std::string problem;
    m_streamThreads.Start();
    if (m_device.Open(m_mixer.get(), static_cast<uint32_t>(mixRate), problem)) return true;
    Log("ERROR: sound output could not be opened: %s\n", problem.c_str());
    // On a failed device open everything Init set up is undone, so IsInitialised is false and Init
    // may be called again.
    m_streamThreads.Stop();
    m_mixer.reset();
    m_voices.clear();
    return Fail(kErrOutputInit);
  }
  return true;
}

void SoundLibrary::Close() {
  Lock lock(m_lock);
  m_error = kOk;
  // Order matters: the device first so no callback reads the mixer being torn down, feeds closed
  // before the threads stop so an open in progress sees it, and streams reported before they are
  // cleared so their last messages are logged.
  m_device.Close();  // no mix runs past this point
  for (auto& [id, stream] : m_streams) stream.feed->Close();  // an open in progress ends at its next step
  m_streamThreads.Stop();
  ReportStreams();
  m_streams.clear();
  m_samples.clear();
  m_voices.clear();
  m_mixer.reset();
  m_mixRate = 0;
}

bool SoundLibrary::IsInitialised() const {
  Lock lock(m_lock);
  return m_mixer != nullptr;
}

int SoundLibrary::GetError() const {
  Lock lock(m_lock);
  return m_error;
}

int SoundLibrary::MixRate() const {
  Lock lock(m_lock);
  return m_mixRate;
}

std::string SoundLibrary::DriverName() const {
  Lock lock(m_lock);
  return m_device.Driver();
}

void SoundLibrary::Mix(int16_t* out, uint32_t frames) {
  // No lock around the mix: the mixer is built for a mixing thread beside the control calls.
  if (!m_mixer || m_device.IsOpen()) {
    // Four bytes per frame: two channels of 16-bit values.
    std::memset(out, 0, size_t{frames} * 4);
    return;
  }
  if (m_output != Output::Stepped) {
    m_mixer->Mix(out, frames);
    return;
  }
  // Parts no longer than the shortest stream buffer, each decoded for before it is mixed.
  const uint32_t part = static_cast<uint32_t>(m_mixer->MixRate()) * kMinStreamBufferMs / 1000;
  while (frames > 0) {
    const uint32_t n = std::min(frames, part);
    {
      Lock lock(m_lock);
      // FillStreams and ReportStreams may set m_error; restoring it keeps Mix from changing what
      // GetError returns to the caller.
      const int saved = m_error;
      FillStreams();
      ReportStreams();
      m_error = saved;
    }
    m_mixer->Mix(out, n);
    // Two int16 values per stereo frame.
    out += size_t{n} * 2;
    frames -= n;
  }
}

ExternalVoice* SoundLibrary::External() {
  Lock lock(m_lock);
  return m_mixer ? &m_mixer->External() : nullptr;
}

// ---- samples

SampleId SoundLibrary::LoadSampleFrom(SoundFile file, uint32_t mode) {
  // Does nothing when the file was already read or there is none.
  file.ReadSample();  // before the lock: no other thread's sound call waits on a file
  Lock lock(m_lock);
  m_error = kOk;
  if (!m_mixer) return Fail(kErrNotInitialised), SampleId::None;
  if (!file.Problem().empty()) {
    Refuse(file.Label(), file.Problem());
    // A problem after reading means bad or oversized data (10); one without a read comes from
    // NotOpened (9).
    return Fail(file.WasRead() ? kErrFileFormat : kErrFileNotFound), SampleId::None;
  }
  // A default SoundFile: neither a file nor a problem.
  if (!file.WasRead()) return Fail(kErrInvalidParam), SampleId::None;
  return AddSample(file.Bytes().data(), file.Bytes().size(), mode, file.Label());
}

SampleId SoundLibrary::LoadSampleFrom(const void* bytes, uint32_t length, uint32_t mode, const char* label) {
  Lock lock(m_lock);
  m_error = kOk;
  if (!m_mixer) return Fail(kErrNotInitialised), SampleId::None;
  if (!bytes || length == 0) return Fail(kErrInvalidParam), SampleId::None;
  return AddSample(bytes, length, mode, label ? label : "(memory)");
}

SampleId SoundLibrary::AddSample(const void* bytes, size_t size, uint32_t mode, const std::string& name) {
  auto pcm = std::make_shared<PcmData>();
  std::string problem, warning;
  if (!DecodeWhole(bytes, size, static_cast<uint32_t>(m_mixRate), (mode & mode::ForceMono) != 0, *pcm, problem,
                   warning)) {
    Refuse(name, problem);
    return Fail(kErrFileFormat), SampleId::None;
  }
  // A successful load forgets the refusals told for this name, so a later failure of it is logged
  // again.
  m_refusalsTold.erase(name);
  if (!warning.empty()) Warn("Warning: sound '" + name + "': " + warning + "\n");
  // Ids come from one counter and are never reused, so a freed sample's id stays unknown.
  const int32_t id = m_nextId++;
  m_samples[id] = SampleRecord{std::move(pcm), mode};
  return static_cast<SampleId>(id);
}

void SoundLibrary::Refuse(const std::string& name, const std::string& cause) {
  // operator[] creates the name's set on first use; insert reports true only the first time this
  // cause is seen for it.
  if (m_refusalsTold[name].insert(cause).second) Log("ERROR: sound '%s': %s\n", name.c_str(), cause.c_str());
}

void SoundLibrary::Warn(const std::string& line) {
  if (m_warningsTold.insert(line).second) Log("%s", line.c_str());
}

bool SoundLibrary::FreeSample(SampleId sample) {
  Lock lock(m_lock);
  m_error = kOk;
  auto it = m_samples.find(static_cast<int32_t>(sample));
  if (it == m_samples.end()) return Fail(kErrInvalidParam);
  // Every voice still holding the sample is silenced before the record goes.
  for (size_t i = 0; i < m_voices.size(); ++i)
    if (m_voices[i].busy && m_voices[i].sample == sample) Silence(static_cast<int>(i));
  m_samples.erase(it);
  return true;
}

uint32_t SoundLibrary::SampleLength(SampleId sample) const {
  Lock lock(m_lock);
  m_error = kOk;
  auto it = m_samples.find(static_cast<int32_t>(sample));
  if (it == m_samples.end()) return Fail(kErrInvalidParam), 0;
  return it->second.pcm->frames;
}

// ---- voices

int SoundLibrary::Handle(int index) const {
  return static_cast<int>((m_voices[static_cast<size_t>(index)].generation & kGenerationMask) << kIndexBits) | index;
}

SoundLibrary::Voice* SoundLibrary::Find(int handle) const {
  if (handle < 0) return nullptr;
  // The low 12 bits; anything past the voice count is refused before indexing.
  const int index = handle & ((1 << kIndexBits) - 1);
  if (index >= static_cast<int>(m_voices.size())) return nullptr;
  const Voice& voice = m_voices[static_cast<size_t>(index)];
  // Comparing the rebuilt handle refuses a handle from an earlier start of the same voice; the
  // busy test refuses a silenced one.
  if (!voice.busy || Handle(index) != handle) return nullptr;
  // Find is const but callers change the voice; the elements of m_voices are not const objects, so
  // the cast is well defined.
  return const_cast<Voice*>(&voice);
}

bool SoundLibrary::Ended(int index) const {
  const VoiceStatus status = m_mixer->Status(index);
  // An ended status counts only for the current start. Generations never exceed 19 bits, so the
  // mask leaves them unchanged.
  return status.ended && status.generation == (m_voices[static_cast<size_t>(index)].generation & 0xFFFFFFu);
}

// A free voice (kAnyVoice: an idle one, else one whose sound has run out), or the one asked for;
// -1 with the error set.
int SoundLibrary::TakeVoice(int voice) {
  const int count = static_cast<int>(m_voices.size());
  // First an idle voice, then a busy one whose sound has ended; a voice still sounding is never
  // taken.
  if (voice == kAnyVoice) {
    for (int i = 0; i < count; ++i)
      if (!m_voices[static_cast<size_t>(i)].busy) return i;
    for (int i = 0; i < count; ++i)
      if (Ended(i)) return i;
    m_error = kErrNoFreeVoice;
    return -1;
  }
  if (voice < 0 || voice >= count) {
    m_error = kErrInvalidParam;
    return -1;
  }
  // An explicit index is taken even when busy: Claim and PublishVoice replace whatever it played.
  return voice;
}

SoundLibrary::Voice& SoundLibrary::Claim(int index) {
  Voice& slot = m_voices[static_cast<size_t>(index)];
  const uint32_t generation = slot.generation;  // kept: the next start counts on from it
  slot = Voice{};
  slot.generation = generation;
  slot.busy = true;
  return slot;
}

void SoundLibrary::Silence(int index) {
  Voice& voice = m_voices[static_cast<size_t>(index)];
  // Publishing null makes the mixer drop the voice's source; the generation stays, so the next
  // start counts on from it.
  m_mixer->Publish(index, nullptr);
  voice.busy = false;
  voice.sample = SampleId::None;
  voice.stream = StreamId::None;
  voice.effects.clear();
}

// Hands the voice's source and effects to the mixer; restart makes it play from the start.
void SoundLibrary::PublishVoice(int index, bool restart) {
  Voice& voice = m_voices[static_cast<size_t>(index)];
  auto setup = std::make_unique<VoiceSetup>();
  if (restart) {
    // Wraps within 19 bits and skips 0: after 0x7FFFF comes 1.
    voice.generation = (voice.generation + 1) & kGenerationMask;
    if (voice.generation == 0) voice.generation = 1;
  }
  setup->generation = voice.generation;
  // A sample wins over a stream; with neither, the setup carries no source.
  if (auto it = m_samples.find(static_cast<int32_t>(voice.sample)); it != m_samples.end()) {
    setup->sample = it->second.pcm;
    setup->loop = (it->second.mode & mode::Loop) != 0;
  } else if (auto st = m_streams.find(static_cast<int32_t>(voice.stream)); st != m_streams.end()) {
    setup->ring = st->second.feed->Ring();
  }
  if (!voice.effects.empty()) setup->effects = std::make_unique<EffectChain>(voice.effects, m_mixer->MixRate());
  // Levels and pause are set before the setup is published, so the new source starts with them.
  m_mixer->SetLevels(index, voice.volume, voice.pan);
  m_mixer->SetPaused(index, voice.paused);
  m_mixer->Publish(index, std::move(setup));
}

int SoundLibrary::Play(int voice, SampleId sample, bool paused) {
  Lock lock(m_lock);
  m_error = kOk;
  if (!m_mixer) return Fail(kErrNotInitialised), -1;
  // The sample is checked before a voice is taken, so a bad sample leaves every voice as it was.
  if (!m_samples.count(static_cast<int32_t>(sample))) return Fail(kErrInvalidParam), -1;
  const int index = TakeVoice(voice);
  if (index < 0) return -1;
  Voice& slot = Claim(index);
  slot.sample = sample;
  slot.paused = paused;
  // A restart gives a new generation, so this handle differs from any earlier handle of this
  // voice.
  PublishVoice(index, true);
  return Handle(index);
}

bool SoundLibrary::StopVoice(int handle) {
  Lock lock(m_lock);
  m_error = kOk;
  Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam);
  Silence(static_cast<int>(voice - m_voices.data()));
  return true;
}

bool SoundLibrary::SetPaused(int handle, bool paused) {
  Lock lock(m_lock);
  m_error = kOk;
  Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam);
  voice->paused = paused;
  // Kept in the record too, so a later PublishVoice keeps the pause.
  m_mixer->SetPaused(static_cast<int>(voice - m_voices.data()), paused);
  return true;
}

bool SoundLibrary::GetPaused(int handle) const {
  Lock lock(m_lock);
  m_error = kOk;
  const Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam);
  return voice->paused;
}

bool SoundLibrary::SetVolume(int handle, int volume) {
  Lock lock(m_lock);
  m_error = kOk;
  Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam);
  voice->volume = std::clamp(volume, 0, 255);
  m_mixer->SetLevels(static_cast<int>(voice - m_voices.data()), voice->volume, voice->pan);
  return true;
}

int SoundLibrary::GetVolume(int handle) const {
  Lock lock(m_lock);
  m_error = kOk;
  const Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam), 0;
  return voice->volume;
}

bool SoundLibrary::SetPan(int handle, int pan) {
  Lock lock(m_lock);
  m_error = kOk;
  Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam);
  voice->pan = std::clamp(pan, 0, 255);
  m_mixer->SetLevels(static_cast<int>(voice - m_voices.data()), voice->volume, voice->pan);
  return true;
}

int SoundLibrary::GetPan(int handle) const {
  Lock lock(m_lock);
  m_error = kOk;
  const Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam), 0;
  return voice->pan;
}

bool SoundLibrary::SetPriority(int handle, int priority) {
  Lock lock(m_lock);
  m_error = kOk;
  Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam);
  // Stored only: TakeVoice never looks at priority.
  voice->priority = std::clamp(priority, 0, 255);
  return true;
}

int SoundLibrary::GetPriority(int handle) const {
  Lock lock(m_lock);
  m_error = kOk;
  const Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam), 0;
  return voice->priority;
}

bool SoundLibrary::IsPlaying(int handle) const {
  Lock lock(m_lock);
  m_error = kOk;
  const Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam);
  // A paused voice counts as playing until its source runs out.
  return !Ended(static_cast<int>(voice - m_voices.data()));
}

uint32_t SoundLibrary::CurrentPosition(int handle) const {
  Lock lock(m_lock);
  m_error = kOk;
  const Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam), 0;
  const VoiceStatus status = m_mixer->Status(static_cast<int>(voice - m_voices.data()));
  // The mixer has not yet reported on this start, so its position belongs to the previous one.
  if (status.generation != (voice->generation & 0xFFFFFFu)) return 0;  // not mixed since it started
  return static_cast<uint32_t>(status.position);
}

SampleId SoundLibrary::CurrentSample(int handle) const {
  Lock lock(m_lock);
  m_error = kOk;
  const Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam), SampleId::None;
  return voice->sample;
}

// ---- counts

int SoundLibrary::LiveSamples() const {
  Lock lock(m_lock);
  return static_cast<int>(m_samples.size());
}

int SoundLibrary::LiveStreams() const {
  Lock lock(m_lock);
  return static_cast<int>(m_streams.size());
}

int SoundLibrary::BusyVoices() const {
  Lock lock(m_lock);
  int busy = 0;
  for (size_t i = 0; i < m_voices.size(); ++i)
    if (m_voices[i].busy && !Ended(static_cast<int>(i))) ++busy;
  return busy;
}

uint64_t SoundLibrary::Underruns() const {
  Lock lock(m_lock);
  return m_mixer ? m_mixer->Underruns() : 0;
}

// Under the lock: Close stops the stream threads meanwhile.
double SoundLibrary::DecodeCpuSeconds() const {
  Lock lock(m_lock);
  return m_streamThreads.CpuSeconds();
}

}  // namespace platform::audio
