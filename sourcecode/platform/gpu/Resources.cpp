// Textures, surfaces, vertex and index buffers, declarations and shaders.
// Textures keep a memory copy of every level (what LockRect hands out) and upload it to GL when
// next drawn; a static texture then lets its copy go and reads GL back when locked again, and
// render targets live in GL only and are read back on lock.
#include <algorithm>
#include <cstring>

#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/Dxt.h"
#include "platform/gpu/Log.h"

namespace gpu {
namespace {

constexpr GLenum kCompressedDxt1 = 0x83F1, kCompressedDxt3 = 0x83F2, kCompressedDxt5 = 0x83F3;

GLenum CompressedGlFormat(uint32_t format) {
  // Any format other than DXT1 or DXT3 yields the DXT5 value.
  return format == fmt::DXT1 ? kCompressedDxt1 : format == fmt::DXT3 ? kCompressedDxt3 : kCompressedDxt5;
}

bool IsTextureFormat(uint32_t format) {
  return format == fmt::A8R8G8B8 || format == fmt::X8R8G8B8 || format == fmt::A8 || IsCompressed(format);
}

// Counts the levels from full size down to 1x1, halving each side and never going below 1. For
// example, 8x2 gives 8x2, 4x1, 2x1 and 1x1, which is 4 levels.
uint32_t FullChain(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++levels;
  }
  return levels;
}

size_t LevelBytes(uint32_t format, uint32_t width, uint32_t height) {
  // Bytes of a tightly packed level: RowPitch of one row times the RowCount rows of the format.
  return size_t(RowPitch(format, width)) * RowCount(format, height);
}

// Reads a render-target level from GL into memory, rows top first.
void ReadLevel(DeviceImpl* d, Texture* texture, uint32_t name, uint32_t level, uint32_t width, uint32_t height,
               uint8_t* out) {
  // Attaches the level to the device's read framebuffer, reads it, then detaches and unbinds, so
  // the next draw starts without this texture attached.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d->readFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, GLint(level));
  d->ReadPixels(GLsizei(width), GLsizei(height), out);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // X8R8G8B8 has no alpha of its own, so each 4-byte pixel's fourth byte is forced to 0xFF,
  // whatever GL held there.
  if (texture->Format() == fmt::X8R8G8B8)
    for (size_t i = 0; i < size_t(width) * height; ++i) out[i * 4 + 3] = 0xFF;
}

}  // namespace

