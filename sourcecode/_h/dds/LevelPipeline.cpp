/*
 * Turns a chain of float levels into written texture levels. PrepareImage copies the caller's
 * levels, may cut them to a rectangle, loads a profile into the options when one is set, and
 * checks the options. It then resizes and swaps level 0 and makes each lower level half the one
 * above. CompressDriver runs GenerateMipMaps, which adjusts the input and sets the chain length,
 * then the optional normal-map conversion and the header, and then ProcessLevel and a level writer
 * for each level in turn. Several steps write into the shared options, so their order matters.
 * KeepsBytesAsTheyAre replays these steps' conditions to tell when a run would change no byte.
 */
#include "dds/LevelPipeline.h"

#include "dds/block/ColorPacking.h"
#include "dds/file/DdsWriter.h"
#include "dds/image/Filters.h"
#include "dds/Log.h"
#include "dds/file/PaletteWriter.h"
#include "dds/PipelineHooks.h"
#include "dds/file/Profile.h"
#include "dds/block/RegionEncoder.h"
#include "dds/image/Resample.h"
#include "dds/TextureCompressOptions.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace dds {
namespace {

// Returned by the power-of-two rules when no pair fits, for example for 0 or for values above
// 2^31.
constexpr u32 kNoPower = 0xFFFFFFFFu;

// A gamma of 0 is what the resamplers receive when the gamma filter is off.
f32 RunGamma(const TextureCompressOptions& o) { return o.enable_filter_gamma ? o.filter_gamma : 0.0f; }

bool SizeFits(u64 w, u64 h) {
  // The sides are u64, so the product cannot overflow before it is compared with kMaxLevelPixels.
  return w >= 1 && h >= 1 && w <= kMaxLevelSide && h <= kMaxLevelSide && w * h <= kMaxLevelPixels;
}

// A float that becomes a side or a scale: finite and positive.
bool Positive(f32 v) { return std::isfinite(v) && v > 0.0f; }

// Resamples one level to a new size, through a scratch image.
void ResizeLevel(FloatImage& level, u32 width, u32 height, const FilterDesc& filter, f32 gamma,
                 bool modulate) {
  // The result goes into a separate image because the resampler reads the source while it writes;
  // a move then replaces the level.
  FloatImage out;
  ResampleImage(level, out, width, height, filter, gamma, modulate);
  level = static_cast<FloatImage&&>(out);
}

// Level 0 cut to an inclusive rectangle, clipped to the level.
i32 CutToRectangle(FloatImage& level, const i32* rect) {
  // Clipping example: rect (-5, 2, 100, 9) on a 64x8 image gives x 0..63 and y 2..7, so the cut is
  // 64x6.
  const i64 x0 = std::max<i64>(rect[0], 0), y0 = std::max<i64>(rect[1], 0);
  const i64 x1 = std::min<i64>(rect[2], i64{level.width} - 1);
  const i64 y1 = std::min<i64>(rect[3], i64{level.height} - 1);
  // This case is a rectangle wholly outside the image, or one whose corners are reversed.
  if (x1 < x0 || y1 < y0) {
    Log("ERROR: dds: rectangle (%d, %d)-(%d, %d) holds no pixel of the %ux%u image\n", rect[0],
        rect[1], rect[2], rect[3], level.width, level.height);
    return kErrBadArg;
  }
  FloatImage cut(static_cast<u32>(x1 - x0 + 1), static_cast<u32>(y1 - y0 + 1));
  // Each row copies 4 floats per pixel, starting at the clipped corner.
  for (u32 y = 0; y < cut.height; ++y)
    std::copy_n(level.Pixel(static_cast<u32>(x0), static_cast<u32>(y0) + y), 4 * cut.width,
                cut.Row(y));
  level = static_cast<FloatImage&&>(cut);
  return kOk;
}

// The new size of the power-of-two and size rules; false leaves the size alone.
bool RuleSize(const TextureCompressOptions& o, u32 w, u32 h, u32& nw, u32& nh) {
  // The outputs start as the input sizes, so every false return leaves them equal to w and h.
  nw = w;
  nh = h;
  switch (o.rescale_type) {
    case 1:
      // With both sides already powers of two, rule 1 makes no change.
      if (IsPowerOfTwo(w) && IsPowerOfTwo(h)) return false;
      RescaleToNearestPowerOfTwo(w, h, nw, nh);
      break;
    case 2:
      RescaleToPowerOfTwo(w, h, nw, nh);
      break;
    case 3:
      RescaleToLowerPowerOfTwo(w, h, nw, nh);
      break;
    case 4:
      RescaleToSmallerPowerOfTwo(w, h, nw, nh);
      break;
    case 5: {
      // An absolute size. Values at or above kMaxLevelSide + 1 are capped there, so the cast stays
      // in range and SizeFits refuses the result. A fraction is truncated, so 0.5 becomes 0 and
      // PrepareImage returns kErrBadArg.
      const f32 limit = kMaxLevelSide + 1.0f;
      nw = o.rescale_width >= limit ? kMaxLevelSide + 1 : static_cast<u32>(o.rescale_width);
      nh = o.rescale_height >= limit ? kMaxLevelSide + 1 : static_cast<u32>(o.rescale_height);
      break;
    }
    case 6: {
      // A factor per side, computed in f64: 0.5 on a 300-wide image gives 150.
      const f64 sw = static_cast<f64>(o.rescale_width) * w, sh = static_cast<f64>(o.rescale_height) * h;
      nw = sw >= kMaxLevelSide + 1.0 ? kMaxLevelSide + 1 : static_cast<u32>(sw);
      nh = sh >= kMaxLevelSide + 1.0 ? kMaxLevelSide + 1 : static_cast<u32>(sh);
      break;
    }
    default:
      return false;
  }
  // The result is true only when a side actually changes.
  return nw != w || nh != h;
}

bool FilterSettingOk(u8 override, f32 v) {
  // A negative value means the filter keeps its own setting (see ResampleLevel); otherwise the
  // value must be finite and in (0, 64].
  return !override || v < 0.0f || (std::isfinite(v) && v > 0.0f && v <= 64.0f);
}

// Formats whose output ProcessLevel clamps to 0..1.
bool IsUnitRangeFormat(i32 f) {
  return (f >= 0 && f <= 10) || f == 13 || f == 14 || f == 16 || f == 20 || f == 21 || f == 22 ||
         f == 24 || f == 25 || f == 27 || f == 29;
}
// Formats whose output ProcessLevel clamps to -1..1; other formats are left unclamped.
bool IsSignedRangeFormat(i32 f) { return f == 11 || f == 12 || f == 15 || f == 26; }

f32 Wrap(f32 v, f32 lo, f32 hi) {
  // Values inside [lo, hi] pass unchanged, and so does NaN, since both comparisons are false for
  // it.
  if (!(v < lo || v > hi)) return v;
  // Out-of-range values fold into the range: with lo 0 and hi 1, the value 1.25 becomes 0.25, and
  // -0.25 gives fmod -0.25 and then 0.75.
  f32 r = std::fmod(v - lo, hi - lo);
  if (r < 0.0f) r += hi - lo;
  return lo + r;
}

// Normalises one colour vector; `tiny` and `unit` are the tolerances of the format.
void Normalize(f32* n, f64 unit, f64 tiny) {
  // The squared length is summed in f64 so that tiny components keep their precision.
  const f64 len2 = static_cast<f64>(n[0]) * n[0] + static_cast<f64>(n[1]) * n[1] +
                   static_cast<f64>(n[2]) * n[2];
  // A vector that is already unit length within the tolerance is left alone.
  if (std::fabs(len2 - 1.0) < unit) return;
  // A near-zero vector becomes zero instead of being divided by a length of almost nothing.
  if (len2 < tiny) {
    n[0] = n[1] = n[2] = 0.0f;
    return;
  }
  const f64 len = std::sqrt(len2);
  for (int c = 0; c < 3; ++c) n[c] = static_cast<f32>(n[c] / len);
}

void Renormalize(i32 format, f32* px) {
  if (format == 24) {
    // Format 24 stores normals in 0..1. They are mapped to -1..1, normalised and mapped back: (1,
    // 0.5, 0.5) gives (1, 0, 0), which is already unit.
    f32 n[3] = {2.0f * px[0] - 1.0f, 2.0f * px[1] - 1.0f, 2.0f * px[2] - 1.0f};
    // A stored (0.5, 0.5, 0.5) maps to the zero vector and is left as it is.
    if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) return;
    Normalize(n, 2.22e-16, 4.93e-32);
    for (int c = 0; c < 3; ++c) px[c] = (n[c] + 1.0f) * 0.5f;
  } else {
    // Other formats normalise the first three floats in place; alpha is not touched.
    Normalize(px, 1e-12, 1e-12);
  }
}

