// The video library the engine's player is written against: a clip opened from a file or from
// bytes (the container and codecs found by content, never by the name's extension), decoded one
// frame at a time on the caller's thread into plane buffers the caller registers (8-bit Y, Cr,
// Cb and, for clips with alpha, A), cropped to the codec's visible area and turned by the clip's
// display rotation, paced by a millisecond clock the caller supplies from the clip's first
// picture on, its sound read ahead of the pictures, resampled to 44.1 kHz stereo float and
// written into the sound library's external voice. A packet that does not decode is passed
// over, as FFmpeg's own tool does, and told (TakeFault).
// One thread at a time; every call accepts a null handle and then does nothing.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>

namespace platform::audio {
class ExternalVoice;
}

namespace platform::video {

// ORDER PLANE: the index of each plane in a frame-buffer set.
enum en_Plane : int { kPlaneY = 0, kPlaneCr = 1, kPlaneCb = 2, kPlaneA = 3, kPlaneCount = 4 };
inline constexpr int kMaxFrameBufferSets = 3;

struct st_PlaneBuffer {
  bool wanted = false;        // the decoder writes this plane
  uint8_t* memory = nullptr;  // the caller's rows (null: the plane is not written this frame)
  int32_t pitch = 0;          // bytes from one row to the next
  int32_t rows = 0;           // rows of pitch bytes the memory holds (0: the plane's height)
};

// What the decoder writes and where; filled by GetFrameBuffersInfo, the memory by the caller.
// A decoder that can take its picture buffers from us (most can) decodes straight into the
// sets, three of them: the picture shown, the one it predicts from and the one it decodes; the
// sets' memory must then stay in place until Close. Where a set's rows and pitches do not suit
// the decoder, or the decoder holds every set, the picture is copied into a free set instead.
struct st_FrameBuffersInfo {
  int32_t setCount = 0;    // frame-buffer sets in use: 3 when pictures are decoded into them, else 1
  int32_t currentSet = 0;  // the set the next frame is written into
  uint32_t yaWidth = 0, yaHeight = 0;          // Y and A planes
  uint32_t chromaWidth = 0, chromaHeight = 0;  // Cr and Cb planes (half size, rounded up)
  st_PlaneBuffer sets[kMaxFrameBufferSets][kPlaneCount];
};

// An open clip. The fields are read by the caller; the rest is the library's.
struct st_VideoHandle {
  uint32_t Width = 0, Height = 0;  // the picture as shown (turned when the clip says so)
  // Frames in the clip: the container's count (or from its duration), 0 when it gives neither,
  // raised as pictures beyond it decode; at the end, up to the last picture's.
  uint32_t Frames = 0;
  uint32_t FrameNum = 0;  // frames done so far: 0 before the first
  uint32_t FrameRate = 0, FrameRateDiv = 1;  // frames per second as FrameRate / FrameRateDiv
  uint32_t NumTracks = 0;  // sound tracks (0 or 1)
  struct st_State;
  st_State* state = nullptr;
};

// Reads from a caller's source: the size read (0 at the end, negative on failure) and the new
// position (negative on failure; whence as fseek's, or 0x10000 to ask for the total size).
struct st_ByteReader {
  void* opaque = nullptr;
  int (*read)(void* opaque, uint8_t* buffer, int size) = nullptr;
  int64_t (*seek)(void* opaque, int64_t offset, int whence) = nullptr;
};

// Where the sound of clips opened from now on goes (null: the sound is not decoded).
void SetSoundOutput(audio::ExternalVoice* voice);
audio::ExternalVoice* GetSoundOutput();
// The clock frames are paced by, milliseconds wrapping at 2^32; null: the monotonic clock.
void SetClock(unsigned long (*ticks)());

// Every clip is read from its own bytes alone, in the containers the game plays (ClipInput.h):
// a playlist, a list of files or a picture sequence is refused, and no other file a clip names
// is opened. Each open gives null on failure with GetError telling why.

// Opens the clip at path (a tool's: the game hands its clips over opened), once, and only as a
// regular file: a pipe, a folder or a device there is refused without waiting.
st_VideoHandle* Open(const char* path);
// The same over a file opened for reading, which the clip owns from now on: Close closes it, as
// a failed open does at once.
st_VideoHandle* OpenFile(std::FILE* file);
// The same from a reader, which must stay valid until Close.
st_VideoHandle* OpenReader(const st_ByteReader& reader);
void Close(st_VideoHandle* handle);
// FFmpeg's or our own text for the last failure ("" when none yet).
const char* GetError();

// Stops or resumes the clock of the clip (and its sound); true when the state was taken.
bool Pause(st_VideoHandle* handle, bool pause);
// Milliseconds of the clip's clock: since its first picture, less the paused stretches (0 before).
uint32_t GetClockMs(const st_VideoHandle* handle);
// True while frame FrameNum is not yet due by the clock (always while paused).
bool Wait(st_VideoHandle* handle);
// Does frame FrameNum, once per frame number: the next picture is decoded (the clip's clock
// starts at the first) and, when its time has come, stored into the registered buffers of the
// current set; a picture's frame number is its time on the clip's rate, so a frame whose picture
// an encoder dropped as a repeat keeps the one shown. At the end, the picture of a last frame that
// was skipped is stored instead. False when there is none: at the end (Ended), or when this call
// passed over its share of packets that do not decode (the next call reads on).
bool DoFrame(st_VideoHandle* handle);
// Moves on to the next frame; the pictures of a frame not done are decoded first (later pictures
// depend on them) and the last kept, in case no later one comes. At the end FrameNum stops at Frames.
void NextFrame(st_VideoHandle* handle);
// The frame number of the picture stored last (−1 before the first).
int64_t GetPictureFrame(const st_VideoHandle* handle);
// True when the clock is more than one frame ahead of frame FrameNum.
bool ShouldSkip(st_VideoHandle* handle);
// True once no picture is left to decode or store.
bool Ended(const st_VideoHandle* handle);
// True once the clip is over: no picture left, the last one kept for its whole frame, and the
// sound read, decoded and taken by the mix to its end (or not taken for half a second: nothing
// mixes it). The caller closes the clip then.
bool Finished(st_VideoHandle* handle);

// What went wrong while a clip played, each kind told once per clip. All but the first end it.
enum en_ClipFault : int {
  FAULT_PICTURE = 0,     // a packet held no picture that decodes; the clip plays on past it
  FAULT_NO_PICTURE = 1,  // not one picture decodes
  FAULT_CUT_SHORT = 2,   // the file ends before the frames its container counts
  FAULT_READ = 3,        // the file cannot be read on
  FAULT_KINDS = 4
};
struct st_ClipFault {
  en_ClipFault kind = FAULT_PICTURE;
  const char* cause = "";  // FFmpeg's words for the first of its kind (valid until the next call)
  uint32_t pictures = 0;   // pictures decoded so far
  uint32_t expected = 0;   // frames the container counts (0: it does not say)
};
// The next fault not yet taken; false when none.
bool TakeFault(st_VideoHandle* handle, st_ClipFault* fault);
// Volume of a sound track, 0..32768 (clamped); applies to the external voice.
void SetVolume(st_VideoHandle* handle, uint32_t track, int32_t volume);
int32_t GetVolume(const st_VideoHandle* handle, uint32_t track);  // 32768 at open; 0 without the track

void GetFrameBuffersInfo(const st_VideoHandle* handle, st_FrameBuffersInfo* info);
// Takes the memory and pitches the next frames are written to.
void RegisterFrameBuffers(st_VideoHandle* handle, const st_FrameBuffersInfo* info);
// The set holding the picture of the frame last decoded into the registered buffers (−1 before
// the first), and the set the next one goes to (the description's currentSet from now on).
int32_t GetPictureSet(const st_VideoHandle* handle);
int32_t GetNextFrameSet(const st_VideoHandle* handle);
// Pictures decoded so far straight into the registered sets, and pictures copied into them.
void GetPictureCounts(const st_VideoHandle* handle, uint32_t* direct, uint32_t* copied);

}  // namespace platform::video