void SetFormatSwizzle(uint32_t format) {
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  // X8R8G8B8 carries no alpha, so samplers read alpha as one.
  if (format == fmt::X8R8G8B8) swizzle[3] = GL_ONE;
  // A8 is stored in GL's red channel (GL_R8 on upload), so colour reads zero and alpha comes from
  // red.
  if (format == fmt::A8) swizzle[0] = swizzle[1] = swizzle[2] = GL_ZERO, swizzle[3] = GL_RED;
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

bool FitsLock(const LockedRect& locked, uint64_t rowBytes, uint64_t rows, const char* what) {
  // A write fits only if the lock has bits, no more rows and no wider rows than it granted, and a
  // row no wider than its pitch; anything else is logged and refused.
  if (locked.bits && rowBytes <= locked.rowBytes && rows <= locked.rows && rowBytes <= uint64_t(int64_t(locked.pitch)))
    return true;
  Misfit("%s: %llu rows of %llu bytes do not fit a lock of %u rows of %u bytes at pitch %d", what ? what : "a write",
         static_cast<unsigned long long>(rows), static_cast<unsigned long long>(rowBytes), locked.rows, locked.rowBytes,
         locked.pitch);
  return false;
}

// ---- Holdings
namespace {

// All devices are used from one thread (Device.h).
Holdings g_holdings;

// Counts the levels of a texture just made.
void HoldTexture(uint64_t bytes, uint64_t* held) {
  *held = bytes;
  // The amount is kept in the resource's own field so its destructor subtracts exactly what was
  // added.
  g_holdings.textureBytes += bytes;
}

}  // namespace

Holdings GetHoldings() { return g_holdings; }

// ---- Textures

Texture::Texture(DeviceImpl* device, uint32_t format, uint32_t usage, uint32_t pool)
    : device_(device), format_(format), usage_(usage), pool_(pool) {
  ++g_holdings.textures;
}

Texture::~Texture() {
  --g_holdings.textures;
  g_holdings.textureBytes -= heldBytes_;
  if (name_) glDeleteTextures(1, &name_);
  // Only resources counted as default pool at creation give back their count, and only while their
  // device still exists.
  if (counted_ && DeviceAlive(device_)) --device_->liveDefaultPool;
}

Texture* Internal::NewRenderTexture(DeviceImpl* d, uint32_t width, uint32_t height, uint32_t format) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // Zero or oversized sides yield null; CreateTexture reports that as out of video memory.
  if (width == 0 || height == 0 || width > uint32_t(maxSize) || height > uint32_t(maxSize)) return nullptr;
  Texture* t = new Texture(d, format, usage::RenderTarget, pool::Default);
  // The level's data stays empty: a render target's pixels live in GL and are read into memory
  // only on lock.
  t->levels_.push_back({width, height, {}});
  t->levels_.back().pitch = RowPitch(format, width);
  glGenTextures(1, &t->name_);
  glBindTexture(GL_TEXTURE_2D, t->name_);
  d->TexImage(0, GL_RGBA8, GLsizei(width), GLsizei(height), GL_BGRA, nullptr, true);
  // One level only, so GL samples the texture without wanting a mip chain.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  SetFormatSwizzle(format);
  HoldTexture(t->SceneBytes(), &t->heldBytes_);
  return t;
}

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                             uint32_t pool, Texture** out) {
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width == 0 || height == 0 || width > uint32_t(maxSize) || height > uint32_t(maxSize) ||
      !IsTextureFormat(format) || pool > pool::Scratch)
    return kErrInvalidCall;
  if (usage & usage::RenderTarget) {
    // Render targets must be default pool, 32-bit ARGB or XRGB, and single level (0 or 1 asked).
    if (pool != pool::Default || (format != fmt::A8R8G8B8 && format != fmt::X8R8G8B8) || levels > 1)
      return kErrInvalidCall;
    Texture* t = Internal::NewRenderTexture(impl_.get(), width, height, format);
    if (!t) return kErrOutOfVideoMemory;
    t->counted_ = true;
    ++impl_->liveDefaultPool;
    *out = t;
    return kOk;
  }
  const uint32_t chain = FullChain(width, height);
  // Zero asks for the full chain; more than the chain is clamped to it. For example, 256x64 with 0
  // gives 9 levels.
  levels = levels == 0 ? chain : std::min(levels, chain);
  Texture* t = new Texture(impl_.get(), format, usage, pool);
  // Dynamic uncompressed levels get aligned rows and spare room so each row starts on a
  // kDynamicRowAlign boundary.
  const bool padded = (usage & usage::Dynamic) && !IsCompressed(format);
  uint32_t w = width, h = height;
  for (uint32_t i = 0; i < levels; ++i) {
    Texture::Level& l = t->levels_.emplace_back(Texture::Level{w, h, {}});
    if (padded) {
      // The pitch rounds up to the alignment: with an alignment of 16, a 100-byte row gets a pitch
      // of 112.
      l.pitch = (RowPitch(format, w) + kDynamicRowAlign - 1) / kDynamicRowAlign * kDynamicRowAlign;
      // Spare rows follow the level, and alignment minus one extra bytes leave room to shift the
      // start.
      l.data.assign(size_t(l.pitch) * (h + kDynamicSpareRows) + kDynamicRowAlign - 1, 0);
      // Offset that moves the first row to an aligned address: with an alignment of 16 and data 5
      // bytes past a boundary, start is 11; already aligned gives 0.
      l.start = (kDynamicRowAlign - reinterpret_cast<uintptr_t>(l.data.data()) % kDynamicRowAlign) % kDynamicRowAlign;
    } else {
      l.pitch = RowPitch(format, w);
      l.data.assign(LevelBytes(format, w, h), 0);
    }
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  // Nothing is in GL yet; the next upload sends every level.
  t->dirty_ = true;
  HoldTexture(t->SceneBytes(), &t->heldBytes_);
  if (pool == pool::Default) {
    t->counted_ = true;
    ++impl_->liveDefaultPool;
  }
  *out = t;
  return kOk;
}