// Four factors and four offsets that leave every value as it is.
bool IsIdentity(const f32* scale, const f32* bias) {
  for (int c = 0; c < 4; ++c)
    if (scale[c] != 1.0f || bias[c] != 0.0f) return false;
  return true;
}

bool AdjustsInput(const TextureCompressOptions& o) {
  const f32 scale[4] = {o.inscale_r, o.inscale_g, o.inscale_b, o.inscale_a};
  const f32 bias[4] = {o.inbias_r, o.inbias_g, o.inbias_b, o.inbias_a};
  // Luminance counts as an input adjustment even when every scale and bias is neutral.
  return !IsIdentity(scale, bias) || !IsIdentity(o.contrast_scale, o.contrast_bias) || o.b_luminance;
}

bool AdjustsOutput(const TextureCompressOptions& o) {
  const f32 scale[4] = {o.outscale_r, o.outscale_g, o.outscale_b, o.outscale_a};
  const f32 bias[4] = {o.outbias_r, o.outbias_g, o.outbias_b, o.outbias_a};
  return !IsIdentity(scale, bias);
}

void AdjustInput(const TextureCompressOptions& o, FloatImage& level) {
  if (!AdjustsInput(o)) return;
  const f32 scale[4] = {o.inscale_r, o.inscale_g, o.inscale_b, o.inscale_a};
  const f32 bias[4] = {o.inbias_r, o.inbias_g, o.inbias_b, o.inbias_a};
  // These flags are worked out once, so the pixel loop skips passes that would not change a value.
  const bool do_scale = !(scale[0] == 1.0f && scale[1] == 1.0f && scale[2] == 1.0f && scale[3] == 1.0f);
  const bool do_bias = !(bias[0] == 0.0f && bias[1] == 0.0f && bias[2] == 0.0f && bias[3] == 0.0f);
  bool do_contrast = false;
  for (int c = 0; c < 4; ++c)
    do_contrast |= o.contrast_bias[c] != 0.0f || o.contrast_scale[c] != 1.0f;
  const f32* w = o.luminance_weights;
  for (u32 y = 0; y < level.height; ++y) {
    f32* px = level.Row(y);
    for (u32 x = 0; x < level.width; ++x, px += 4) {
      if (do_scale)
        for (int c = 0; c < 4; ++c) px[c] *= scale[c];
      if (do_bias)
        for (int c = 0; c < 4; ++c) px[c] += bias[c];
      if (do_contrast)
        for (int c = 0; c < 4; ++c)
          px[c] = ((px[c] + o.contrast_bias[c]) - 0.5f) * o.contrast_scale[c] + 0.5f;
      // Luminance weights all four channels, alpha included, and writes the sum to R, G and B;
      // alpha itself is kept.
      if (o.b_luminance) px[0] = px[1] = px[2] = px[0] * w[0] + px[1] * w[1] + px[2] * w[2] + px[3] * w[3];
    }
  }
}

}  // namespace

