// Streams, effects and the listener of the sound library. A stream's file is read by whoever feeds
// the streams (StreamFeed.h), or by the caller of OpenStreamFrom without mode::NonBlocking.
#include <algorithm>
#include <utility>

#include "platform/audio/Log.h"
#include "platform/audio/SoundLibrary.h"

namespace platform::audio {
namespace {

using StreamsLock = std::lock_guard<std::recursive_mutex>;

constexpr int kEffectBits = 4;           // effect ids: voice index above, slot below
// Sixteen slots per voice, so a slot always fits the low bits: voice 3, slot 2 gives 3 << 4 | 2 =
// 50, and FindEffect splits 50 back into 50 >> 4 = 3 and 50 & 15 = 2.
constexpr size_t kMaxEffects = 1 << kEffectBits;

}  // namespace

// ---- streams

StreamId SoundLibrary::OpenStreamFrom(SoundFile file, uint32_t mode) {
  // Made under the lock but used outside it; shared because the stream threads may hold it as well
  // as m_streams.
  std::shared_ptr<StreamFeed> feed;
  {
    StreamsLock lock(m_lock);
    m_error = kOk;
    if (!m_mixer) return Fail(kErrNotInitialised), StreamId::None;
    // A closed file that carries a problem text is let through, so the feed fails later and tells
    // that problem; only a closed file with no problem is refused here.
    if (!file.IsOpen() && file.Problem().empty()) return Fail(kErrInvalidParam), StreamId::None;
    // Ring size in frames is the mix rate times the buffer time: 44100 Hz and 500 ms give 44100 *
    // 500 / 1000 = 22050 frames.
    feed = std::make_shared<StreamFeed>(std::move(file), mode, m_mixer->MixRate(),
                                        m_mixer->MixRate() * static_cast<uint32_t>(m_streamBufferMs) / 1000);
  }
  // A blocking open reads the file's headers without the lock, so other threads' calls go on meanwhile.
  const bool blocking = !(mode & mode::NonBlocking);
  // OpenNow runs Fill, which steps until the ring is full or the source ends, then returns the
  // open error, which stays kOk unless the file failed; a non-blocking open leaves the feed
  // Opening for the stream threads or Update.
  const int error = blocking ? feed->OpenNow() : kOk;
  // The lock was released during the blocking open, so the library may have been shut down
  // meanwhile, hence the check below.
  StreamsLock lock(m_lock);
  // A file a thread still waits for is refused here at once, with its line.
  if (error == kOk && m_mixer && m_streamThreads.IsRunning()) m_streamThreads.Add(feed);
  // Drains the feed's messages, such as a failed open's line, before the error is returned.
  Report(*feed);
  if (error != kOk) return Fail(error), StreamId::None;
  if (!m_mixer) return Fail(kErrNotInitialised), StreamId::None;  // closed meanwhile
  const int32_t id = m_nextId++;
  // Handle -1 means the stream is on no voice yet; the record also keeps whether the open blocked.
  m_streams.emplace(id, StreamRecord{std::move(feed), -1, blocking});
  return static_cast<StreamId>(id);
}

void SoundLibrary::FillStreams() {
  // Each Fill loops Step until it returns false, so every ring is topped up on the caller's
  // thread.
  for (auto& [id, stream] : m_streams) stream.feed->Fill();
}

void SoundLibrary::Report(StreamFeed& feed) {
  // Once the file opens, its label's told refusals are forgotten, so a later refusal of the same
  // file is told again.
  if (feed.State() == openstate::Ready) m_refusalsTold.erase(feed.Label());
  for (const StreamMessage& message : feed.TakeMessages()) {
    // A refusal line is told once per label: insert reports false for a line already told.
    if (message.refusal && !m_refusalsTold[feed.Label()].insert(message.line).second) continue;
    if (message.ofTheData) Warn(message.line);
    else Log("%s", message.line.c_str());
  }
}

void SoundLibrary::ReportStreams() {
  // One clock reading serves all streams in this pass.
  const auto now = std::chrono::steady_clock::now();
  for (auto& [id, stream] : m_streams) {
    Report(*stream.feed);
    // A file that answers, but slowly, is not given up; a tune that starts late is named once.
    if (stream.slowOpenTold || stream.feed->State() != openstate::Opening ||
        now - stream.opened < std::chrono::milliseconds(StreamThreads::kStallGuardMs))
      continue;
    // Set first so the slow-open warning is logged at most once per stream.
    stream.slowOpenTold = true;
    Log("Warning: sound stream '%s' is still opening after %d s\n", stream.feed->Label().c_str(),
        StreamThreads::kStallGuardMs / 1000);
  }
}

void SoundLibrary::Update() {
  StreamsLock lock(m_lock);
  if (!m_mixer) return;
  // Update keeps m_error as it was, so what GetError reports about the caller's last call is not
  // changed by this housekeeping.
  const int saved = m_error;
  if (m_output == Output::Pull) FillStreams();
  m_streamThreads.GiveUpStalled();                   // none without stream threads
  if (m_output != Output::Stepped) ReportStreams();  // a stepped mix reports on the mixing thread
  m_mixer->CollectRetired();
  m_error = saved;
}

int SoundLibrary::StreamOpenState(StreamId stream) const {
  StreamsLock lock(m_lock);
  m_error = kOk;
  auto it = m_streams.find(static_cast<int32_t>(stream));
  if (it == m_streams.end()) return Fail(kErrInvalidParam), openstate::Failed;
  const int state = it->second.feed->State();
  // StreamLengthMs gives a length only after a caller has seen Ready through this method.
  if (state == openstate::Ready) it->second.seenReady = true;
  return state;
}

uint32_t SoundLibrary::StreamLengthMs(StreamId stream) const {
  StreamsLock lock(m_lock);
  m_error = kOk;
  auto it = m_streams.find(static_cast<int32_t>(stream));
  if (it == m_streams.end()) return Fail(kErrInvalidParam), 0;
  // Zero until StreamOpenState has returned Ready, even if the feed is ready already.
  return it->second.seenReady ? it->second.feed->LengthMs() : 0;
}

int SoundLibrary::PlayStream(int voice, StreamId id) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  if (!m_mixer) return Fail(kErrNotInitialised), -1;
  auto it = m_streams.find(static_cast<int32_t>(id));
  // Only a Ready stream plays; an Opening or Failed one is refused.
  if (it == m_streams.end() || it->second.feed->State() != openstate::Ready) return Fail(kErrInvalidParam), -1;
  StreamRecord& stream = it->second;
  // One reader per ring: a stream already on a voice leaves it.
  if (Voice* old = Find(stream.handle); old && old->stream == id) Silence(static_cast<int>(old - m_voices.data()));
  const int index = TakeVoice(voice);
  // TakeVoice's failure passes through as -1.
  if (index < 0) return -1;
  Claim(index).stream = id;
  PublishVoice(index, true);
  // Kept so StopStream and CloseStream can find the voice again.
  stream.handle = Handle(index);
  return stream.handle;
}