// Sends the memory copy of every level to GL, decoding DXT when the driver cannot take it.
void DeviceImpl::UploadTexture(Texture& t) {
  // Render targets are drawn into by GL and have no memory copy to send.
  if (!t.dirty_ || (t.usage_ & usage::RenderTarget)) return;
  t.dirty_ = false;
  if (!t.name_) {
    glGenTextures(1, &t.name_);
    // A fresh GL name has no storage yet, so this upload must allocate it instead of replacing
    // contents.
    t.stored_ = false;
  }
  glBindTexture(GL_TEXTURE_2D, t.name_);
  // Limits sampling to the levels actually made, so a short chain still counts as complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.levels_.size() - 1));
  SetFormatSwizzle(t.format_);
  // Blocks go to GL as they are only when the driver takes DXT and software decoding is not
  // forced.
  const bool native = nativeDxt && !softwareDxt;
  // The storage is made once; later uploads (a video frame, a glyph page) only replace the
  // contents, which spares the driver a new allocation per upload. A scene may read the storage
  // a replacing upload changes; new storage no scene has read.
  const bool replace = t.stored_;
  t.stored_ = true;
  auto upload = [this, replace](GLint level, GLsizei w, GLsizei h, GLint internal, GLenum format, const void* data,
                                GLint rowLength) {
    // A row length is set only when memory rows are longer than the level's width, and reset to 0
    // after so later transfers read tightly.
    if (rowLength != w) glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    if (replace)
      TexSubImage(level, Rect{0, 0, w, h}, format, data);
    else
      TexImage(level, internal, w, h, format, data, true);
    if (rowLength != w) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  };
  // Where only part of a level changed since GL took it, that part alone replaces GL's.
  auto uploadChanged = [this, replace](GLint level, const Texture::Level& l, GLenum format, uint32_t pixelBytes) {
    const Rect& c = l.changed;
    // Falls back to a whole-level upload for first storage, an empty changed area, or one that
    // covers the whole level.
    if (!replace || c.right <= 0 || (uint32_t(c.right - c.left) == l.width && uint32_t(c.bottom - c.top) == l.height))
      return false;
    // GL walks the memory copy at its own pitch, counted in pixels, from the changed area's
    // top-left pixel.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(l.pitch / pixelBytes));
    TexSubImage(level, c, format, l.data.data() + l.start + size_t(c.top) * l.pitch + size_t(c.left) * pixelBytes);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
  };
  std::vector<uint32_t> decoded;
  for (size_t i = 0; i < t.levels_.size(); ++i) {
    Texture::Level& l = t.levels_[i];
    const GLint level = GLint(i);
    const GLsizei w = GLsizei(l.width), h = GLsizei(l.height);
    // GL reads the level's rows (or blocks) from the memory copy at its pitch.
    const uint64_t rows = RowCount(t.format_, l.height), rowBytes = RowPitch(t.format_, l.width);
    // Refuses a level whose last row would run past its memory copy, before GL reads from it.
    if (rowBytes > l.pitch || l.start + (rows - 1) * l.pitch + rowBytes > l.data.size()) {
      Misfit("upload of level %zu (%ux%u): %llu rows of %llu bytes at pitch %u pass its %zu bytes", i, l.width, l.height,
             static_cast<unsigned long long>(rows), static_cast<unsigned long long>(rowBytes), l.pitch, l.data.size());
      return;
    }
    const Rect& c = l.changed;
    // A changed area is checked only when set (right above 0) and must lie inside the level and be
    // non-empty.
    if (c.right > 0 && (c.left < 0 || c.top < 0 || c.right > w || c.bottom > h || c.left >= c.right || c.top >= c.bottom)) {
      Misfit("upload of {%d,%d,%d,%d} of a %ux%u level", c.left, c.top, c.right, c.bottom, l.width, l.height);
      return;
    }
    if (IsCompressed(t.format_)) {
      if (native) {
        if (replace)
          CompressedTexSubImage(level, w, h, CompressedGlFormat(t.format_), GLsizei(l.data.size()), l.data.data());
        else
          CompressedTexImage(level, CompressedGlFormat(t.format_), w, h, GLsizei(l.data.size()), l.data.data(), true);
      } else {
        // One buffer of 32-bit pixels is reused for each decoded level; the top level is the
        // largest it needs.
        decoded.resize(size_t(l.width) * l.height);
        DecodeDxt(t.format_, l.width, l.height, l.data.data(), l.data.size(), decoded.data());
        // Decoded pixels are tightly packed, so the row length equals the width.
        upload(level, w, h, GL_RGBA8, GL_BGRA, decoded.data(), w);
      }
    } else if (t.format_ == fmt::A8) {
        if (!uploadChanged(level, l, GL_RED, 1))
        upload(level, w, h, GL_R8, GL_RED, l.data.data() + l.start, GLint(l.pitch));
    } else if (!uploadChanged(level, l, GL_BGRA, 4)) {
      upload(level, w, h, GL_RGBA8, GL_BGRA, l.data.data() + l.start, GLint(l.pitch / 4));
    }
    // The level now matches GL; later unlocks start a new changed area.
    l.changed = Rect{0, 0, 0, 0};
  }
  // Once uploaded, a static texture may drop its memory copy.
  ReleaseTextureCopy(t);
}

void DeviceImpl::ReleaseTextureCopy(Texture& t) {
  // With a software renderer GL's copy is process memory too, and the two made every picture
  // count twice. A static texture lets its copy go; DXT decoded here stays, since GL could not
  // give its blocks back.
  const bool locked = std::any_of(t.levels_.begin(), t.levels_.end(), [](const Texture::Level& l) { return l.locked; });
  const bool native = nativeDxt && !softwareDxt;
  // The copy stays while an upload is pending, before GL has storage, while any level is locked,
  // for dynamic, render-target, read-back or scratch/system textures, and for DXT decoded here.
  if (t.dirty_ || !t.stored_ || locked || !t.CopyMayGo() || (IsCompressed(t.format_) && !native)) return;
  // Swapping with an empty vector frees the capacity; clear would keep it.
  for (Texture::Level& l : t.levels_) std::vector<uint8_t>().swap(l.data);
  // Marks that the next LockRect must read GL back before handing out pointers.
  t.inGl_ = true;
}

