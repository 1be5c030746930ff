// The texture resource: loading, the bitmap path, drawing and the record.
#include "graphics/Texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/data/Variant.h"
#include "base/file/DataPath.h"
#include "base/math/VectorTools.h"
#include "base/resource/ResourceMgr.h"
#include "base/system.h"
#include "platform/gpu/Device.h"
#include "platform/gpux/TextureLoad.h"
#include "win32dx9/DX9GraphicsDevice.h"
#include "win32dx9/DynamicBuffer.h"

namespace gfx {

namespace {

// Bytes of a record after the name and the data: format, width, height, centre.
constexpr int kRecordTail = 5 * 4;

// -1 until read; then the "Display" element's "LowRes" (0 when absent).
int g_lowRes = -1;

// The setting is read from the config on the first call only and cached as 0 or 1, so later config
// changes are not seen until ResetLowResFlag sets g_lowRes back to -1. A missing "Display"
// element, a missing attribute or a value of 0 all give false.
bool LowRes() {
  if (g_lowRes < 0) {
    const base::Variant* display = base::sys::GetConfig().get_element("Display");
    int value = 0;
    g_lowRes = display && display->get_attribute_int("LowRes", value) && value != 0 ? 1 : 0;
  }
  return g_lowRes == 1;
}

// Sets both texture axes of the sampler to clamp, so edge texels are not wrapped in from the
// opposite side. Draw and DrawSprites clamp stages 0 and 1, while DrawRotated clamps only stage 0.
void ClampAddressing(gpu::Device* device, uint32_t sampler) {
  device->SetSamplerState(sampler, gpu::ss::AddressU, gpu::address::Clamp);
  device->SetSamplerState(sampler, gpu::ss::AddressV, gpu::address::Clamp);
}

}  // namespace

cl_Texture::cl_Texture() = default;

// Clear releases the device texture but keeps the file bytes, so they are emptied here separately.
cl_Texture::~cl_Texture() {
  Clear();
  m_fileData.clear();
}

// Only TEXTURE_VALID is dropped. FILE_VALID and BINARY_VALID stay, so Load can rebuild the device
// texture from what is kept.
void cl_Texture::ReleaseTexture() {
  if (m_texture) m_texture->Release();
  m_texture = nullptr;
  m_Status &= ~TEXTURE_VALID;
}

// The status becomes 0, but m_fileData, m_format and the pivot are left as they are. Callers that
// want an empty texture clear m_fileData themselves, as the destructor and Read do.
void cl_Texture::Clear() {
  ReleaseTexture();
  m_Status = 0;
  m_width = m_height = 0;
  m_fileName.clear();
  m_file = base::FileName();
}

// The next LowRes call reads the config again.
void cl_Texture::ResetLowResFlag() { g_lowRes = -1; }

// ---- Set-up

bool cl_Texture::SetFile(const base::FileName& file, uint32_t format) {
  // Clear zeroes the status, so bytes still held in m_fileData lose BINARY_VALID and Load reads
  // the newly named file from disk.
  Clear();
  m_file = file;
  m_fileName = file.c_str();
  m_Status |= FILE_VALID;
  m_format = format;
  return true;
}

// The status is only ORed, so a device texture that already exists stays, and Load keeps returning
// it without using these bytes.
bool cl_Texture::SetFileData(base::Binary& data) {
  m_Status |= BINARY_VALID;
  m_fileData.clear();
  m_fileData.cut(data);
  m_format = kFormatFromFile;
  return true;
}

bool cl_Texture::Init(base::StaticVariantIterator element) {
  SetFile(base::ResourceFileName(element), kFormatA8R8G8B8);
  element.get_attribute_float("x", m_centerX);
  element.get_attribute_float("y", m_centerY);
  return true;
}

void cl_Texture::SetCenterToMiddle() {
  // Example: a 64 × 32 texture gets the pivot (32, 16). The size is needed, so call this after
  // Load or CreateFromBitmap.
  m_centerX = m_width * 0.5f;
  m_centerY = m_height * 0.5f;
}

void cl_Texture::AdoptD3DTexture(gpu::Texture* texture, uint32_t width, uint32_t height) {
  // The adopted texture is owned from here on and released by ReleaseTexture. A null texture still
  // stores the size but leaves TEXTURE_VALID unset.
  ReleaseTexture();
  m_texture = texture;
  m_width = width;
  m_height = height;
  if (texture) m_Status |= TEXTURE_VALID;
}

// ---- Loading

bool cl_Texture::Load() {
  // Once made, the device texture is returned without touching any file, even if LowRes has
  // changed since.
  if (m_texture) return true;
  if (m_Status == 0) return false;
  // Example: "gfx/ui/logo.tga" is looked for as "gfx/ui/low/logo.dds", and "logo.tga" as
  // "low/logo.dds".
  if (LowRes() && !m_fileName.empty()) {
    base::tString<base::BaseString> candidate = base::StripPath(m_fileName);
    base::ReplaceFileExtension(candidate, "dds");
    base::tString<base::BaseString> path = base::ExtractPath(m_fileName);
    // A bare file name has its "low" folder beside it, not at the root.
    path += path.empty() ? "low/" : "/low/";
    path += candidate;
    candidate = path;
    // The low picture lies beside the file: given by whoever gave it.
    if (const base::FileName low = base::ReadBeside(m_file, candidate.c_str(), "low-resolution picture");
        base::FileExists(low)) {
      // Only an existing file replaces the name, so the later read and Write use the
      // low-resolution name.
      m_file = low;
      m_fileName = candidate;
    }
  }
  // Bytes given by SetFileData or Read are used as they are; the disk is read only when none are
  // held.
  if (!(m_Status & BINARY_VALID)) {
    if (!base::LoadFile(m_file, m_fileData, base::KIND_PICTURE)) {
      // Clearing every bit makes later calls stop at the status test instead of trying the disk
      // again.
      m_Status = 0;
      return false;
    }
    m_Status |= BINARY_VALID;
  }
  // The file's own format overrides the one given to SetFile, which only bitmap-made textures use.
  m_format = kFormatFromFile;
  return LoadFromMemory();
}

bool cl_Texture::LoadFromMemory() {
  gpu::Device* device = win32dx9::GetD3DDevice();
  if (!(m_Status & BINARY_VALID) || !device) return false;
  // Released before creating, so a failed reload leaves no device texture at all.
  ReleaseTexture();
  gpu::Texture* texture = nullptr;
  const uint32_t triangleMirror = gpux::filter::Triangle | 0x70000;
  const uint32_t result = gpux::CreateTextureFromFileInMemoryEx(
      device, m_fileData.get_buffer(), static_cast<size_t>(m_fileData.size()), gpux::kDefault, gpux::kDefault, 0, 0,
      m_format, gpu::pool::Managed, triangleMirror, triangleMirror, 0, nullptr, &texture, m_fileName.c_str());
  // BINARY_VALID stays set after a failure, so each later Load tries the same bytes again and logs
  // again.
  if (gpu::Failed(result) || !texture) {
    base::sys::Output("ERROR: failed to load texture %s from memory.\n", m_fileName.c_str());
    return false;
  }
  // The size is taken from the created texture, which can differ from the image file's own size.
  AdoptD3DTexture(texture, texture->Width(), texture->Height());
  return true;
}

bool cl_Texture::CreateFromBitmap(const base::cl_Bitmap32* bitmap, int sx, int sy, int width, int height) {
  // Clear keeps m_format, so the texture uses the format last set, which is kFormatFromFile after
  // any Load.
  Clear();
  gpu::Device* device = win32dx9::GetD3DDevice();
  if (!bitmap || !device) return false;
  // Example: width -1 and height 20 on a 100 × 50 bitmap give a 100 × 20 texture.
  const int w = width == -1 ? bitmap->Width() : width, h = height == -1 ? bitmap->Height() : height;
  if (w < 1 || h < 1) return false;
  gpu::Texture* texture = nullptr;
  if (gpu::Failed(device->CreateTexture(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, 0, m_format,
                                        gpu::pool::Managed, &texture)))
    return false;
  gpu::LockedRect locked{};
  if (gpu::Failed(texture->LockRect(0, &locked, nullptr, 0))) {
    texture->Release();
    return false;
  }
  // Checked before any texel is written. On failure the texture is unlocked and released, and
  // nothing is adopted.
  if (!gpu::FitsLock(locked, uint64_t(w) * 4, uint64_t(h), "a texture from a bitmap")) {
    texture->UnlockRect(0);
    texture->Release();
    return false;
  }
  for (int y = 0; y < h; ++y) {
    // Rows advance by the lock's pitch, which may be wider than w × 4 bytes.
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(locked.bits) + y * locked.pitch);
    for (int x = 0; x < w; ++x) row[x] = bitmap->Point(sx + x, sy + y).value();
  }
  texture->UnlockRect(0);
  AdoptD3DTexture(texture, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  // Overwrites the status so no file or bytes are recorded. Once the device texture is released,
  // the status is 0 and Load returns false.
  m_Status = TEXTURE_VALID;
  return true;
}

// ---- Use

uint32_t cl_Texture::Bind(uint32_t stage) {
  gpu::Device* device = win32dx9::GetD3DDevice();
  if (!device) return gpu::kErrInvalidCall;
  // Load's result is ignored. When loading fails, m_texture is null and the stage is set to no
  // texture.
  Load();
  return device->SetTexture(stage, m_texture);
}

void cl_Texture::DrawRect(float x, float y, float scale, float rect[4]) const {
  // Example: a 64-wide texture with pivot x 32, drawn at x 100 with scale 2, has left (100 − 32) ×
  // 2 − 0.5 = 135.5 and right 135.5 + 128 = 263.5.
  rect[0] = (x - m_centerX) * scale - 0.5f, rect[1] = (y - m_centerY) * scale - 0.5f;
  rect[2] = rect[0] + m_width * scale, rect[3] = rect[1] + m_height * scale;
}

void cl_Texture::Draw(float x, float y, float scale) {
  gpu::Device* device = win32dx9::GetD3DDevice();
  if (!Load() || !device) return;
  ClampAddressing(device, 0);
  // Stage 1 is clamped too, but it keeps whatever texture it already had.
  ClampAddressing(device, 1);
  device->SetTexture(0, m_texture);
  float r[4];
  DrawRect(x, y, scale, r);
  namespace rec = win32dx9::rec;
  rec::BitmapAddQuad();
  rec::BitmapAddVertex(r[0], r[1], 0.0f, 0.0f, 0xFFFFFFFFu);
  rec::BitmapAddVertex(r[2], r[1], 1.0f, 0.0f, 0xFFFFFFFFu);
  rec::BitmapAddVertex(r[2], r[3], 1.0f, 1.0f, 0xFFFFFFFFu);
  rec::BitmapAddVertex(r[0], r[3], 0.0f, 1.0f, 0xFFFFFFFFu);
  rec::BitmapFlush();
}

void cl_Texture::DrawSprites(const st_Sprite* sprites, size_t count) {
  gpu::Device* device = win32dx9::GetD3DDevice();
  if (!sprites || count == 0 || !Load() || !device) return;
  // Kept between frames: drawing allocates nothing once the particles have been drawn once.
  static std::vector<win32dx9::DIFFBITMAPVERTEX> vertices;
  vertices.clear();
  for (size_t i = 0; i < count; ++i) {
    const st_Sprite& s = sprites[i];
    float r[4];
    // x and y are divided by scale because DrawRect multiplies (x − centre) by scale. Example: x
    // 200, scale 2, centre 16 gives (100 − 16) × 2 − 0.5 = 167.5.
    DrawRect(s.x / s.scale, s.y / s.scale, s.scale, r);
    // The triangles of a recorded quad, in its order.
    const win32dx9::DIFFBITMAPVERTEX a{r[0], r[1], 0.5f, 0.5f, s.colour, 0.0f, 0.0f},
        b{r[2], r[1], 0.5f, 0.5f, s.colour, 1.0f, 0.0f}, c{r[2], r[3], 0.5f, 0.5f, s.colour, 1.0f, 1.0f},
        d{r[0], r[3], 0.5f, 0.5f, s.colour, 0.0f, 1.0f};
    // Each sprite adds six vertices as two triangles, a-b-c and a-c-d, which is why the primitive
    // count below is count × 2.
    vertices.insert(vertices.end(), {a, b, c, a, c, d});
  }
  ClampAddressing(device, 0);
  ClampAddressing(device, 1);
  device->SetTexture(0, m_texture);
  // The vertex format must match DIFFBITMAPVERTEX's layout, since DrawPrimitiveUP reads the
  // vector's memory directly.
  device->SetFVF(win32dx9::kFvfDiffBitmap);
  device->DrawPrimitiveUP(gpu::prim::TriangleList, static_cast<uint32_t>(count * 2), vertices.data(),
                          sizeof(win32dx9::DIFFBITMAPVERTEX));
}

void cl_Texture::DrawBlended(cl_Texture* second, float x, float y, float scale) {
  gpu::Device* device = win32dx9::GetD3DDevice();
  // If either texture fails to load, nothing is drawn.
  if (!second || !device || !Load() || !second->Load()) return;
  float r[4];
  DrawRect(x, y, scale, r);
  // Only this texture's size and pivot set the rectangle; the second texture is stretched over the
  // same rectangle whatever its own size.
  const float left = r[0], top = r[1], right = r[2], bottom = r[3];
  ClampAddressing(device, 0);
  device->SetTexture(0, m_texture);
  ClampAddressing(device, 1);
  device->SetTexture(1, second->m_texture);
  namespace rec = win32dx9::rec;
  rec::DoubleTexAddQuad();
  rec::DoubleTexAddVertex(left, top, 0.0f, 0.0f);
  rec::DoubleTexAddVertex(right, top, 1.0f, 0.0f);
  rec::DoubleTexAddVertex(right, bottom, 1.0f, 1.0f);
  rec::DoubleTexAddVertex(left, bottom, 0.0f, 1.0f);
  rec::DoubleTexFlush();
}

void cl_Texture::DrawRotated(float x, float y, float angle, float scale) {
  // The pivot comes from the centre as it stands before Load, with DrawRect's half-pixel shift.
  // Unlike in Draw, it is not scaled.
  const base::tVector2<float> pivot(x + m_centerX - 0.5f, y + m_centerY - 0.5f);
  gpu::Device* device = win32dx9::GetD3DDevice();
  if (!Load() || !device) return;
  ClampAddressing(device, 0);
  device->SetTexture(0, m_texture);
  const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
  // The corners are taken relative to the pivot, so the quad turns about it; scale is applied
  // after turning.
  const base::tVector2<float> corners[4] = {
      {-m_centerX, -m_centerY}, {w - m_centerX, -m_centerY}, {w - m_centerX, h - m_centerY}, {-m_centerX, h - m_centerY}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  win32dx9::rec::BitmapAddQuad();
  for (int i = 0; i < 4; ++i) {
    const base::tVector2<float> p = pivot + base::RotateVec2(corners[i], angle) * scale;
    win32dx9::rec::BitmapAddVertex(p.x, p.y, uv[i][0], uv[i][1], 0xFFFFFFFFu);
  }
  win32dx9::rec::BitmapFlush();
}

// ---- Record

void cl_Texture::Write(base::File* file) {
  if (!file) return;
  // Loading first makes a file-named texture hold its bytes and size. If loading fails, the record
  // is written from whatever is held.
  Load();
  m_fileName.Write(file);
  m_fileData.Write(file);
  file->write_int(static_cast<int>(m_format));
  file->write_int(static_cast<int>(m_width));
  file->write_int(static_cast<int>(m_height));
  // Raw 4-byte floats, matching the record's f32 fields and kRecordTail.
  file->write(&m_centerX, 4);
  file->write(&m_centerY, 4);
}

void cl_Texture::Read(base::File* file) {
  // Everything from an earlier record is dropped first, so a read that fails partway never leaves
  // a mix of old and new fields.
  Clear();
  m_fileData.clear();
  if (!file) return;
  // The name and data readers reject lengths past the end (with their own line).
  if (!m_fileName.Read(file) || !m_fileData.Read(file)) {
    Clear();
    m_fileData.clear();
    return;
  }
  // Checked up front, so the five fixed-size reads below cannot run past the end.
  if (file->get_remaining() < kRecordTail) {
    file->report_error("texture record '%s' ends before its size fields (offset %d)", m_fileName.c_str(),
                       file->get_current_position());
    Clear();
    m_fileData.clear();
    return;
  }
  m_format = static_cast<uint32_t>(file->read_int());
  m_width = static_cast<uint32_t>(file->read_int());
  m_height = static_cast<uint32_t>(file->read_int());
  file->read(&m_centerX, 4);
  file->read(&m_centerY, 4);
  // The status is rebuilt from what was read. No device texture is made here, and Load replaces
  // the stored width and height when it makes one.
  m_Status = 0;
  // A record's name is read from a cache: what it leads to is read through the door.
  if (!m_fileName.empty()) {
    // The stored name is resolved through ReadName with the name of the file being read.
    m_file = base::ReadName(file->get_name().c_str(), "texture record: file", m_fileName.c_str());
    m_Status |= FILE_VALID;
  }
  // With bytes present, Load never reads the disk; the name then serves for messages and the
  // low-resolution lookup.
  if (m_fileData.size() > 0) m_Status |= BINARY_VALID;
}

// ---- Helpers

cl_Texture* TextureExists(const char* label) { return base::tResourceType<cl_Texture>::Get(label); }

base::cl_Bitmap32* CreateBitmapFromTexture(gpu::Texture* texture) {
  gpu::SurfaceDesc desc{};
  if (!texture || gpu::Failed(texture->GetLevelDesc(0, &desc))) return nullptr;
  // Only 32-bit formats are accepted, because rows are copied at four bytes per texel. For
  // X8R8G8B8 the unused byte is copied as it is.
  if (desc.format != gpu::fmt::A8R8G8B8 && desc.format != gpu::fmt::X8R8G8B8) return nullptr;
  gpu::LockedRect locked{};
  if (gpu::Failed(texture->LockRect(0, &locked, nullptr, gpu::lock::ReadOnly))) return nullptr;
  if (!gpu::FitsLock(locked, uint64_t(desc.width) * 4, desc.height, "a bitmap from a texture")) {
    texture->UnlockRect(0);
    return nullptr;
  }
  // The bitmap is created only after every check has passed, so the failure paths allocate
  // nothing.
  base::cl_Bitmap32* bitmap = new base::cl_Bitmap32;
  bitmap->Create(static_cast<int>(desc.width), static_cast<int>(desc.height));
  // Copied row by row because the lock's pitch can be wider than width × 4.
  for (int y = 0; y < bitmap->Height(); ++y)
    std::memcpy(bitmap->Pixel(0, y), static_cast<unsigned char*>(locked.bits) + y * locked.pitch,
                static_cast<size_t>(bitmap->Width()) * 4);
  texture->UnlockRect(0);
  return bitmap;
}

}  // namespace gfx