bool SoundLibrary::SetStreamBufferMs(int milliseconds) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  // Only streams opened afterwards use it, since OpenStreamFrom reads it when it sizes the ring.
  if (milliseconds < kMinStreamBufferMs || milliseconds > kMaxStreamBufferMs) return Fail(kErrInvalidParam);
  m_streamBufferMs = milliseconds;
  return true;
}

bool SoundLibrary::StopStream(StreamId id) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  auto it = m_streams.find(static_cast<int32_t>(id));
  if (it == m_streams.end()) return Fail(kErrInvalidParam);
  StreamRecord& stream = it->second;
  if (Voice* voice = Find(stream.handle); voice && voice->stream == id) Silence(static_cast<int>(voice - m_voices.data()));
  stream.handle = -1;
  // Rewind swaps in an empty ring and counts a rewind, which the feeder turns into a seek back to
  // the start.
  stream.feed->Rewind();
  // Woken so its thread refills the fresh ring from the start.
  m_streamThreads.Wake(stream.feed.get());
  return true;
}

bool SoundLibrary::CloseStream(StreamId id) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  auto it = m_streams.find(static_cast<int32_t>(id));
  if (it == m_streams.end()) return Fail(kErrInvalidParam);
  if (Voice* voice = Find(it->second.handle); voice && voice->stream == id)
    Silence(static_cast<int>(voice - m_voices.data()));
  // Closed before removal, so a feeder that still holds the feed stops writing.
  it->second.feed->Close();
  m_streamThreads.Remove(it->second.feed.get());
  Report(*it->second.feed);  // a stream that ran dry just before it was closed is still told
  // The record, and with it this shared reference to the feed, goes last, after the feed's last
  // messages were reported.
  m_streams.erase(it);
  return true;
}

bool SoundLibrary::SetStreamLoop(StreamId id, bool loop) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  auto it = m_streams.find(static_cast<int32_t>(id));
  if (it == m_streams.end()) return Fail(kErrInvalidParam);
  it->second.feed->SetLoop(loop);
  m_streamThreads.Wake(it->second.feed.get());  // before the mix reaches the next run
  return true;
}

// ---- effects

int SoundLibrary::EnableEffect(int handle, int type) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  Voice* voice = Find(handle);
  // A voice holds at most kMaxEffects, so every slot index fits the id's low bits.
  if (!voice || type < 0 || type >= fx::kTypeCount || voice->effects.size() >= kMaxEffects)
    return Fail(kErrInvalidParam), -1;
  auto sample = m_samples.find(static_cast<int32_t>(voice->sample));
  // The voice's sample must have been loaded with mode::Effects.
  if (sample == m_samples.end() || !(sample->second.mode & mode::Effects)) return Fail(kErrInvalidParam), -1;
  EffectSetting setting;
  setting.type = type;
  setting.params = DefaultEffectParams(type);
  voice->effects.push_back(setting);
  const int index = static_cast<int>(voice - m_voices.data());
  PublishVoice(index, false);
  // The new effect is the last slot; voice 5 with one earlier effect gives 5 << 4 | 1 = 81.
  return index << kEffectBits | static_cast<int>(voice->effects.size() - 1);
}

