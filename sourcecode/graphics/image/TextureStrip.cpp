// The texture strip: loading and compiling frames, playback, drawing and the record.
#include "graphics/image/TextureStrip.h"

#include <algorithm>
#include <cmath>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/file/DataPath.h"
#include "base/math/Random.h"
#include "base/resource/MultiFileFormatLoader.h"
#include "base/resource/ResourceMgr.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"

namespace gfx {

namespace {

// Speed counts frames per 1/50 s, so Update adds speed × 50 × dt to the position. For example,
// speed 0.1 at dt 0.02 moves 0.1 frame per update, which is 5 frames a second.
constexpr float kStepsPerSecond = 50.0f;
// Alpha runs from 0 to 255, and fades move it by 255 × dt, so a whole fade in or out takes one
// second.
constexpr float kOpaque = 255.0f;
// The smallest image record: offsets, flag, sizes, the four grid arrays, counts, tile count.
constexpr int kMinImageRecord = 8 + 1 + 8 + 4 * 64 + 8 + 4;

// Truncation toward zero kept inside the int range (a stored speed can be anything, even NaN).
int Truncate(float value) {
  // NaN is the only value that compares unequal to itself, and it would pass through std::clamp
  // unchanged. The bounds of ±2e9 lie inside the int range of about ±2.147e9, so the cast that
  // follows stays defined.
  if (!(value == value)) return 0;
  return static_cast<int>(std::clamp(value, -2.0e9f, 2.0e9f));
}

// For example, 300.7 truncates to 300 and clamps to 255, while −5 clamps to 0.
uint8_t AlphaByte(float value) { return static_cast<uint8_t>(std::clamp(Truncate(value), 0, 255)); }

}  // namespace

cl_TextureStrip::cl_TextureStrip() = default;

// The strip owns its frame images and deletes them here.
cl_TextureStrip::~cl_TextureStrip() { DeleteFrames(); }

// Clearing m_current and m_next matters because they point into m_frames and would dangle after
// the deletes.
void cl_TextureStrip::DeleteFrames() {
  for (cl_Image* frame : m_frames) delete frame;
  m_frames.clear();
  m_current = m_next = nullptr;
}

// ---- Loading

bool cl_TextureStrip::Init(base::StaticVariantIterator element) {
  base::tString<base::BaseString> file;
  element.get_attribute_string("file", file);
  // A missing "playmode" or "preload" leaves 0, which is PLAY_ONCE and no preload. "useblur" only
  // overrides the default when present: 1 turns blurring on, and any other value turns it off.
  int mode = 0, preload = 0, blur = 0;
  element.get_attribute_int("playmode", mode);
  element.get_attribute_int("preload", preload);
  if (element.get_attribute_int("useblur", blur)) m_useBlur = blur == 1;
  return Load(base::ResourceFileName(element), mode, 0.1f, preload != 0);
}

// The result is true even when no frame is found. That case is only logged through ReportNoFrames.
bool cl_TextureStrip::Load(const base::FileName& file, int mode, float speed, bool preload) {
  if (file.empty()) return false;
  m_speed = speed;
  m_playMode = mode;
  // A random-pause strip starts at rest and only plays once Update has faded it in.
  m_playing = mode != PLAY_RANDOM_PAUSE;
  m_preload = preload;
  SetFileName(file.c_str());
  m_file = file;
  // Numbering stops at the first missing file. A frame that exists but fails to load is still
  // added by AddFrame as an empty image, so indices keep matching file numbers.
  for (int n = 0;; ++n) {
    const base::FileName frame = FrameFile(n);
    if (!base::FileExists(frame)) break;
    AddFrame(frame, preload);
  }
  if (m_frames.empty()) ReportNoFrames();
  return true;
}

void cl_TextureStrip::ReportNoFrames() const {
  const base::tString<base::BaseString> first = GetFrameFileName(0);
  base::sys::Output("ERROR: texture strip '%s': its first frame '%s' %s; the strip shows nothing\n", m_baseName.c_str(),
                    first.c_str(), base::FileProblem(FrameFile(0)).c_str());
}

base::FileName cl_TextureStrip::FrameFile(int n) const {
  // A frame lies beside the file the strip was named by, given by whoever named it.
  return base::ReadBeside(m_file, GetFrameFileName(n).c_str(), "frame");
}

// For example, "fire_0.tga" gives base "fire", and GetFrameFileName(3) then yields base + "_3." +
// extension.
void cl_TextureStrip::SetFileName(const char* file) {
  const base::tString<base::BaseString> name(file);
  m_baseName = name.left(name.find_last('_'));
  m_extension = base::GetFileExtension(name);
}

base::tString<base::BaseString> cl_TextureStrip::GetFrameFileName(int n) const {
  base::tString<base::BaseString> name = m_baseName;
  base::tString<base::BaseString> tail;
  tail.print("_%d.", n);
  name += tail;
  name += m_extension;
  return name;
}

// While Compile collects frames, the third and fourth values are right and bottom edges; its last
// two lines turn them into a width and a height.
void cl_TextureStrip::Extend(float x, float y, float w, float h) {
  m_bounds[0] = std::min(m_bounds[0], x);
  m_bounds[1] = std::min(m_bounds[1], y);
  m_bounds[2] = std::max(m_bounds[2], w);
  m_bounds[3] = std::max(m_bounds[3], h);
}

// The preload flag is not used here; every frame is loaded at once.
void cl_TextureStrip::AddFrame(const base::FileName& file, bool) {
  cl_Image* image = new cl_Image;
  if (!image->Load(file)) base::sys::Output("ERROR: strip frame '%s' cannot be read; it stays empty\n", file.c_str());
  m_frames.push_back(image);
  Extend(image->GetOffset()[0], image->GetOffset()[1], static_cast<float>(image->GetSourceWidth()),
         static_cast<float>(image->GetSourceHeight()));
}

void cl_TextureStrip::Compile(const base::Variant& description, bool uncompressed) {
  base::tString<base::BaseString> name, path;
  // Without both a "name" and a "path" attribute the strip is left as it was.
  if (!description.get_attribute_string("name", name) || !description.get_attribute_string("path", path)) return;
  base::tString<base::BaseString> first = path;
  first += name;
  first += "_0.tga";
  SetFileName(first.c_str());
  // The frames' folder a scene's description names: through the door.
  m_file = base::ReadName("texture strip", "frame", first.c_str());
  // The corners start far out so the first frame's box replaces them. The far edges grow from
  // whatever m_bounds held before.
  m_bounds[0] = m_bounds[1] = 100000.0f;
  for (int n = 0;; ++n) {
    const base::tString<base::BaseString> file = GetFrameFileName(n);
    const base::FileName frame = FrameFile(n);
    base::cl_Bitmap32 bitmap;
    // The first missing number ends the strip; a frame that is there but unreadable is a fault.
    if (!base::FileExists(frame)) break;
    if (!base::tMultiFileFormatLoader<base::cl_Bitmap32>::LoadFileMultiFormat(frame, &bitmap)) {
      base::sys::Output("ERROR: strip frame '%s' cannot be read; the strip ends before it\n", file.c_str());
      break;
    }
    // Starting min at the size and max at 0 leaves min greater than max when no pixel has alpha.
    // For example, a lone visible pixel at (5, 7) gives a 1 × 1 box: it triggers the warning but
    // is still cut.
    int minX = bitmap.Width(), minY = bitmap.Height(), maxX = 0, maxY = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (bitmap.GetPixels()[y * bitmap.Width() + x].a != 0) {
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    if (maxX - minX <= 0 || maxY - minY <= 0)
      base::sys::Output("Warning: cl_TextureStrip::Compile at %s. MinX: %i, MaxX: %i, MinY: %i, MaxY: %i\n", file.c_str(),
                        minX, maxX + 1, minY, maxY + 1);
    // Without a visible pixel the box has a negative size: nothing to cut.
    if (maxX < minX || maxY < minY) continue;
    base::cl_Bitmap32 crop;
    // The image is cut to the box, for example x 10…49 gives width 40. The offset of (minX, minY)
    // puts its pixels back where they were in the frame when drawn.
    crop.CreateFromRegion(bitmap, minX, minY, maxX + 1, maxY + 1);
    cl_Image* image = new cl_Image;
    image->CreateFromBitmap(&crop, 0, 0, maxX + 1 - minX, maxY + 1 - minY, !uncompressed, true);
    image->SetOffset(static_cast<float>(minX), static_cast<float>(minY));
    m_frames.push_back(image);
    Extend(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(crop.Width() + minX),
           static_cast<float>(crop.Height() + minY));
  }
  // Only a missing frame 0 is reported here; frames that exist but show nothing were already
  // warned about.
  if (m_frames.empty() && !base::FileExists(FrameFile(0))) ReportNoFrames();
  m_bounds[2] -= m_bounds[0];
  m_bounds[3] -= m_bounds[1];
}

// ---- Playback

void cl_TextureStrip::SetPlayMode(int mode, float speed) {
  m_speed = speed;
  m_playMode = mode;
  m_playing = mode != PLAY_RANDOM_PAUSE;
}

// For example, SetPlaying(false, 7) keeps the current play state and sets a target. Update then
// advances until the frame's whole part is 7 and stops at exactly 7.0.
void cl_TextureStrip::SetPlaying(bool play, int frame, bool jump) {
  if (play || frame == -1) {
    m_playing = play;
    if (play) m_targetFrame = -1;
  } else if (jump) {
    m_position = static_cast<float>(frame);
  } else {
    m_targetFrame = frame;
  }
}

void cl_TextureStrip::RestartPause() {
  m_pauseElapsed = 0.0f;
  m_pauseLength = base::RandBetween(m_pauseMin, m_pauseMax);
  m_position = 0.0f;
}

void cl_TextureStrip::SetFade(bool in) {
  m_shown = in;
  m_fadeState = in ? FADE_IN : FADE_OUT;
  m_alpha = in ? 0.0f : kOpaque;
}

void cl_TextureStrip::Update(float dt) {
  const float count = static_cast<float>(m_frames.size());
  // The target check comes before advancing, so the strip stops on the target frame at its whole
  // value.
  if (m_playing || m_targetFrame != -1) {
    if (m_targetFrame != -1 && Truncate(m_position) == m_targetFrame) {
      m_playing = false;
      m_position = static_cast<float>(m_targetFrame);
      m_targetFrame = -1;
      return;
    }
    m_position += m_speed * kStepsPerSecond * dt;
  }
  if (m_playMode == PLAY_RANDOM_PAUSE) {
    m_pauseElapsed += dt;
    // When a playing strip reaches the last frame while fully opaque, it starts fading out. For
    // example, with 8 frames this happens once the position is at least 7.
    if (m_playing && count - 1.0f <= m_position && m_alpha == kOpaque) m_fadeState = FADE_OUT, m_alpha = kOpaque;
    // A length of 0 asks for a new one, but only while the strip rests: a drawn length of 0
    // (pause range 0 … 0) would otherwise be drawn again on every update and the strip would
    // never fade in again.
    const bool resting = !m_playing && m_fadeState == FADE_STEADY;
    if (m_pauseLength == 0.0f && resting) {
      m_alpha = 0.0f;
      m_pauseElapsed = 0.0f;
      m_pauseLength = base::RandBetween(m_pauseMin, m_pauseMax);
      m_position = 0.0f;
      if (m_pauseLength != 0.0f) return;
    }
    // The next showing begins only when the pause has run out and the strip is wholly transparent:
    // it rewinds and fades in.
    if ((m_pauseLength < m_pauseElapsed || (m_pauseLength == 0.0f && resting)) && m_alpha == 0.0f) {
      m_position = 0.0f;
      m_fadeState = FADE_IN;
      m_alpha = 0.0f;
    }
  }
  // The check uses > count, not ≥. Looping subtracts the count, so 8.3 of 8 frames becomes 0.3.
  // Other modes stop with the position past the end, and SelectFrames then shows the last frame.
  if (m_position > count) {
    if (m_playMode == PLAY_LOOP) m_position -= count;
    else m_playing = false;
  }
  if (m_fadeState == FADE_IN) {
    m_alpha += kOpaque * dt;
    if (m_alpha > kOpaque) {
      m_alpha = kOpaque, m_fadeState = FADE_STEADY;
      // In random-pause mode, playback starts only once the fade-in is complete.
      if (m_playMode == PLAY_RANDOM_PAUSE) m_playing = true;
    }
  } else if (m_fadeState == FADE_OUT) {
    m_alpha -= kOpaque * dt;
    if (m_alpha < 0.0f) {
      m_alpha = 0.0f, m_fadeState = FADE_STEADY;
      // After a random-pause fade-out the strip rewinds and draws a new pause length, so the next
      // showing waits for it.
      if (m_playMode == PLAY_RANDOM_PAUSE) {
        m_position = 0.0f;
        m_playing = false;
        RestartPause();
      }
    }
  }
}

// ---- Drawing

void cl_TextureStrip::SelectFrames(int index) {
  const int count = static_cast<int>(m_frames.size());
  if (count == 0) return;
  // In C++ a negative index keeps its sign under %, and the clamp below maps it to 0. For example,
  // looping 8 frames, index 10 gives frame 2 and next frame 3. Index 7 gives next frame 0 when
  // looping and none otherwise.
  if (m_playMode == PLAY_LOOP) index %= count;
  if (index >= count) index = count - 1;
  if (index < 0) index = 0;  // a negative position shows the first frame
  m_frameIndex = index;
  m_current = m_frames[static_cast<size_t>(index)];
  if (index + 1 < count) m_next = m_frames[static_cast<size_t>(index) + 1];
  else m_next = m_playMode == PLAY_LOOP ? m_frames[0] : nullptr;
}

void cl_TextureStrip::DrawFrame(float x, float y, float position, float scale) {
  const int index = m_firstFrameOnly ? 0 : Truncate(position);
  m_frameIndex = index;
  SelectFrames(index);
  // The fraction of the position weights the cross-fade between the current and next frames.
  const float f = position - static_cast<float>(index);
  auto draw = [&](cl_Image* image) {
    if (image) DrawImage(image, x, y, scale);
  };
  auto withAlpha = [&](float value) {
    SetBlendNone();
    SetFilterLinear();
    SetBlendAlphaTextureColor(AlphaByte(value), true);
  };
  // When fully shown and blurring, the current frame is drawn at (1 − f) × 255, then again with
  // its texture alpha, then the next frame at the rest. For example, f = 0.25 gives 191 and 63.
  // When fading or hidden, only the current frame is drawn, at the fade alpha.
  if (m_shown && m_alpha >= kOpaque) {
    if (m_useBlur && m_current) withAlpha((1.0f - f) * 255.0f), draw(m_current);
    if (m_current) {
      SetBlendNone();
      SetFilterLinear();
      SetBlendAlpha(true);
      draw(m_current);
    }
    if (m_useBlur && m_next) withAlpha(255.0f - (1.0f - f) * 255.0f), draw(m_next);
  } else if (m_current) {
    withAlpha(m_alpha);
    draw(m_current);
  }
  // Blending is left off for whatever draws next.
  SetBlendNone();
}

bool cl_TextureStrip::IsInside(float px, float py, float scale) const {
  // The edges are inclusive and scaled. For example, bounds (10, 20, 40, 30) at scale 2 accept x
  // from 20 to 100 and y from 40 to 100.
  return m_bounds[0] * scale <= px && px <= (m_bounds[0] + m_bounds[2]) * scale && m_bounds[1] * scale <= py &&
         py <= (m_bounds[1] + m_bounds[3]) * scale;
}

// ---- Record

void cl_TextureStrip::Write(base::File* file) {
  if (!file) return;
  m_baseName.Write(file);
  m_extension.Write(file);
  file->write_int(m_playMode);
  // The four bounds floats are written as 16 bytes, in the order Read takes them back.
  file->write(m_bounds, 16);
  file->write(&m_speed, 4);
  file->write(&m_pauseMin, 4);
  file->write(&m_pauseMax, 4);
  const unsigned char blur = m_useBlur ? 1 : 0;
  file->write(&blur, 1);
  file->write_int(static_cast<int>(m_frames.size()));
  for (cl_Image* frame : m_frames) frame->Write(file);
}

void cl_TextureStrip::Read(base::File* file) {
  // Frames go first, so every early return leaves the strip without frames. The settings are read
  // into locals and only replace the members once every frame has been read.
  DeleteFrames();
  if (!file) return;
  base::tString<base::BaseString> baseName, extension;
  int mode = 0;
  float bounds[4], speed = 0.0f, pauseMin = 0.0f, pauseMax = 0.0f;
  unsigned char blur = 0;
  // The string readers reject lengths past the end with their own line.
  if (!baseName.Read(file) || !extension.Read(file)) return;
  if (!(file->read(&mode, 4) && file->read(bounds, 16) && file->read(&speed, 4) && file->read(&pauseMin, 4) &&
        file->read(&pauseMax, 4) && file->read(&blur, 1))) {
    file->report_error("strip record '%s' ends inside its settings (offset %d)", baseName.c_str(),
                       file->get_current_position());
    return;
  }
  int count = 0;
  // Each frame's least record size, 285 bytes, is given as the least size of a list entry.
  if (!file->read_length(count, kMinImageRecord, "strip frame list")) return;
  std::vector<cl_Image*> frames;
  for (int i = 0; i < count; ++i) {
    cl_Image* image = new cl_Image;
    image->Read(file);
    frames.push_back(image);
    // On a damaged frame record, every image read so far is deleted and the strip keeps none.
    if (file->has_error()) {
      for (cl_Image* frame : frames) delete frame;
      return;
    }
  }
  m_baseName = baseName, m_extension = extension;
  m_playMode = mode;
  std::copy(bounds, bounds + 4, m_bounds);
  m_speed = speed, m_pauseMin = pauseMin, m_pauseMax = pauseMax;
  m_useBlur = true;  // the stored byte is not honoured: every stored strip cross-fades
  m_frames.swap(frames);
  // The old current and next pointers referred to frames deleted above.
  m_current = m_next = nullptr;
  m_frameIndex = 0;
  m_playing = mode != PLAY_RANDOM_PAUSE;
}

}  // namespace gfx
