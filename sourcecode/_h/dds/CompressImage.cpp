/*
 * Compresses one image of u32 pixels into texture levels that are handed to a write callback.
 * CompressImage first checks the sides, the pixel count and the callback. If the options would
 * leave every byte unchanged, CopyAsItIs writes the header and a single red/blue-swapped copy of
 * the pixels. Otherwise the image becomes a one-level chain that CompressFloat turns into floats,
 * and CompressPrepared passes it through PrepareImage and CompressDriver. SetEnginePathOptions
 * fills a preset of options for that path.
 */
#include "dds/CompressImage.h"

#include "dds/block/ColorPacking.h"
#include "dds/LevelPipeline.h"
#include "dds/Log.h"
#include "dds/PixelOrder.h"
#include "dds/TextureCompressOptions.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace dds {

namespace {

// The run of an image that every stage would leave as it is: the header and the bytes
// reordered to B, G, R, A, with the option writes of a full run.
i32 CopyAsItIs(const Image& image, TextureCompressOptions& options, WriteCallback callback) {
  const u32 w = static_cast<u32>(image.width), h = static_cast<u32>(image.height);
  // The byte count GetLevelSize gives for level 0 in format 7; the check below compares it with
  // four bytes per pixel.
  const u32 size = static_cast<u32>(GetLevelSize(7, image.width, image.height, 0));
  // The level handed on is the pixels' own bytes: a size that differs would read past them.
  if (size != image.pixels.size() * sizeof(u32)) {
    Log("ERROR: dds: a level of %u bytes for %zu pixels\n", size, static_cast<size_t>(image.pixels.size()));
#ifdef QUILLANE_SANITIZE
    // In builds with QUILLANE_SANITIZE a mismatch stops the process here; other builds return
    // kErrBadArg.
    std::abort();
#endif
    return kErrBadArg;
  }
  // These are the same option writes that CompressDriver and GenerateMipMaps make, so the options
  // look the same after either path.
  options.texturemap_type = 0;
  SetColorWeightsByType(options);
  // The header states one level, matching the single callback below; CompressDriver passes
  // levels.size() in this place.
  WriteDDSHeader(options, w, h, 0, static_cast<u32>(GetLevelSize(7, image.width, image.height, 1)), 1, callback);
  std::unique_ptr<u32[]> level(new u32[image.pixels.size()]);
  // The swap writes into a separate buffer because the image is const and its pixels keep their
  // own order.
  SwapRedAndBlue(image.pixels.data(), level.get(), image.pixels.size());
  const LevelInfo info{0, w, h, 0, 1};
  // The callback's return value is the result of the run, so a nonzero return reaches the caller
  // unchanged.
  return callback(level.get(), size, &info, options.user_data);
}

}  // namespace

i32 CompressImage(const Image& image, TextureCompressOptions& options, WriteCallback callback,
                  const i32* rect) {
  if (image.width < 1 || image.height < 1) return kErrEmptyImage;
  if (!callback) return kErrInputPointerZero;
  // The sides are widened to u64 so that w * h cannot overflow before it is compared with
  // kMaxLevelPixels.
  const u64 w = static_cast<u64>(image.width), h = static_cast<u64>(image.height);
  if (w > kMaxLevelSide || h > kMaxLevelSide || w * h > kMaxLevelPixels) {
    Log("ERROR: dds: a %llux%llu image is larger than the library handles\n",
        static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
    return kErrImageExceedsInternalSize;
  }
  // Every pixel must be present: a 4x3 image needs exactly 12 entries.
  if (image.pixels.size() != w * h) {
    Log("ERROR: dds: a %llux%llu image comes with %u pixels\n", static_cast<unsigned long long>(w),
        static_cast<unsigned long long>(h), image.pixels.size());
    return kErrBadArg;
  }
  // A bad_alloc from the scratch buffer, the level copy or any later stage becomes
  // kErrMemoryAllocationFailed.
  try {
    if (!rect && !image.rgbe && KeepsBytesAsTheyAre(options, static_cast<u32>(w), static_cast<u32>(h)))
      return CopyAsItIs(image, options, callback);
    tVector<MipLevel> levels(1);
    levels[0].width = static_cast<u32>(w);
    levels[0].height = static_cast<u32>(h);
    levels[0].pixels = image.pixels;
    levels[0].rgbe = image.rgbe;
    return CompressFloat(levels, options, callback, rect);
  } catch (const std::bad_alloc&) {
    Log("ERROR: dds: out of memory compressing a %llux%llu image\n",
        static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
    return kErrMemoryAllocationFailed;
  }
}

i32 CompressFloat(const tVector<MipLevel>& levels, TextureCompressOptions& options,
                  WriteCallback callback, const i32* rect) {
  tVector<FloatImage> floats;
  ToFloatPicture(levels, floats);
  return CompressPrepared(floats, options, callback, rect);
}

i32 CompressPrepared(const tVector<FloatImage>& levels, TextureCompressOptions& options,
                     WriteCallback callback, const i32* rect) {
  tVector<FloatImage> prepared;
  // PrepareImage works on its own copy, so levels stays as given, and its errors return before any
  // header is written.
  const i32 result = PrepareImage(levels, prepared, options, rect);
  if (result != kOk) return result;
  PipelineContext context(options);
  return CompressDriver(context, prepared, callback);
}

// Only the fields listed here are overwritten. Because resample_to_target is set to 1,
// CheckOptions requires both target sides to be at least one pixel unless clamp_size is set.
void SetEnginePathOptions(TextureCompressOptions& o, f32 target_width, f32 target_height,
                          bool mip_maps, bool compress, bool has_alpha, void* user_data) {
  o.normal_map_conversion = 0;
  o.normalmap_minz = 0;
  o.normalmap_scale = 1.0f;
  o.normalmap_filter = 1041;
  o.normalmap_cnv = 1010;
  o.normalmap_alpha = 1033;
  o.normalmap_bwrap = o.normalmap_binvertx = o.normalmap_binverty = o.normalmap_binvertz = 0;
  o.normalmap_bAddHeightMap = o.normalmap_bNormalMapSwapRGB = 0;
  o.quality = 71;
  o.resample_to_target = 1;
  o.target_width = target_width;
  o.target_height = target_height;
  o.user_data = user_data;
  o.mip_map_type = mip_maps ? 30 : 32;
  o.texture_format = compress ? (has_alpha ? 3 : 0) : 7;
}

}  // namespace dds
