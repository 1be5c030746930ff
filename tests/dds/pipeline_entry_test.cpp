// The compression entry on the engine's road: the callback stream, the size checks, callback
// failures, decoded quality per block format, and every option error refused before writing.
#include "dds/CompressImage.h"
#include "dds/block/DxtDecoder.h"
#include "dds/LevelPipeline.h"
#include "dds/PipelineHooks.h"
#include "dds/TextureCompressOptions.h"
#include "ddsfile_reader.h"
#include "ddsfile_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

using namespace ddsfile_test;

TEST(DdsEntry, EnginePathStreamsMagicDescriptorAndNineLevels) {
  dds::TextureCompressOptions o;
  Capture c;
  // The last argument becomes the callback's user data, so every piece of the stream that
  // CompressImage sends is recorded in c.
  dds::SetEnginePathOptions(o, 256.0f, 256.0f, true, true, true, &c);
  ASSERT_EQ(dds::CompressImage(MakeImage(256, 128, true), o, CaptureCallback, nullptr), 0);
  // Eleven calls: the four-byte magic, the 124-byte descriptor, then one call per level. A 256 ×
  // 128 image halves to 1 × 1 in nine levels: widths 256, 128 … 1, heights 128 down to 1 at level
  // 7 and held at 1 for level 8.
  ASSERT_EQ(c.calls.size(), 11u);
  EXPECT_EQ(c.calls[0].bytes, (std::vector<uint8_t>{'D', 'D', 'S', ' '}));
  EXPECT_FALSE(c.calls[0].has_info);
  EXPECT_EQ(c.calls[1].bytes.size(), 124u);
  EXPECT_FALSE(c.calls[1].has_info);
  uint32_t w = 256, h = 128;
  for (uint32_t i = 0; i < 9; ++i) {
    const Capture::Call& call = c.calls[2 + i];
    // Only the level calls carry a LevelInfo; the magic and descriptor calls have none.
    ASSERT_TRUE(call.has_info);
    EXPECT_EQ(call.info.level, i);
    EXPECT_EQ(call.info.width, w);
    EXPECT_EQ(call.info.height, h);
    EXPECT_EQ(call.info.reserved, 0u);
    EXPECT_EQ(call.info.surfaces, 1u);
    // Levels are stored as 4 × 4 blocks of 16 bytes, partial blocks rounded up: level 0 takes 64 ×
    // 32 × 16 = 32768 bytes, while the 2 × 1 level 7 and the 1 × 1 level 8 take one block each.
    EXPECT_EQ(call.bytes.size(), size_t{(w + 3) / 4} * ((h + 3) / 4) * 16);
    // Halving stops at 1, so for the last level the height stays 1 while the width goes from 2 to
    // 1.
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  DdsFile f;
  std::string why;
  // The recorded calls, joined back into one file, must parse with the independent reader, and the
  // image with alpha comes out as DXT5.
  EXPECT_TRUE(ParseDds(c.File(), f, why)) << why;
  EXPECT_EQ(f.fourcc_text, "DXT5");
}

TEST(DdsEntry, ShrinkToABlockUnfriendlySizeWritesNothing) {
  dds::TextureCompressOptions o;
  Capture c;
  // Fitting 300 × 200 into a 256 × 256 box keeps the aspect ratio: 300 → 256 and 200 × 256 / 300 ≈
  // 170.7 → 171 rows, not a multiple of 4, so the compressed path refuses the size before anything
  // reaches the callback.
  dds::SetEnginePathOptions(o, 256.0f, 256.0f, true, true, false, &c);
  const dds::i32 result = dds::CompressImage(MakeImage(300, 200, false), o, CaptureCallback, nullptr);
  EXPECT_EQ(result, dds::kErrImageNotMult4);
  EXPECT_TRUE(c.calls.empty());
  // The error text is padded with spaces to a fixed width, and EXPECT_STREQ compares those spaces
  // too.
  EXPECT_STREQ(dds::GetErrorString(result), "IMAGE_NOT_MULT4          ");

  // Uncompressed, the same shrink goes through at 256×171.
  dds::SetEnginePathOptions(o, 256.0f, 256.0f, false, false, false, &c);
  // On the uncompressed path the same 171-row result needs no 4 × 4 alignment, so the run
  // completes and the file keeps that size.
  ASSERT_EQ(dds::CompressImage(MakeImage(300, 200, false), o, CaptureCallback, nullptr), 0);
  DdsFile f;
  std::string why;
  ASSERT_TRUE(ParseDds(c.File(), f, why)) << why;
  EXPECT_EQ(f.width, 256u);
  EXPECT_EQ(f.height, 171u);
}

TEST(DdsEntry, UncompressedLevelIsBgraOfTheInput) {
  dds::TextureCompressOptions o;
  Capture c;
  // A 4096 box leaves the 7 × 5 image at its own size, and an uncompressed level has no block
  // rule, so the odd size passes.
  dds::SetEnginePathOptions(o, 4096.0f, 4096.0f, false, false, true, &c);
  const dds::Image image = MakeImage(7, 5, true);
  ASSERT_EQ(dds::CompressImage(image, o, CaptureCallback, nullptr), 0);
  ASSERT_EQ(c.LevelCalls(), 1);
  // calls[2] is the first call after the magic and the descriptor, here the only level.
  const std::vector<uint8_t>& level = c.calls[2].bytes;
  ASSERT_EQ(level.size(), 7u * 5u * 4u);
  // A packed pixel keeps red in its low byte and alpha in its top byte; the level writes each
  // pixel as blue, green, red, alpha.
  for (dds::u32 i = 0; i < image.pixels.size(); ++i) {
    const uint32_t p = image.pixels[i];
    EXPECT_EQ(level[4 * i + 0], (p >> 16) & 255);
    EXPECT_EQ(level[4 * i + 1], (p >> 8) & 255);
    EXPECT_EQ(level[4 * i + 2], p & 255);
    EXPECT_EQ(level[4 * i + 3], p >> 24);
  }
}

TEST(DdsEntry, LevelCallbackFailureStopsTheRunWithItsValue) {
  dds::TextureCompressOptions o;
  Capture c;
  // Level index 2 is the third level call: levels 0 and 1 succeed, the callback returns 7 on level
  // 2, and the run stops there with 7 as its result, so exactly three level calls are recorded.
  c.fail_at_level = 2;
  c.fail_value = 7;
  dds::SetEnginePathOptions(o, 256.0f, 256.0f, true, true, false, &c);
  EXPECT_EQ(dds::CompressImage(MakeImage(64, 64, false), o, CaptureCallback, nullptr), 7);
  EXPECT_EQ(c.LevelCalls(), 3);
}

// Decoded with the library's decoder, each block format keeps the image recognisable; the
// thresholds sit a few dB under what the encoder reaches on this image.
TEST(DdsEntry, DecodedBlockFormatsStayAboveTheirPsnr) {
  struct Case {
    int format;
    double colour_db;  // over R, G, B (format 24: G; format 29: R and G)
    double alpha_db;   // 0: not checked
  } cases[] = {{0, 37.0, 0}, {1, 38.0, 0}, {2, 37.0, 32.0}, {3, 37.0, 60.0}, {24, 44.0, 0}, {29, 54.0, 0}};
  const dds::Image image = MakeImage(64, 64, true);
  std::vector<uint8_t> source(64 * 64 * 4);
  // Copied as raw bytes, the packed pixels give R, G, B, A per pixel on a little-endian host, the
  // layout DecodeLevel writes.
  std::memcpy(source.data(), image.pixels.data(), source.size());
  for (const Case& k : cases) {
    dds::TextureCompressOptions o;
    o.texture_format = k.format;
    // With mip_map_type 32 the run writes only the top level, which is then read from calls[2].
    o.mip_map_type = 32;
    Capture c;
    ASSERT_EQ(Compress(image, o, c), 0);
    const std::vector<uint8_t>& level = c.calls[2].bytes;
    std::vector<uint8_t> decoded(64 * 64 * 4);
    // The library's own decoder turns the level back into RGBA; it refuses a level too short for
    // 64 × 64.
    ASSERT_TRUE(dds::DecodeLevel(k.format, level.data(), level.size(), 64, 64, decoded.data()));
    std::vector<uint8_t> expect = source;
    for (size_t i = 0; i < 64 * 64; ++i) {
      uint8_t* e = &expect[4 * i];
      // Format 1 decodes any pixel whose alpha is 127 or less as transparent black, so the
      // expectation is zeroed the same way: alpha 127 becomes 0, 0, 0, 0 while alpha 128 is kept.
      if (k.format == 1 && e[3] <= 127) e[0] = e[1] = e[2] = e[3] = 0;  // cut-out decodes black
      // Format 24 carries green as its colour: both images get green copied into red and blue, so
      // the three-channel PSNR measures green alone.
      if (k.format == 24) {  // green as colour, red as alpha
        decoded[4 * i] = decoded[4 * i + 1];
        e[0] = e[2] = e[1];
        decoded[4 * i + 2] = decoded[4 * i + 1];
      }
    }
    // The channel range runs from the first to the last index inclusive: format 29 carries only
    // red and green, so blue is left out.
    const int last = k.format == 29 ? 1 : 2;
    EXPECT_GT(Psnr(decoded.data(), expect.data(), 64 * 64, 0, last), k.colour_db) << k.format;
    // Alpha is measured only where a threshold is set, here for formats 2 and 3 at 32 dB and 60
    // dB.
    if (k.alpha_db > 0) {
      EXPECT_GT(Psnr(decoded.data(), expect.data(), 64 * 64, 3, 3), k.alpha_db) << k.format;
    }
  }
}

// Every problem with the image or the options is found before the header: the callback never
// runs and the code names the problem.
TEST(DdsEntry, BadImagesAndOptionsAreRefusedBeforeWriting) {
  struct Case {
    const char* what;
    void (*change)(dds::Image&, dds::TextureCompressOptions&);
    dds::i32 code;
  } cases[] = {
      {"empty image", [](dds::Image& i, dds::TextureCompressOptions&) { i.width = 0; }, dds::kErrEmptyImage},
      {"negative height", [](dds::Image& i, dds::TextureCompressOptions&) { i.height = -4; }, dds::kErrEmptyImage},
      {"pixels missing", [](dds::Image& i, dds::TextureCompressOptions&) { i.pixels.resize(10); }, dds::kErrBadArg},
      {"too large", [](dds::Image& i, dds::TextureCompressOptions&) { i.width = 1 << 20; }, dds::kErrImageExceedsInternalSize},
      {"odd size", [](dds::Image& i, dds::TextureCompressOptions&) { i.width = 6; i.pixels.resize(6 * 8); }, dds::kErrImageNotMult4},
      {"rescale filter", [](dds::Image&, dds::TextureCompressOptions& o) { o.rescale_filter = 14; }, dds::kResultBadOption},
      {"mip filter", [](dds::Image&, dds::TextureCompressOptions& o) { o.mip_filter_type = -1; }, dds::kResultBadOption},
      {"filter width", [](dds::Image&, dds::TextureCompressOptions& o) { o.override_filter_width = 1; o.filter_width = 1e30f; }, dds::kResultBadOption},
      {"mip count", [](dds::Image&, dds::TextureCompressOptions& o) { o.specified_mip_maps = -1; }, dds::kErrBadArg},
      {"rescale size", [](dds::Image&, dds::TextureCompressOptions& o) { o.rescale_type = 5; o.rescale_width = 0.0f; }, dds::kErrBadArg},
      {"rescale NaN", [](dds::Image&, dds::TextureCompressOptions& o) { o.rescale_type = 6; o.rescale_height = std::nanf(""); }, dds::kErrBadArg},
      {"rescale huge", [](dds::Image&, dds::TextureCompressOptions& o) { o.rescale_type = 5; o.rescale_width = o.rescale_height = 1e12f; }, dds::kErrImageExceedsInternalSize},
      {"target box", [](dds::Image&, dds::TextureCompressOptions& o) { o.resample_to_target = 1; o.target_width = 0.0f; }, dds::kErrBadArg},
      {"clamp box", [](dds::Image&, dds::TextureCompressOptions& o) { o.clamp_size = 1; o.clamp_height = -3.0f; }, dds::kErrBadArg},
      {"gamma", [](dds::Image&, dds::TextureCompressOptions& o) { o.enable_filter_gamma = 1; o.filter_gamma = -1.0f; }, dds::kErrBadArg},
      {"margin", [](dds::Image&, dds::TextureCompressOptions& o) { o.b_error_diffusion = 1; o.error_diffusion_width = 10; }, dds::kErrBadArg},
      {"unsharp radius", [](dds::Image&, dds::TextureCompressOptions& o) { o.sharpen_method = 16; o.unsharp_radius = std::nanf(""); }, dds::kResultBadOption},
      {"conversion code", [](dds::Image&, dds::TextureCompressOptions& o) { o.normal_map_conversion = 1; o.normalmap_cnv = 1008; }, dds::kResultUnknownConversion},
      {"region encoder", [](dds::Image& i, dds::TextureCompressOptions& o) { o.surface_flag_b = 1; i = MakeImage(32, 32, false); }, dds::kErrImageExceedsInternalSize},
  };
  // Each case starts from an 8 × 8 opaque image and default options and changes one thing; the
  // region encoder case swaps in a 32 × 32 image, which it refuses as exceeding the internal size.
  for (const Case& k : cases) {
    dds::Image image = MakeImage(8, 8, false);
    dds::TextureCompressOptions o;
    k.change(image, o);
    Capture c;
    // A refusal must bring its own code and leave c empty: not even the magic may have been sent.
    EXPECT_EQ(Compress(image, o, c), k.code) << k.what;
    EXPECT_TRUE(c.calls.empty()) << k.what;
  }
}

// No field is left to whatever the memory held before: two records built over different
// garbage are byte for byte the same.
TEST(DdsEntry, OptionsConstructorSetsEveryField) {
  // Two raw buffers, one filled with 0xAB and one with zeros, each receive a default-constructed
  // record by placement new.
  alignas(dds::TextureCompressOptions) unsigned char a[sizeof(dds::TextureCompressOptions)];
  alignas(dds::TextureCompressOptions) unsigned char b[sizeof(dds::TextureCompressOptions)];
  std::memset(a, 0xAB, sizeof a);
  std::memset(b, 0x00, sizeof b);
  auto* oa = new (a) dds::TextureCompressOptions();
  auto* ob = new (b) dds::TextureCompressOptions();
  // memcmp also reads padding bytes, so the records match only if the constructor leaves every
  // byte, padding included, the same whatever the buffer held.
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  EXPECT_EQ(oa->normal_map_conversion, 0);
  EXPECT_EQ(ob->user_data, nullptr);
  // Objects built by placement new in raw storage must have their destructors called by hand.
  oa->~TextureCompressOptions();
  ob->~TextureCompressOptions();
}

// ---- Bytes kept as they are

namespace {

// The image's pixels through the float pipeline, as the entry ran every image before it learnt
// to copy: 8-bit level, float level, preparation, the driver.
dds::i32 ThroughFloats(const dds::Image& image, dds::TextureCompressOptions& o, Capture& c, const dds::i32* rect) {
  // A one-level chain holding the image's packed 8-bit pixels and its shared-exponent flag, the
  // form CompressFloat takes.
  dds::tVector<dds::MipLevel> levels(1);
  levels[0].width = static_cast<dds::u32>(image.width);
  levels[0].height = static_cast<dds::u32>(image.height);
  levels[0].pixels = image.pixels;
  levels[0].rgbe = image.rgbe;
  // Pointing user_data at c sends this run's stream to its own capture; the later comparison of
  // options copies this pointer across before comparing.
  o.user_data = &c;
  // CompressFloat gets the chain and the rectangle directly, so this run always goes through the
  // float pipeline that the copy is measured against.
  return dds::CompressFloat(levels, o, CaptureCallback, rect);
}

// Every value of every channel: pixel i holds i in one channel and other values in the others,
// the channels taking turns row by row (alpha 0 under colour, too).
dds::Image EveryByte() {
  // 256 × 4: row y sets channel y to the pixel index, so each channel runs through all 256 values
  // in its own row, alpha in row 3; the other channels follow fixed formulas, for example row 0, i
  // = 10 gives 10, 135, 245, 34.
  dds::Image image;
  image.width = 256;
  image.height = 4;
  image.pixels.resize(256 * 4);
  for (int y = 0; y < 4; ++y)
    for (int i = 0; i < 256; ++i) {
      int v[4] = {(i * 7 + y) & 255, (i * 13 + 5) & 255, (255 - i) & 255, (i * 29 + 3 * y) & 255};
      v[y] = i;
      image.pixels[static_cast<dds::u32>(y * 256 + i)] = Pack(v[0], v[1], v[2], v[3]);
    }
  return image;
}

}  // namespace

// The copy of 8-bit levels gives the file the float pipeline writes, byte for byte, callback by
// callback, with the same result and the same option writes: for the engine's uncompressed
// tiles, and for every option of a stage that changes values, where the copy must not be taken.
TEST(DdsEntry, LevelsCopiedAsTheyAreGiveTheFloatPipelinesFile) {
  using Change = void (*)(dds::Image&, dds::TextureCompressOptions&);
  struct Case {
    const char* what;
    Change change;
  } cases[] = {
      {"engine tile", [](dds::Image&, dds::TextureCompressOptions&) {}},
      {"engine tile without alpha", [](dds::Image&, dds::TextureCompressOptions& o) { dds::SetEnginePathOptions(o, 256, 4, false, false, false, nullptr); }},
      {"library defaults, one level", [](dds::Image&, dds::TextureCompressOptions& o) { o = dds::TextureCompressOptions(); o.texture_format = 7; o.mip_map_type = 32; }},
      {"a box it fits exactly", [](dds::Image&, dds::TextureCompressOptions& o) { o.clamp_size = 1; o.clamp_width = 256; o.clamp_height = 4; }},
      {"weights by type", [](dds::Image&, dds::TextureCompressOptions& o) { o.weighttype = 2; }},
      {"shrunk to the box", [](dds::Image&, dds::TextureCompressOptions& o) { o.target_width = 128; }},
      {"clamped", [](dds::Image&, dds::TextureCompressOptions& o) { o.clamp_size = 1; o.clamp_width = 200; }},
      {"size rule", [](dds::Image&, dds::TextureCompressOptions& o) { o.rescale_type = 4; }},
      {"cut", [](dds::Image&, dds::TextureCompressOptions&) {}},
      {"shared exponent in", [](dds::Image& i, dds::TextureCompressOptions&) { i.rgbe = 1; }},
      {"shared exponent out", [](dds::Image&, dds::TextureCompressOptions& o) { o.rgbe_output = 1; }},
      {"mip chain", [](dds::Image&, dds::TextureCompressOptions& o) { o.mip_map_type = 30; }},
      {"no alpha format", [](dds::Image&, dds::TextureCompressOptions& o) { o.texture_format = 8; }},
      {"DXT5", [](dds::Image&, dds::TextureCompressOptions& o) { o.texture_format = 3; }},
      {"red and blue swapped", [](dds::Image&, dds::TextureCompressOptions& o) { o.swap_rb = 1; }},
      {"red and green swapped", [](dds::Image&, dds::TextureCompressOptions& o) { o.swap_rg = 1; }},
      {"input scale", [](dds::Image&, dds::TextureCompressOptions& o) { o.inscale_g = 0.5f; }},
      {"input bias", [](dds::Image&, dds::TextureCompressOptions& o) { o.inbias_a = 0.25f; }},
      {"contrast", [](dds::Image&, dds::TextureCompressOptions& o) { o.contrast_scale[2] = 1.5f; }},
      {"luminance", [](dds::Image&, dds::TextureCompressOptions& o) { o.b_luminance = 1; }},
      {"normal map", [](dds::Image&, dds::TextureCompressOptions& o) { o.normal_map_conversion = 1; }},
      {"sharpened", [](dds::Image&, dds::TextureCompressOptions& o) { o.sharpen_method = 1; o.sharpening_passes[0] = 1; }},
      {"alpha border", [](dds::Image&, dds::TextureCompressOptions& o) { o.b_alpha_border = 1; }},
      {"alpha border left", [](dds::Image&, dds::TextureCompressOptions& o) { o.alpha_border_left = 1; }},
      {"colour border", [](dds::Image&, dds::TextureCompressOptions& o) { o.b_border = 1; o.border_color_g = 1.0f; }},
      {"faded colour", [](dds::Image&, dds::TextureCompressOptions& o) { o.b_fade_color = 1; }},
      {"faded alpha", [](dds::Image&, dds::TextureCompressOptions& o) { o.b_fade_alpha = 1; }},
      {"binary alpha", [](dds::Image&, dds::TextureCompressOptions& o) { o.b_binary_alpha = 1; }},
      {"renormalised", [](dds::Image&, dds::TextureCompressOptions& o) { o.renormalize = 1; }},
      {"premodulated", [](dds::Image&, dds::TextureCompressOptions& o) { o.b_premodulate = 1; }},
      {"output scale", [](dds::Image&, dds::TextureCompressOptions& o) { o.outscale_r = 0.5f; }},
      {"output bias", [](dds::Image&, dds::TextureCompressOptions& o) { o.outbias_b = -0.25f; }},
      {"bad option", [](dds::Image&, dds::TextureCompressOptions& o) { o.rescale_filter = 99; }},
  };
  const dds::i32 cut[4] = {3, 1, 200, 2};
  // Four sources: the every-value image, a 1 × 1 and a 7 × 5 image with alpha, and a 64 × 64
  // opaque one, so sizes off the 4 × 4 grid are covered too.
  for (const dds::Image& source : {EveryByte(), MakeImage(1, 1, true), MakeImage(7, 5, true), MakeImage(64, 64, false)})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + ", " + std::to_string(source.width) + "x" + std::to_string(source.height));
      dds::Image image = source;
      dds::TextureCompressOptions o;
      // Engine options with the box set to the image's own size, so nothing is shrunk unless a
      // case changes the options.
      dds::SetEnginePathOptions(o, float(image.width), float(image.height), false, false, true, nullptr);
      k.change(image, o);
      // Only the case named cut runs with the rectangle; every other case passes none.
      const dds::i32* rect = std::string(k.what) == "cut" ? cut : nullptr;
      // Copied before either run, so both roads start from identical options and each run's writes
      // to them can be compared afterwards.
      dds::TextureCompressOptions viaFloats = o;
      Capture copied, floated;
      const dds::i32 result = Compress(image, o, copied, rect);
      // The results must agree, failures included: the bad option case has to fail the same way on
      // both roads.
      EXPECT_EQ(result, ThroughFloats(image, viaFloats, floated, rect));
      // Same number of calls first, then each call's bytes, its info flag and its LevelInfo must
      // match.
      ASSERT_EQ(copied.calls.size(), floated.calls.size());
      for (size_t i = 0; i < copied.calls.size(); ++i) {
        EXPECT_EQ(copied.calls[i].bytes, floated.calls[i].bytes) << "call " << i;
        EXPECT_EQ(copied.calls[i].has_info, floated.calls[i].has_info) << "call " << i;
        // LevelInfo is compared as raw bytes, so its reserved field and any padding count as well.
        EXPECT_EQ(std::memcmp(&copied.calls[i].info, &floated.calls[i].info, sizeof(dds::LevelInfo)), 0) << "call " << i;
      }
      // user_data points at a different Capture in each run, so it is made equal before the whole
      // record is compared byte by byte.
      o.user_data = viaFloats.user_data;
      EXPECT_EQ(std::memcmp(&o, &viaFloats, sizeof o), 0) << "the options as the run left them";
    }
  // A profile replaces the options: one that cannot be read stops the run before the header.
  dds::SetProfilePath("/nonexistent/quillane.profile");
  dds::TextureCompressOptions o;
  dds::SetEnginePathOptions(o, 256, 4, false, false, true, nullptr);
  Capture c;
  // With the unreadable profile path in place, the run fails with kErrCantOpenProfile before the
  // magic is sent.
  EXPECT_EQ(Compress(EveryByte(), o, c), dds::kErrCantOpenProfile);
  EXPECT_TRUE(c.calls.empty());
  // The profile path is set for every later call, so it is reset with nullptr to keep the
  // unreadable profile away from later runs.
  dds::SetProfilePath(nullptr);
}