void DeviceImpl::ReadBackTexture(Texture& t) {
  t.inGl_ = false;
  // A texture read back once keeps its copy from then on, since CopyMayGo refuses it.
  t.keepCopy_ = true;
  glBindTexture(GL_TEXTURE_2D, t.name_);
  // Rows are read with no padding to match the tight pitch; 4 is restored after.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (size_t i = 0; i < t.levels_.size(); ++i) {
    Texture::Level& l = t.levels_[i];
    // Read-back levels are tightly packed from offset 0; only textures whose copy may go reach
    // here, and those never have padded rows.
    l.pitch = RowPitch(t.format_, l.width);
    l.start = 0;
    l.data.assign(LevelBytes(t.format_, l.width, l.height), 0);
    ReadTexLevel(GLint(i), t.format_, l.data.data());
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  stateDirty = true;  // bound here: the next draw binds its own again
}

uint64_t Texture::SceneBytes() const {
  uint64_t bytes = 0;
  const bool native = DeviceAlive(device_) && device_->nativeDxt && !device_->softwareDxt;
  for (const Level& l : levels_) {
    // Each side is rounded up to a multiple of 64. For example, a 100x30 level counts as 128x64,
    // an area of 8192.
    const uint64_t area = uint64_t((l.width + 63) / 64 * 64) * ((l.height + 63) / 64 * 64);
    // Native DXT1 counts half a byte per texel and DXT3/5 one; A8 one; everything else, decoded
    // DXT included, four. The 100x30 level is then 4096, 8192, 8192 or 32768 bytes.
    bytes += IsCompressed(format_) && native ? area / (format_ == fmt::DXT1 ? 2 : 1) : format_ == fmt::A8 ? area : area * 4;
  }
  return bytes;
}

bool Texture::CopyMayGo() const {
  // Only static textures that were never read back, in the managed or default pool, may give up
  // their memory copy.
  return !(usage_ & (usage::Dynamic | usage::RenderTarget)) && !keepCopy_ &&
         (pool_ == pool::Managed || pool_ == pool::Default);
}

Result Texture::GetLevelDesc(uint32_t level, SurfaceDesc* out) const {
  if (!out || level >= levels_.size()) return kErrInvalidCall;
  *out = {format_, resource::Surface, usage_, pool_, 0, 0, levels_[level].width, levels_[level].height};
  return kOk;
}

Result Texture::GetSurfaceLevel(uint32_t level, Surface** out) {
  if (!out || level >= levels_.size()) return kErrInvalidCall;
  // Surfaces are cached one per level and made on first request.
  if (surfaces_.size() < levels_.size()) surfaces_.resize(levels_.size(), nullptr);
  if (surfaces_[level]) {
    // A cached surface gains a reference per caller; its destructor clears this slot when it goes.
    surfaces_[level]->AddRef();
  } else {
    surfaces_[level] = new Surface(device_, this, level);
  }
  *out = surfaces_[level];
  return kOk;
}

Result Texture::LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) {
  if (!out) return kErrInvalidCall;
  if (level >= levels_.size()) {
    Misfit("LockRect of level %u of a texture of %zu levels", level, levels_.size());
    return kErrInvalidCall;
  }
  Level& l = levels_[level];
  // A level can be locked once at a time; a second lock before unlock fails.
  if (l.locked) return kErrInvalidCall;
  uint32_t x = 0, y = 0;
  if (rect) {
    const bool compressed = IsCompressed(format_);
    // Compressed levels lock whole blocks, those at the right and bottom edges included.
    auto blockEdge = [&](int32_t at, uint32_t size) { return !compressed || (at & 3) == 0 || at == int32_t(size); };
    if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(l.width) || rect->bottom > int32_t(l.height) ||
        rect->left >= rect->right || rect->top >= rect->bottom || !blockEdge(rect->left, 0) ||
        !blockEdge(rect->top, 0) || !blockEdge(rect->right, l.width) || !blockEdge(rect->bottom, l.height)) {
      Misfit("LockRect of {%d,%d,%d,%d} on a %ux%u level", rect->left, rect->top, rect->right, rect->bottom, l.width,
             l.height);
      return kErrInvalidCall;
    }
    x = uint32_t(rect->left);
    y = uint32_t(rect->top);
  }
  // No rect locks the whole level; UnlockRect later merges this area into what changed.
  l.lockedArea = rect ? *rect : Rect{0, 0, int32_t(l.width), int32_t(l.height)};
  if (usage_ & usage::RenderTarget) {
    if (!DeviceAlive(device_)) return kErrDeviceLost;
    // The back buffer's GL contents are brought up to date before they are read.
    if (this == device_->backBuffer) device_->RestoreBackBuffer();
    // A render target reads its level from GL on each lock, into a copy sized for the tight level.
    l.data.resize(LevelBytes(format_, l.width, l.height));
    ReadLevel(device_, this, name_, level, l.width, l.height, l.data.data());
  } else if (inGl_) {
    if (!DeviceAlive(device_)) return kErrDeviceLost;
    // The copy went to GL after upload; all levels come back before any pointer is given.
    device_->ReadBackTexture(*this);
  }
  const uint32_t pitch = l.pitch;
  // Compressed offsets count 4x4 blocks of 8 bytes (DXT1) or 16; others count whole pixels. For
  // example, A8R8G8B8 64 wide has pitch 256, so x=3, y=2 lands at 2*256+12 = 524.
  const size_t offset = IsCompressed(format_) ? size_t(y / 4) * pitch + size_t(x / 4) * (format_ == fmt::DXT1 ? 8 : 16)
                                              : size_t(y) * pitch + size_t(x) * (RowPitch(format_, l.width) / l.width);
  const Rect& a = l.lockedArea;
  const uint32_t rowBytes = RowPitch(format_, uint32_t(a.right - a.left)), rows = RowCount(format_, uint32_t(a.bottom - a.top));
  // Every row of the locked area must lie inside the level's memory, counting from its start.
  if (rowBytes > pitch || l.start + offset + size_t(rows - 1) * pitch + rowBytes > l.data.size()) {
    Misfit("LockRect of level %u: %u rows of %u bytes at pitch %u pass its %zu bytes", level, rows, rowBytes, pitch,
           l.data.size());
    return kErrInvalidCall;
  }
  out->pitch = int32_t(pitch);
  out->bits = l.data.data() + l.start + offset;
  out->rowBytes = rowBytes, out->rows = rows;
  l.locked = true;
  // A read-only lock sends nothing back on unlock.
  l.readOnly = (flags & lock::ReadOnly) != 0;
  return kOk;
}