bool SoundLibrary::DisableEffects(int handle) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  Voice* voice = Find(handle);
  if (!voice) return Fail(kErrInvalidParam);
  if (voice->effects.empty()) return true;
  voice->effects.clear();
  PublishVoice(static_cast<int>(voice - m_voices.data()), false);
  return true;
}

EffectSetting* SoundLibrary::FindEffect(int effect, int* index) const {
  if (effect < 0) return nullptr;
  const size_t voice = static_cast<size_t>(effect >> kEffectBits);
  const size_t slot = static_cast<size_t>(effect) & (kMaxEffects - 1);
  // A freed voice, or a slot past the current list (for example after DisableEffects), makes the
  // id stale, so nullptr is returned.
  if (voice >= m_voices.size() || !m_voices[voice].busy || slot >= m_voices[voice].effects.size()) return nullptr;
  *index = static_cast<int>(voice);
  // The method is const but callers change the setting through the pointer.
  return const_cast<EffectSetting*>(&m_voices[voice].effects[slot]);
}

bool SoundLibrary::SetEffectParams(int effect, const float* params, int count) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  int index = 0;
  EffectSetting* setting = FindEffect(effect, &index);
  if (!setting || !params || count < 0 || count > fx::kParamCount) return Fail(kErrInvalidParam);
  // Copies only the first count values; the rest keep their earlier or default values.
  std::copy(params, params + count, setting->params.begin());
  setting->set = true;
  PublishVoice(index, false);
  return true;
}

bool SoundLibrary::SetEcho(int effect, float wetDry, float feedback, float leftDelayMs, float rightDelayMs,
                           int panDelay) {
  StreamsLock lock(m_lock);
  int index = 0;
  const EffectSetting* setting = FindEffect(effect, &index);
  if (!setting || setting->type != fx::Echo) return Fail(kErrInvalidParam);
  // Echo's parameters in their slot order; the pan flag travels as a float.
  const float params[] = {wetDry, feedback, leftDelayMs, rightDelayMs, static_cast<float>(panDelay)};
  // SetEffectParams takes the recursive lock again, finds the effect again and resets m_error.
  return SetEffectParams(effect, params, 5);
}

bool SoundLibrary::SetParamEq(int effect, float centreHz, float bandwidthSemitones, float gainDb) {
  StreamsLock lock(m_lock);
  int index = 0;
  const EffectSetting* setting = FindEffect(effect, &index);
  if (!setting || setting->type != fx::ParamEq) return Fail(kErrInvalidParam);
  const float params[] = {centreHz, bandwidthSemitones, gainDb};
  return SetEffectParams(effect, params, 3);
}

bool SoundLibrary::GetEffectParams(int effect, float out[fx::kParamCount]) const {
  StreamsLock lock(m_lock);
  m_error = kOk;
  int index = 0;
  const EffectSetting* setting = FindEffect(effect, &index);
  if (!setting) return Fail(kErrInvalidParam);
  // All kParamCount values are copied, so out must hold that many.
  std::copy(setting->params.begin(), setting->params.end(), out);
  return true;
}

// ---- listener

bool SoundLibrary::SetListener(const float position[3], const float velocity[3], const float forward[3],
                               const float up[3]) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  (void)velocity;  // nothing moves relative to the listener
  if (!m_mixer) return Fail(kErrNotInitialised);
  // m_listener holds nine floats: position in 0 to 2, forward in 3 to 5, up in 6 to 8; a null
  // vector leaves its part unchanged.
  if (position) std::copy(position, position + 3, m_listener);
  if (forward) std::copy(forward, forward + 3, m_listener + 3);
  if (up) std::copy(up, up + 3, m_listener + 6);
  return true;
}

bool SoundLibrary::SetDistanceFactor(float factor) {
  StreamsLock lock(m_lock);
  m_error = kOk;
  // Written as a negation so NaN is refused as well as zero and negatives.
  if (!(factor > 0.0f)) return Fail(kErrInvalidParam);
  m_distanceFactor = factor;
  return true;
}

float SoundLibrary::DistanceFactor() const {
  StreamsLock lock(m_lock);
  return m_distanceFactor;
}

void SoundLibrary::GetListener(float position[3], float forward[3], float up[3]) const {
  StreamsLock lock(m_lock);
  // All three vectors are written, so each pointer must reach three floats.
  std::copy(m_listener, m_listener + 3, position);
  std::copy(m_listener + 3, m_listener + 6, forward);
  std::copy(m_listener + 6, m_listener + 9, up);
}

}  // namespace platform::audio