// ---- power-of-two rules

bool IsPowerOfTwo(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

// Sides 1 and 2 pass as well as multiples of 4, so 2x2 or 1x1 levels are accepted.
bool IsMultipleOf4(u32 v) { return v == 1 || v == 2 || (v != 0 && v % 4 == 0); }

namespace {
// The pair 2^k < v < 2^(k+1); false when there is none.
bool PowerPair(u32 v, u64& lower, u64& upper) {
  // The pairs run from (1, 2) up to (2^30, 2^31), and v must lie strictly between them. A power of
  // two never matches, which is why the callers test for one first.
  for (int k = 0; k <= 30; ++k) {
    lower = u64{1} << k;
    upper = lower << 1;
    if (lower < v && v < upper) return true;
  }
  return false;
}
}  // namespace

u32 NextPowerOfTwo(u32 v) {
  if (IsPowerOfTwo(v)) return v;
  u64 lo, hi;
  // For example, 300 lies between 256 and 512, so the result is 512.
  return PowerPair(v, lo, hi) ? static_cast<u32>(hi) : kNoPower;
}

u32 NearestPowerOfTwo(u32 v) {
  if (IsPowerOfTwo(v)) return v;
  u64 lo, hi;
  if (!PowerPair(v, lo, hi)) return kNoPower;
  // Ties go up: 3 has distance 1 to both 2 and 4, and the result is 4. For 300, 44 < 212, so the
  // result is 256.
  return static_cast<u32>(v - lo < hi - v ? lo : hi);
}

u32 LowerPowerOfTwo(u32 v) {
  if (IsPowerOfTwo(v)) return v;
  u64 lo, hi;
  // For example, 300 gives 256.
  return PowerPair(v, lo, hi) ? static_cast<u32>(lo) : kNoPower;
}

namespace {
int ApplyRule(u32 (*rule)(u32), u32 w, u32 h, u32& out_w, u32& out_h) {
  // Sides that are already powers of two are kept; the others go through the rule, and kNoPower
  // passes through unchanged.
  out_w = IsPowerOfTwo(w) ? w : rule(w);
  out_h = IsPowerOfTwo(h) ? h : rule(h);
  // The return is 0 only when both sides were already powers of two.
  return IsPowerOfTwo(w) && IsPowerOfTwo(h) ? 0 : 1;
}
u32 Smaller(u32 v) {
  if (v <= 1) return v;  // nothing below 1
  // A power of two drops to the one below, so 256 gives 128, while 300 gives 256; 1 and 0 stay as
  // they are.
  return LowerPowerOfTwo(IsPowerOfTwo(v) ? v - 1 : v);
}
}  // namespace

int RescaleToNearestPowerOfTwo(u32 w, u32 h, u32& ow, u32& oh) {
  return ApplyRule(NearestPowerOfTwo, w, h, ow, oh);
}
int RescaleToPowerOfTwo(u32 w, u32 h, u32& ow, u32& oh) { return ApplyRule(NextPowerOfTwo, w, h, ow, oh); }
int RescaleToLowerPowerOfTwo(u32 w, u32 h, u32& ow, u32& oh) {
  return ApplyRule(LowerPowerOfTwo, w, h, ow, oh);
}
int RescaleToSmallerPowerOfTwo(u32 w, u32 h, u32& ow, u32& oh) {
  // Rule 4 always reports a change, so even 1x1 takes the resize path in RuleSize, where the
  // unchanged size returns false.
  ow = Smaller(w);
  oh = Smaller(h);
  return 1;
}

// ---- option checks

i32 CheckOptions(const TextureCompressOptions& o) {
  // The checks run in order and the first failure is returned.
  if (!IsWritableFormat(o.texture_format) && !IsPaletteFormat(o.texture_format)) {
    Log("ERROR: dds: texture format %d cannot be written\n", o.texture_format);
    return kErrUnsupportedFormat;
  }
  // PrepareImage and ResampleLevel rely on these two filters existing; PrepareImage dereferences
  // its lookup without testing it.
  if (!GetFilterByIndex(o.rescale_filter) || !GetFilterByIndex(o.mip_filter_type))
    return kResultBadOption;
  if (!FilterSettingOk(o.override_filter_width, o.filter_width) ||
      !FilterSettingOk(o.override_filter_width, o.filter_blur)) {
    Log("ERROR: dds: filter width %g or blur %g is outside 0..64\n", o.filter_width, o.filter_blur);
    return kResultBadOption;
  }
  if (o.enable_filter_gamma && !(std::isfinite(o.filter_gamma) && o.filter_gamma >= 0.0f)) {
    Log("ERROR: dds: filter gamma %g is not a usable gamma\n", o.filter_gamma);
    return kErrBadArg;
  }
  // GenerateMipMaps casts specified_mip_maps to u32, so a negative count must be refused here.
  if (o.specified_mip_maps < 0) {
    Log("ERROR: dds: %d mip-map levels asked for\n", o.specified_mip_maps);
    return kErrBadArg;
  }
  if (o.sharpen_method != 0) {
    // Seventeen slots are checked, matching the 0..16 clamp that ProcessLevel applies to the level
    // index.
    for (int m = 0; m < 17; ++m) {
      if (o.sharpening_passes[m] < 0 || o.sharpening_passes[m] > kMaxSharpeningPasses) {
        Log("ERROR: dds: %d sharpening passes for level %d are outside 0..%d\n", o.sharpening_passes[m], m,
            kMaxSharpeningPasses);
        return kErrBadArg;
      }
    }
  }
  if (o.b_error_diffusion && (o.error_diffusion_width < 0 || o.error_diffusion_width > 9)) {
    Log("ERROR: dds: error diffusion width %d is outside 0..9\n", o.error_diffusion_width);
    return kErrBadArg;
  }
  // Rules 5 and 6 read these two floats as a size or a factor, so both must be finite and
  // positive.
  if ((o.rescale_type == 5 || o.rescale_type == 6) &&
      !(Positive(o.rescale_width) && Positive(o.rescale_height))) {
    Log("ERROR: dds: rescale size %g x %g is not positive\n", o.rescale_width, o.rescale_height);
    return kErrBadArg;
  }
  if (o.clamp_size && !(Positive(o.clamp_width) && Positive(o.clamp_height) &&
                        o.clamp_width >= 1.0f && o.clamp_height >= 1.0f)) {
    Log("ERROR: dds: clamp size %g x %g is below one pixel\n", o.clamp_width, o.clamp_height);
    return kErrBadArg;
  }
  // The target box is checked only when the clamp is off, because PrepareImage uses the clamp in
  // preference to it.
  if (!o.clamp_size && o.resample_to_target &&
      !(Positive(o.target_width) && Positive(o.target_height) && o.target_width >= 1.0f &&
        o.target_height >= 1.0f)) {
    Log("ERROR: dds: target box %g x %g is below one pixel\n", o.target_width, o.target_height);
    return kErrBadArg;
  }
  return kOk;
}

// ---- PrepareImage

i32 PrepareImage(const tVector<FloatImage>& src, tVector<FloatImage>& dst,
                 TextureCompressOptions& o, const i32* rect) {
  if (src.size() == 0 || src[0].width < 1 || src[0].height < 1) return kErrEmptyImage;
  const i32 f = o.texture_format;
  // Without a size rule, these formats need multiple-of-4 input sides; GenerateMipMaps checks
  // block formats again after any resizing.
  if ((f == 0 || f == 1 || f == 2 || f == 3 || f == 24) && o.rescale_type == 0 &&
      !(IsMultipleOf4(src[0].width) && IsMultipleOf4(src[0].height))) {
    Log("ERROR: dds: a %ux%u image is not a multiple of 4 for a block format\n", src[0].width,
        src[0].height);
    return kErrImageNotMult4;
  }
  // All later changes work on this copy; src stays as given.
  dst = src;
  if (rect) {
    const i32 result = CutToRectangle(dst[0], rect);
    if (result != kOk) return result;
    // Given lower levels show the same region at their own scale.
    for (u32 i = 1; i < dst.size(); ++i) {
      // The shift is capped at 31 so that it stays defined. For example, rect (8, 8, 71, 39)
      // becomes (2, 2, 17, 9) on level 2.
      const int shift = i < 31 ? static_cast<int>(i) : 31;
      const i32 scaled[4] = {rect[0] >> shift, rect[1] >> shift, rect[2] >> shift, rect[3] >> shift};
      // An empty level is skipped here and rebuilt later from the level above.
      if (dst[i].width == 0 || dst[i].height == 0) continue;
      // A level that holds none of the region is freed, so the final loop remakes it from the
      // level above.
      if (CutToRectangle(dst[i], scaled) != kOk) dst[i].Free();
    }
  }
  // The profile is loaded into the options themselves, so CheckOptions runs after it; the
  // CompressContext is only scratch.
  if (const char* path = GetProfilePath()) {
    std::unique_ptr<CompressContext> context(new CompressContext);
    context->Reset();
    const i32 result = LoadProfile(*context, o, path);
    if (result != kOk) return result;
  }
  const i32 checked = CheckOptions(o);
  if (checked != kOk) return checked;

  const f32 gamma = RunGamma(o);
  const FilterDesc& rescale = *GetFilterByIndex(o.rescale_filter);
  FloatImage& top = dst[0];

  u32 nw, nh;
  if (RuleSize(o, top.width, top.height, nw, nh)) {
    if (!SizeFits(nw, nh)) {
      Log("ERROR: dds: size rule %d gives %ux%u\n", o.rescale_type, nw, nh);
      // A side of 0 is a bad argument, while any other refused size is too large.
      return nw < 1 || nh < 1 ? kErrBadArg : kErrImageExceedsInternalSize;
    }
    ResizeLevel(top, nw, nh, rescale, gamma, false);
  }

  const i64 w = top.width, h = top.height;
  if (o.clamp_size) {
    // Each side is clamped on its own, so the aspect ratio can change: 300x200 with a 256x256
    // clamp becomes 256x200. Taking the minimum with 1e9 keeps the cast in range.
    const i64 cw = static_cast<i64>(std::min(o.clamp_width, 1e9f));
    const i64 ch = static_cast<i64>(std::min(o.clamp_height, 1e9f));
    if (w > cw || h > ch)
      ResizeLevel(top, static_cast<u32>(std::min(w, cw)), static_cast<u32>(std::min(h, ch)),
                  rescale, gamma, false);
  } else if (o.resample_to_target) {
    const i64 tw = static_cast<i64>(std::min(o.target_width, 1e9f));
    const i64 th = static_cast<i64>(std::min(o.target_height, 1e9f));
    if (w > tw || h > th) {
      // The tighter of the two ratios is applied to both sides: 300x200 into a 128x128 box gives s
      // = 128/300, and so 128x85.
      f32 s = 1.0f;
      if (w > tw) s = static_cast<f32>(tw) / static_cast<f32>(w);
      if (h > th && static_cast<f32>(th) / static_cast<f32>(h) < s)
        s = static_cast<f32>(th) / static_cast<f32>(h);
      // A very flat image keeps at least one pixel on its short side.
      const u32 fw = std::max<u32>(1, static_cast<u32>(s * static_cast<f32>(w) + 0.5f));
      const u32 fh = std::max<u32>(1, static_cast<u32>(s * static_cast<f32>(h) + 0.5f));
      ResizeLevel(top, fw, fh, rescale, gamma, false);
    }
  }

  // With both swaps set, RB runs first, so (r, g, b) becomes (b, g, r) and then (g, b, r).
  if (o.swap_rb || o.swap_rg) {
    for (u32 y = 0; y < top.height; ++y) {
      f32* px = top.Row(y);
      for (u32 x = 0; x < top.width; ++x, px += 4) {
        if (o.swap_rb) std::swap(px[0], px[2]);
        if (o.swap_rg) std::swap(px[0], px[1]);
      }
    }
  }

  for (u32 i = 1; i < dst.size(); ++i) {
    // Each lower level is made half the one above, with at least one pixel per side: 300x7 gives
    // 150x3, then 75x1, then 37x1.
    const u32 ew = std::max<u32>(1, dst[i - 1].width / 2);
    const u32 eh = std::max<u32>(1, dst[i - 1].height / 2);
    if (dst[i].width != ew || dst[i].height != eh) {
      if (dst[i].width == 0 || dst[i].height == 0) {
        // An empty level has nothing to resample: make it from the level above.
        ResizeLevel(dst[i] = dst[i - 1], ew, eh, rescale, gamma, false);
      } else {
        ResizeLevel(dst[i], ew, eh, rescale, gamma, false);
      }
    }
  }
  return kOk;
}

// ---- The identity run

bool KeepsBytesAsTheyAre(const TextureCompressOptions& o, u32 width, u32 height) {
  // The output: one A8R8G8B8 level, of bytes (a byte b becomes b / 255 and back b exactly).
  if (o.texture_format != 7 || o.rgbe_output || o.mip_map_type != 32) return false;
  // A profile replaces the options; unsound options are reported by the pipeline.
  if (GetProfilePath() || CheckOptions(o) != kOk) return false;
  // PrepareImage: the size rules, the clamp or the fit into the target box, the swaps.
  u32 nw, nh;
  // Any step below that would change the size, the channel order or a value makes the byte copy
  // unusable.
  if (RuleSize(o, width, height, nw, nh)) return false;
  // The box is picked the same way PrepareImage picks it, with the clamp before the target.
  const f32 box_w = o.clamp_size ? o.clamp_width : o.target_width;
  const f32 box_h = o.clamp_size ? o.clamp_height : o.target_height;
  if ((o.clamp_size || o.resample_to_target) &&
      (static_cast<f32>(width) > box_w || static_cast<f32>(height) > box_h))
    return false;
  if (o.swap_rb || o.swap_rg) return false;
  // GenerateMipMaps and the normal-map step.
  if (AdjustsInput(o) || o.normal_map_conversion) return false;
  // ProcessLevel on level 0.
  if (o.sharpen_method != 0 || o.b_alpha_border || o.alpha_border_all || o.alpha_border_left ||
      o.alpha_border_top || o.alpha_border_bottom || o.b_border)
    return false;
  // Colour fading reaches level 0 only when fade_to_delay is at most 0, as ProcessLevel fades from
  // that level index on.
  if ((o.b_fade_color && o.fade_to_delay <= 0) || o.b_fade_alpha || o.b_binary_alpha || o.renormalize ||
      o.b_premodulate || AdjustsOutput(o))
    return false;
  return true;
}

// ---- GenerateMipMaps

i32 GenerateMipMaps(PipelineContext& context, tVector<FloatImage>& levels, u32& width,
                    u32& height) {
  TextureCompressOptions& o = context.options;
  if (levels.size() == 0) return kErrEmptyImage;
  width = levels[0].width;
  height = levels[0].height;
  // This check runs after PrepareImage, on the size that its rules, clamp or fit produced.
  if (IsBlockFormat(o.texture_format) && !(IsMultipleOf4(width) && IsMultipleOf4(height))) {
    Log("ERROR: dds: a %ux%u level is not a multiple of 4 for a block format\n", width, height);
    return kErrImageNotMult4;
  }
  if (width < 1 || height < 1) return kErrEmptyImage;
  if (!SizeFits(width, height)) {
    Log("ERROR: dds: a %ux%u level is larger than the library handles\n", width, height);
    return kErrImageExceedsInternalSize;
  }
  // The options are checked again because CompressDriver can be reached without PrepareImage.
  const i32 checked = CheckOptions(o);
  if (checked != kOk) return checked;

  if (o.normal_map_conversion) {
    // Normal-map conversion switches renormalising on unless the filter or conversion code
    // excludes it. The flag stays in the options and is read later by ProcessLevel.
    o.renormalize = 1;
    if (o.normalmap_filter == 1045 || o.normalmap_cnv < 1009 || o.normalmap_cnv > 1017)
      o.renormalize = 0;
  }
  // The input adjustments are applied to every given level before the chain is filled, so
  // resampled levels come from adjusted data.
  for (FloatImage& level : levels) AdjustInput(o, level);
  SetColorWeightsByType(o);

  const u32 full = FullChainCount(width, height);
  switch (o.mip_map_type) {
    case 30: {
      // More levels than the chain has would only repeat 1×1 levels the header cannot state.
      const u32 n = o.specified_mip_maps == 0
                        ? full
                        : std::min<u32>(static_cast<u32>(o.specified_mip_maps), full);
      // The chain gets the requested number of levels and is then resampled from index 1 on.
      levels.resize(n);
      ResampleLevel(context, levels, 1);
      break;
    }
    case 32:
      // Only level 0 is kept; any given lower levels are dropped.
      levels.resize(1);
      break;
    case 33: {
      // The given levels are kept, up to the full chain, and only the levels after them are
      // resampled.
      const u32 old = std::min(levels.size(), full);
      levels.resize(full);
      ResampleLevel(context, levels, old);
      break;
    }
    default:
      // The given levels are used as they are, trimmed only when there are more of them than the
      // full chain.
      if (levels.size() > full) levels.resize(full);
      break;
  }
  // Every level the caller handed in must hold pixels before it is written.
  for (u32 i = 1; i < levels.size(); ++i)
    if (levels[i].width == 0 || levels[i].height == 0) ResampleLevel(context, levels, i);
  // The result of PrepareSharpening becomes the result of the whole step.
  return PrepareSharpening(context, o);
}

void ResampleLevel(PipelineContext& context, tVector<FloatImage>& levels, u32 first) {
  const TextureCompressOptions& o = context.options;
  const FilterDesc* row = GetFilterByIndex(o.mip_filter_type);
  if (!row || levels.size() == 0) return;
  // The filter is a copy, so the overrides never change the shared filter table.
  FilterDesc filter = *row;
  if (o.override_filter_width) {
    // A negative override keeps the filter's own support or blur, as FilterSettingOk allows.
    if (o.filter_width >= 0.0f) filter.support = o.filter_width;
    if (o.filter_blur >= 0.0f) filter.blur = o.filter_blur;
  }
  ResampleChain(levels, levels.size(), first, filter, RunGamma(o), o.b_filter_modulate != 0);
}

// ---- ProcessLevel

void ProcessLevel(PipelineContext& context, FloatImage& level, i32 level_index, f32 fade) {
  TextureCompressOptions& o = context.options;
  // Level indices above 16 share the last sharpening slot.
  const i32 slot = std::clamp(level_index, 0, 16);
  if (o.sharpen_method != 0)
    for (i32 pass = 0; pass < o.sharpening_passes[slot]; ++pass) SharpenLevel(context, o, level);

  const u32 w = level.width, h = level.height;
  // The sharpening passes run even on an empty level; the rest of the processing skips it.
  if (w == 0 || h == 0) return;
  const bool all = o.b_alpha_border || o.alpha_border_all;
  if (all || o.alpha_border_left || o.alpha_border_top || o.alpha_border_bottom || o.b_border) {
    const f32 border[3] = {o.border_color_r, o.border_color_g, o.border_color_b};
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        // Only the all-border flags clear alpha on the right edge; the other flags cover the left,
        // top and bottom edges.
        const bool left = x == 0, right = x == w - 1, top = y == 0, bottom = y == h - 1;
        const bool edge = left || right || top || bottom;
        f32* px = level.Pixel(x, y);
        if ((all && edge) || (o.alpha_border_left && left) || (o.alpha_border_top && top) ||
            (o.alpha_border_bottom && bottom))
          px[3] = 0.0f;
        // The border colour goes on all four edges and leaves alpha alone.
        if (o.b_border && edge)
          for (int c = 0; c < 3; ++c) px[c] = border[c];
      }
  }

  const i32 f = o.texture_format;
  // Colour fading starts at level fade_to_delay; earlier levels keep their colours.
  const bool fade_colour = o.b_fade_color && o.fade_to_delay <= level_index;
  // Heights from normals (1018) are grey, not normals: renormalising would flatten them.
  const bool renormalize =
      o.renormalize || (o.normal_map_conversion && o.normalmap_filter >= 1040 &&
                        o.normalmap_filter <= 1044 && o.normalmap_cnv != 1018);
  // Normal output maps -1..1 into 0..1 for unit-range formats and skips the output scale and bias.
  const bool map_normals = o.normal_map_conversion && o.normalmap_cnv != 1018;
  const f32 outscale[4] = {o.outscale_r, o.outscale_g, o.outscale_b, o.outscale_a};
  const f32 outbias[4] = {o.outbias_r, o.outbias_g, o.outbias_b, o.outbias_a};
  const bool do_scale = !(outscale[0] == 1.0f && outscale[1] == 1.0f && outscale[2] == 1.0f && outscale[3] == 1.0f);
  const bool do_bias = !(outbias[0] == 0.0f && outbias[1] == 0.0f && outbias[2] == 0.0f && outbias[3] == 0.0f);
  const f32 fade_to[3] = {o.fade_to_color_r, o.fade_to_color_g, o.fade_to_color_b};
  f32 lo = 0.0f, hi = 1.0f;
  const bool unit = IsUnitRangeFormat(f);
  const bool ranged = unit || IsSignedRangeFormat(f);
  // Unit formats clamp to 0..1 and the other ranged formats to -1..1; unranged formats are not
  // clamped at all.
  if (!unit) lo = -1.0f;

  for (u32 y = 0; y < h; ++y) {
    f32* px = level.Row(y);
    for (u32 x = 0; x < w; ++x, px += 4) {
      if (fade_colour) {
        // These two formats scale their first two channels toward zero instead of blending toward
        // a colour.
        if (f == 11 || f == 26) {
          px[0] *= fade;
          px[1] *= fade;
        } else {
          // A blend toward the fade colour: with fade 0.25, a target of 1 and a pixel of 0, the
          // channel becomes 0.75.
          for (int c = 0; c < 3; ++c) px[c] = fade_to[c] * (1.0f - fade) + px[c] * fade;
        }
      }
      if (o.b_fade_alpha) px[3] = o.fade_to_alpha * (1.0f - fade) + px[3] * fade;
      // Alpha becomes 1 only when it is strictly above the threshold.
      if (o.b_binary_alpha) px[3] = px[3] > o.binary_alpha_threshold ? 1.0f : 0.0f;
      if (renormalize) Renormalize(f, px);
      if (o.b_premodulate)
        for (int c = 0; c < 3; ++c) px[c] *= px[3];
      if (map_normals) {
        if (unit)
          for (int c = 0; c < 3; ++c) px[c] = px[c] * 0.5f + 0.5f;
      } else {
        if (do_scale)
          for (int c = 0; c < 4; ++c) px[c] *= outscale[c];
        if (do_bias)
          for (int c = 0; c < 4; ++c) px[c] += outbias[c];
      }
      if (ranged)
        for (int c = 0; c < 4; ++c) {
          // Wrapping comes before the clamp, so a wrapped value stays where it folded to; only NaN
          // still needs the clamp.
          if (o.output_wrap) px[c] = Wrap(px[c], lo, hi);
          // NaN (from hostile scales or biases) becomes the low end, never a value to fit.
          px[c] = px[c] >= lo ? std::min(px[c], hi) : lo;
        }
    }
  }
}