Result Texture::UnlockRect(uint32_t level) {
  if (level >= levels_.size()) {
    Misfit("UnlockRect of level %u of a texture of %zu levels", level, levels_.size());
    return kErrInvalidCall;
  }
  // Unlocking a level that is not locked fails and changes nothing.
  if (!levels_[level].locked) return kErrInvalidCall;
  Level& l = levels_[level];
  l.locked = false;
  if (usage_ & usage::RenderTarget) {
    // After its device (a caller's mistake) the texture has no context to take the pixels.
    if (!l.readOnly && DeviceAlive(device_)) {
      glBindTexture(GL_TEXTURE_2D, name_);
      // The whole level goes back to GL, not only the locked area, since the copy holds the whole
      // level as read at lock.
      device_->TexSubImage(GLint(level), Rect{0, 0, int32_t(l.width), int32_t(l.height)}, GL_BGRA, l.data.data());
    }
    // The back buffer's copy stays for the next lock: read frame after frame (grabs, a test that
    // steps frames), a fresh copy would be cleared and faulted in each time.
    if (!DeviceAlive(device_) || this != device_->backBuffer) std::vector<uint8_t>().swap(l.data);
  } else if (!l.readOnly) {
    dirty_ = true;
    const Rect& a = l.lockedArea;
    Rect& c = l.changed;
    // The changed area grows to cover every area written since the last upload: {0,0,8,8} then a
    // lock of {4,4,16,12} gives {0,0,16,12}.
    c = c.right <= 0 ? a
                     : Rect{std::min(c.left, a.left), std::min(c.top, a.top), std::max(c.right, a.right),
                            std::max(c.bottom, a.bottom)};
    // A static texture is filled level by level, the last one last: then GL takes it at once and
    // the memory copy goes, rather than every picture loaded waiting in both until first drawn.
    if (CopyMayGo() && level + 1 == levels_.size() && DeviceAlive(device_)) {
      device_->UploadTexture(*this);
      device_->stateDirty = true;  // the upload bound it: the next draw binds its own again
    }
  } else if (DeviceAlive(device_)) {
    // A read-only lock changed nothing, so the copy may go on the same terms as after an upload.
    device_->ReleaseTextureCopy(*this);  // only read: GL still holds the same
  }
  return kOk;
}

// ---- Surfaces

Surface::Surface(DeviceImpl* device, Texture* texture, uint32_t level)
    : device_(device), texture_(texture), level_(level) {
  // A surface of a texture keeps the texture alive for as long as the surface lives.
  if (texture_) texture_->AddRef();
}

Surface::~Surface() {
  if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
  // Clears the texture's cache slot only if it still names this surface.
  if (texture_ && level_ < texture_->surfaces_.size() && texture_->surfaces_[level_] == this)
    texture_->surfaces_[level_] = nullptr;
  if (texture_) texture_->Release();
  if (counted_ && DeviceAlive(device_)) --device_->liveDefaultPool;
}

Result Surface::GetDesc(SurfaceDesc* out) const {
  if (!out) return kErrInvalidCall;
  if (texture_) return texture_->GetLevelDesc(level_, out);
  *out = {format_, resource::Surface, usage::DepthStencil, pool::Default, 0, 0, width_, height_};
  return kOk;
}

Result Surface::LockRect(LockedRect* out, const Rect* rect, uint32_t flags) {
  // Texture-less surfaces cannot be locked.
  return texture_ ? texture_->LockRect(level_, out, rect, flags) : kErrInvalidCall;
}

Result Surface::UnlockRect() { return texture_ ? texture_->UnlockRect(level_) : kErrInvalidCall; }

// ---- Vertex and index buffers: a memory copy plus a GL buffer; Unlock sends the locked bytes.

template <class B>
Result Internal::LockBuffer(B& b, uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (!data || b.locked_) return kErrInvalidCall;
  // Size 0 locks to the end: offset 40 in a 100-byte buffer locks 60 bytes. An offset past the end
  // gives 0 bytes, which the next check refuses.
  if (size == 0) size = offset <= b.desc_.size ? b.desc_.size - offset : 0;
  // The memory copy must be exactly the buffer's size for the pointer to be valid over the whole
  // range.
  if (uint64_t(offset) + size > b.desc_.size || b.data_.size() != b.desc_.size) {
    Misfit("Lock of %u bytes at %u of a buffer of %u", size, offset, b.desc_.size);
    return kErrInvalidCall;
  }
  b.locked_ = true;
  b.lockOffset_ = offset;
  // A read-only lock records 0 bytes, so Unlock sends nothing to GL.
  b.lockSize_ = (flags & lock::ReadOnly) ? 0 : size;
  *data = b.data_.data() + offset;
  return kOk;
}

template <class B>
Result Internal::UnlockBuffer(B& b, GLenum target) {
  if (!b.locked_) return kErrInvalidCall;
  b.locked_ = false;
  if (b.lockSize_ == 0 || !DeviceAlive(b.device_)) return kOk;
  // The element-array binding belongs to the bound vertex array, so binding with vertex array 0
  // bound leaves the device's index binding as it was.
  glBindVertexArray(0);  // keep the device's vertex array's index binding untouched
  glBindBuffer(target, b.name_);
  // Only the locked bytes go, a discard's too: fresh storage for the whole buffer (what a discard
  // would ask the driver for) costs the software renderer a cleared copy of all of it, per frame
  // for the rings, while GL keeps the data of earlier draws intact either way.
  glBufferSubData(target, GLintptr(b.lockOffset_), GLsizeiptr(b.lockSize_), b.data_.data() + b.lockOffset_);
  // Restores the device's vertex array for the next draw.
  glBindVertexArray(b.device_->vao);
  return kOk;
}

template <class B>
void Internal::CreateBufferStorage(B& b, GLenum target) {
  // The memory copy starts zeroed, and GL's storage is made from it, so both agree before the
  // first lock.
  b.data_.assign(b.desc_.size, 0);
  glGenBuffers(1, &b.name_);
  // Same as in UnlockBuffer: the device's vertex array keeps its own index binding while storage
  // is made.
  glBindVertexArray(0);
  glBindBuffer(target, b.name_);
  glBufferData(target, GLsizeiptr(b.desc_.size), b.data_.data(),
               (b.desc_.usage & usage::Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindVertexArray(b.device_->vao);
}

VertexBuffer::VertexBuffer(DeviceImpl* device, const BufferDesc& desc) : device_(device), desc_(desc) {
  Internal::CreateBufferStorage(*this, GL_ARRAY_BUFFER);
  ++g_holdings.buffers;
  g_holdings.bufferBytes += desc_.size;
}
VertexBuffer::~VertexBuffer() {
  --g_holdings.buffers;
  g_holdings.bufferBytes -= desc_.size;
  // The name may be handed out again: forget any layout that points at it.
  if (DeviceAlive(device_) && device_->layoutBuffer == name_) device_->layoutBuffer = 0;
  glDeleteBuffers(1, &name_);
  if (counted_ && DeviceAlive(device_)) --device_->liveDefaultPool;
}
Result VertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  return Internal::LockBuffer(*this, offset, size, data, flags);
}
Result VertexBuffer::Unlock() { return Internal::UnlockBuffer(*this, GL_ARRAY_BUFFER); }
Result VertexBuffer::GetDesc(BufferDesc* out) const {
  if (!out) return kErrInvalidCall;
  *out = desc_;
  return kOk;
}

IndexBuffer::IndexBuffer(DeviceImpl* device, const BufferDesc& desc) : device_(device), desc_(desc) {
  Internal::CreateBufferStorage(*this, GL_ELEMENT_ARRAY_BUFFER);
  ++g_holdings.buffers;
  g_holdings.bufferBytes += desc_.size;
}
IndexBuffer::~IndexBuffer() {
  --g_holdings.buffers;
  g_holdings.bufferBytes -= desc_.size;
  glDeleteBuffers(1, &name_);
  if (counted_ && DeviceAlive(device_)) --device_->liveDefaultPool;
}
Result IndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  return Internal::LockBuffer(*this, offset, size, data, flags);
}
Result IndexBuffer::Unlock() { return Internal::UnlockBuffer(*this, GL_ELEMENT_ARRAY_BUFFER); }
Result IndexBuffer::GetDesc(BufferDesc* out) const {
  if (!out) return kErrInvalidCall;
  *out = desc_;
  return kOk;
}