// ---- CompressDriver

i32 CompressDriver(PipelineContext& context, tVector<FloatImage>& levels, WriteCallback callback) {
  TextureCompressOptions& o = context.options;
  // The driver resets this option on every run, as CopyAsItIs does.
  o.texturemap_type = 0;
  // GenerateMipMaps stores the size of level 0 in context.width and context.height, which the
  // header and the region check use.
  i32 result = GenerateMipMaps(context, levels, context.width, context.height);
  if (result != kOk) return result;

  // The conversion runs before the header, so that its failure leaves nothing written.
  if (o.normal_map_conversion) {
    for (FloatImage& level : levels) {
      result = ConvertImage(context, o, level);
      if (result != kOk) return result;
    }
  }

  const i32 f = o.texture_format;
  // The region encoder takes small levels only; refuse before the header, not after it.
  if (o.surface_flag_b && IsBlockFormat(f) && f != 29 &&
      u64{context.width} * context.height > kMaxRegionPixels) {
    Log("ERROR: dds: a %ux%u level is larger than the region encoder's %lld pixels\n",
        context.width, context.height, static_cast<long long>(kMaxRegionPixels));
    return kErrImageExceedsInternalSize;
  }
  // The header states the level count after GenerateMipMaps, so it matches the number of callbacks
  // when every level succeeds.
  WriteDDSHeader(o, context.width, context.height, 0,
                 static_cast<u32>(GetLevelSize(f, static_cast<i32>(context.width),
                                               static_cast<i32>(context.height), 1)),
                 levels.size(), callback);

  // The fade starts at 1 - fade_amount and shrinks by that factor per level: an amount of 0.25
  // gives 0.75, 0.5625, 0.421875 and so on.
  f32 fade = 1.0f - o.fade_amount;
  for (u32 i = 0; i < levels.size(); ++i) {
    FloatImage& level = levels[i];
    // User amounts replace the running value for each level, and levels past 16 reuse entry 16.
    if (o.user_specified_fading_amounts == 1) fade = o.user_fading_amounts[std::min<u32>(i, 16)];
    ProcessLevel(context, level, static_cast<i32>(i), fade);
    u8* buffer = nullptr;
    u32 size = 0;
    // The writer allocates the buffer; it is freed here with delete[] whether the write fails or
    // the callback has run.
    result = IsPaletteFormat(f) ? WritePaletteLevel(o, level, static_cast<i32>(i), buffer, size)
                                : WriteLevel(o, level, static_cast<i32>(i), buffer, size);
    if (result != kOk) {
      delete[] buffer;
      return result;
    }
    const LevelInfo info{i, level.width, level.height, 0, 1};
    result = callback(buffer, size, &info, o.user_data);
    delete[] buffer;
    // A nonzero callback result ends the run after the header, so the levels after this one are
    // not written.
    if (result != 0) return result;
    fade = fade * (1.0f - o.fade_amount);
  }
  return kOk;
}

}  // namespace dds