Result Device::CreateVertexBuffer(uint32_t length, uint32_t use, uint32_t fvf, uint32_t pool, VertexBuffer** out) {
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  if (length == 0 || pool > pool::Scratch) return kErrInvalidCall;
  auto* b = new VertexBuffer(impl_.get(), {fmt::VertexData, resource::VertexBuffer, use, pool, length, fvf});
  // Only default-pool buffers count toward the device's live default-pool total; their destructors
  // give the count back.
  if (pool == pool::Default) b->counted_ = true, ++impl_->liveDefaultPool;
  *out = b;
  return kOk;
}

Result Device::CreateIndexBuffer(uint32_t length, uint32_t use, uint32_t format, uint32_t pool, IndexBuffer** out) {
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  // Only 16- and 32-bit index formats are accepted.
  if (length == 0 || pool > pool::Scratch || (format != fmt::Index16 && format != fmt::Index32))
    return kErrInvalidCall;
  auto* b = new IndexBuffer(impl_.get(), {format, resource::IndexBuffer, use, pool, length, 0});
  if (pool == pool::Default) b->counted_ = true, ++impl_->liveDefaultPool;
  *out = b;
  return kOk;
}

Result Device::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
  if (!out || !elements) return kErrInvalidCall;
  std::vector<VertexElement> list;
  // The element list ends at one whose stream is 0xFF; that terminator is not copied.
  for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
    // Only stream 0, types up to UByte4, and at most 16 elements are accepted.
    if (e->stream != 0 || e->type > decl::UByte4 || list.size() >= 16) return kErrInvalidCall;
    list.push_back(*e);
  }
  *out = new VertexDeclaration(std::move(list));
  return kOk;
}

// ---- Shaders

PixelShader::PixelShader(DeviceImpl* device, std::string_view source)
    : source_(source), id_(device->nextShaderId++) {}
PixelShader::~PixelShader() = default;

Result Device::CreatePixelShader(const char* source, PixelShader** out) {
  if (!out || !source) return kErrInvalidCall;
  *out = nullptr;
  // Compile once against a plain vertex stage so that errors surface here, not at draw time.
  static const char* kProbe =
      "out vec4 vDiffuse; out vec4 vSpecular; out vec4 vTex0; out vec4 vTex1; out vec4 vTex2; out vec4 vTex3;\n"
      "void main() { vDiffuse = vSpecular = vTex0 = vTex1 = vTex2 = vTex3 = vec4(0.0); gl_Position = aPosition; }\n";
  std::string errors;
  // The probe program is only for checking compilation; it is deleted at once and the shader keeps
  // its source.
  const GLuint probe =
      CompileProgram(std::string(VertexPrologue()) + kProbe, std::string(FragmentPrologue()) + source, &errors);
  if (!probe) {
    // Compile errors are logged, and the call fails without making a shader.
    Log("ERROR: gpu: pixel shader does not compile:\n%s\n", errors.c_str());
    return kErrInvalidCall;
  }
  glDeleteProgram(probe);
  *out = new PixelShader(impl_.get(), source);
  return kOk;
}

Result Device::SetPixelShader(PixelShader* shader) {
  // Taking the new reference before releasing the old keeps a shader alive when it is set again.
  if (shader) shader->AddRef();
  if (impl_->pixelShader) impl_->pixelShader->Release();
  impl_->pixelShader = shader;
  // The next draw rebuilds its state with the new shader.
  impl_->stateDirty = true;
  return kOk;
}

Program::Program(DeviceImpl* device, uint32_t name) : device_(device), name_(name) {
  GLint count = 0;
  glGetProgramiv(name_, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    // GL truncates names longer than the buffer, so longer uniforms are stored under their
    // truncated name.
    char text[128];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(name_, GLuint(i), sizeof text, &length, &size, &type, text);
    std::string uniform(text, size_t(length));
    // GL reports arrays as "name[0]"; the suffix is dropped so Find matches the plain name.
    if (uniform.size() > 3 && uniform.compare(uniform.size() - 3, 3, "[0]") == 0) uniform.resize(uniform.size() - 3);
    // The location is looked up by the stored name, so array uniforms resolve to their first
    // element.
    const GLint location = glGetUniformLocation(name_, uniform.c_str());
    uniforms_.push_back({uniform, location, type, size});
  }
}

const Program::Uniform* Program::Find(const char* name) const {
  if (!name) return nullptr;
  for (const Uniform& u : uniforms_)
    if (u.name == name) return &u;
  return nullptr;
}

bool Program::Has(const char* name) const { return Find(name) != nullptr; }

bool Program::SetValues(const char* name, const float* values, uint32_t floatCount) {
  const Uniform* u = Find(name);
  if (!u || !values || floatCount == 0) return false;
  // Uniforms are set on the current program, so this program is made current and the device must
  // bind its own again.
  glUseProgram(name_);
  if (DeviceAlive(device_)) device_->stateDirty = true;
  // Element counts are whole values given, clamped to the array size: 10 floats to a vec4[3] give
  // 2 elements.
  auto elements = [&](uint32_t per) { return GLsizei(std::min<uint32_t>(floatCount / per, uint32_t(u->size))); };
  switch (u->type) {
    case GL_FLOAT: glUniform1fv(u->location, elements(1), values); break;
    case GL_FLOAT_VEC2: glUniform2fv(u->location, elements(2), values); break;
    case GL_FLOAT_VEC3: glUniform3fv(u->location, elements(3), values); break;
    case GL_FLOAT_VEC4: glUniform4fv(u->location, elements(4), values); break;
    case GL_FLOAT_MAT4: glUniformMatrix4fv(u->location, elements(16), GL_FALSE, values); break;
    case GL_INT:
    case GL_BOOL: {
      std::vector<GLint> ints(std::min<uint32_t>(floatCount, uint32_t(u->size)));
      // Integer and boolean uniforms take each float cut to an int, up to the array size.
      for (size_t i = 0; i < ints.size(); ++i) ints[i] = GLint(values[i]);
      glUniform1iv(u->location, GLsizei(ints.size()), ints.data());
      break;
    }
    // Other uniform types, samplers included, are refused.
    default: return false;
  }
  return true;
}
Program::~Program() {
  if (name_) glDeleteProgram(name_);
}

int Program::Location(const char* name) {
  if (!name) return -1;
  glUseProgram(name_);
  if (DeviceAlive(device_)) device_->stateDirty = true;  // the device must bind its own program again
  // Looks the location up in GL on each call, not in the cached list; -1 means the name is not an
  // active uniform.
  return glGetUniformLocation(name_, name);
}

bool Program::SetInt(const char* name, int32_t value) {
  const int at = Location(name);
  // Each setter reports whether the name was found, even when nothing is sent for lack of values.
  if (at >= 0) glUniform1i(at, value);
  return at >= 0;
}
bool Program::SetFloat(const char* name, float value) {
  const int at = Location(name);
  if (at >= 0) glUniform1f(at, value);
  return at >= 0;
}
bool Program::SetFloats(const char* name, const float* values, uint32_t count) {
  const int at = Location(name);
  if (at >= 0 && values && count) glUniform1fv(at, GLsizei(count), values);
  return at >= 0;
}
bool Program::SetVectors(const char* name, const float* xyzw, uint32_t count) {
  const int at = Location(name);
  if (at >= 0 && xyzw && count) glUniform4fv(at, GLsizei(count), xyzw);
  return at >= 0;
}
bool Program::SetMatrices(const char* name, const Matrix* matrices, uint32_t count) {
  const int at = Location(name);
  // Row-vector matrices uploaded as they lie apply in GLSL as `M * v`.
  if (at >= 0 && matrices && count) glUniformMatrix4fv(at, GLsizei(count), GL_FALSE, &matrices[0].m[0][0]);
  return at >= 0;
}
// Records which texture goes with a sampler location; a later call for the same location replaces
// the texture.
bool Program::SetTexture(const char* name, Texture* texture) {
  const int at = Location(name);
  if (at < 0) return false;
  for (auto& entry : textures_)
    if (entry.first == at) {
      entry.second = texture;
      return true;
    }
  textures_.push_back({at, texture});
  return true;
}

Result Device::CreateProgram(const char* vertexSource, const char* fragmentSource, Program** out,
                             std::string* errors) {
  if (!out || !vertexSource || !fragmentSource) return kErrInvalidCall;
  *out = nullptr;
  std::string text;
  const GLuint name = CompileProgram(std::string(VertexPrologue()) + vertexSource,
                                     std::string("#version 330 core\nout vec4 outColor;\n") + fragmentSource, &text);
  // The compiler's text is handed back on success too, so warnings reach the caller.
  if (errors) *errors = text;
  if (!name) return kErrInvalidCall;
  *out = new Program(impl_.get(), name);
  return kOk;
}

Result Device::SetProgram(Program* program) {
  if (program) program->AddRef();
  if (impl_->program) impl_->program->Release();
  impl_->program = program;
  impl_->stateDirty = true;
  // Resets the device's note of the program last in use, so the next draw uses the one set here.
  impl_->lastProgram = nullptr;
  return kOk;
}

}  // namespace gpu
