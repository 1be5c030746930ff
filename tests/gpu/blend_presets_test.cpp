// Every blend and texture-stage preset the engine uses, drawn into an A8R8G8B8 target and checked
// against the blend written out by hand for that preset.
#include <algorithm>
#include <cmath>
#include <functional>

#include "GpuFixture.h"

namespace gputest {
namespace {

using namespace gpu;

// A colour with each channel scaled to 0..1, the form the hand-written blend formulas work in.
struct Rgba {
  float r, g, b, a;
};
// Divides each byte by 255: kTexel gives r 200/255 ≈ 0.784, g 0.392, b 0.196 and a 128/255 ≈
// 0.502.
Rgba FromArgb(uint32_t c) {
  return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
          float(c >> 24) / 255.0f};
}
uint32_t ToArgb(Rgba c) {
  // Clamps before scaling, so a formula result of 1.3 stores 255, and rounds to nearest, so 0.5
  // stores 128.
  auto q = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return q(c.a) << 24 | q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}
Rgba Mul(Rgba a, Rgba b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Rgba Over(Rgba src, Rgba dst) {  // source alpha, inverse source alpha
  auto f = [&](float s, float d) { return s * src.a + d * (1 - src.a); };
  return {f(src.r, dst.r), f(src.g, dst.g), f(src.b, dst.b), f(src.a, dst.a)};
}
// Clamps an unclamped formula result to 0..1 before it is compared.
float Sat(float v) { return std::clamp(v, 0.0f, 1.0f); }

constexpr uint32_t kTexel = 0x80C86432;     // a 128, r 200, g 100, b 50
constexpr uint32_t kTexel2 = 0xC0306090;    // second texture
constexpr uint32_t kDiffuse = 0xC0FF8040;   // vertex colour
constexpr uint32_t kTarget = 0x40204080;    // what the target holds before the draw
constexpr uint32_t kColour = 0x90A0C060;    // the preset's colour argument
constexpr uint32_t kOpaque = 0xFF50A0F0;

// apply sets the preset's states over the 2D base state that the test loop sets first; expected
// takes the texel, the second texel, the vertex colour and the target colour as Rgba and returns
// the pixel the draw should leave.
struct Preset {
  const char* name;
  std::function<void(Device*)> apply;
  std::function<Rgba(Rgba tex, Rgba tex2, Rgba diffuse, Rgba dst)> expected;
};

void TSS(Device* d, uint32_t stage, uint32_t state, uint32_t value) { d->SetTextureStageState(stage, state, value); }
void RS(Device* d, uint32_t state, uint32_t value) { d->SetRenderState(state, value); }

std::vector<Preset> Presets() {
  // Converted once and captured by value in the lambdas that need them.
  const Rgba colour = FromArgb(kColour), opaque = FromArgb(kOpaque);
  return {
      {"BlendNone",
       [](Device* d) {
         // Stage 1 is disabled so that the second texture the test binds cannot reach the result.
         RS(d, rs::AlphaBlendEnable, 0);
         TSS(d, 0, tss::ColorOp, top::SelectArg1), TSS(d, 0, tss::ColorArg1, ta::Texture);
         TSS(d, 1, tss::ColorOp, top::Disable), TSS(d, 1, tss::AlphaOp, top::Disable);
       },
       [](Rgba t, Rgba, Rgba, Rgba) { return t; }},
      {"BlendAlphaTexture",
       [](Device* d) {
         // Colour keeps the base stage-0 modulation of texture by diffuse. With diffuse red 1.0
         // and target red 0x20/255 ≈ 0.125, red comes to 0.784 × 0.502 + 0.125 × 0.498 ≈ 0.456,
         // which stores as 116.
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::SrcAlpha), RS(d, rs::DestBlend, blend::InvSrcAlpha);
         TSS(d, 0, tss::AlphaOp, top::SelectArg1), TSS(d, 0, tss::AlphaArg1, ta::Texture);
       },
       [](Rgba t, Rgba, Rgba v, Rgba dst) { return Over({t.r * v.r, t.g * v.g, t.b * v.b, t.a}, dst); }},
      {"BlendAlphaNoTexture",
       [](Device* d) { RS(d, rs::AlphaBlendEnable, 1), TSS(d, 0, tss::AlphaOp, top::Disable); },
       // Blend factors stay one/zero; a disabled alpha operation passes the vertex alpha on.
       [](Rgba t, Rgba, Rgba v, Rgba) { return Rgba{t.r * v.r, t.g * v.g, t.b * v.b, v.a}; }},
      {"BlendAlphaTextureColorTextureAlpha",
       [](Device* d) {
         TSS(d, 0, tss::ColorOp, top::SelectArg1), TSS(d, 0, tss::ColorArg1, ta::Texture);
         TSS(d, 0, tss::AlphaOp, top::Modulate), TSS(d, 0, tss::AlphaArg1, ta::Texture), TSS(d, 0, tss::AlphaArg2, ta::TFactor);
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::SrcAlpha), RS(d, rs::DestBlend, blend::InvSrcAlpha);
         // Alpha is the texel alpha times the factor alpha: 0.502 × 0x60/255 ≈ 0.189.
         RS(d, rs::TextureFactor, 0x60FFFFFF);
       },
       [](Rgba t, Rgba, Rgba, Rgba dst) { return Over({t.r, t.g, t.b, t.a * 0x60 / 255.0f}, dst); }},
      {"BlendAlphaTextureColorFactorAlpha",
       [](Device* d) {
         TSS(d, 0, tss::ColorOp, top::SelectArg1), TSS(d, 0, tss::ColorArg1, ta::Texture);
         // The factor's alpha replaces the texel's, so the source alpha is 0x60/255 whatever the
         // texture holds.
         TSS(d, 0, tss::AlphaOp, top::SelectArg1), TSS(d, 0, tss::AlphaArg1, ta::TFactor);
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::SrcAlpha), RS(d, rs::DestBlend, blend::InvSrcAlpha);
         RS(d, rs::TextureFactor, 0x60FFFFFF);
       },
       [](Rgba t, Rgba, Rgba, Rgba dst) { return Over({t.r, t.g, t.b, 0x60 / 255.0f}, dst); }},
      {"BlendColorTranslucent",
       [](Device* d) {
         // Colour and alpha both come from the factor, so neither the texture nor the vertex
         // colour appears in the expected formula.
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::SrcAlpha), RS(d, rs::DestBlend, blend::InvSrcAlpha);
         TSS(d, 0, tss::AlphaOp, top::SelectArg1), TSS(d, 0, tss::AlphaArg1, ta::TFactor);
         TSS(d, 0, tss::ColorOp, top::SelectArg1), TSS(d, 0, tss::ColorArg1, ta::TFactor);
         TSS(d, 1, tss::ColorOp, top::Disable), TSS(d, 1, tss::AlphaOp, top::Disable);
         RS(d, rs::TextureFactor, kColour);
       },
       [colour](Rgba, Rgba, Rgba, Rgba dst) { return Over(colour, dst); }},
      {"BlendColorOpaque",
       [](Device* d) {
         // Blending is off, so the stage result is written as it is; with its alpha operation
         // disabled, the vertex alpha 0xC0 reaches the target.
         TSS(d, 0, tss::AlphaOp, top::Disable), RS(d, rs::AlphaBlendEnable, 0);
         TSS(d, 0, tss::ColorOp, top::SelectArg1), TSS(d, 0, tss::ColorArg1, ta::TFactor);
         TSS(d, 1, tss::ColorOp, top::Disable), TSS(d, 1, tss::AlphaOp, top::Disable);
         RS(d, rs::TextureFactor, kOpaque);
       },
       [opaque](Rgba, Rgba, Rgba v, Rgba) { return Rgba{opaque.r, opaque.g, opaque.b, v.a}; }},
      {"FlatColor",
       [](Device* d) {
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::SrcAlpha), RS(d, rs::DestBlend, blend::InvSrcAlpha);
         TSS(d, 0, tss::AlphaOp, top::SelectArg1), TSS(d, 0, tss::AlphaArg1, ta::TFactor);
         // The factor colour is modulated by the vertex colour, while the alpha is the factor's
         // alone.
         TSS(d, 0, tss::ColorOp, top::Modulate), TSS(d, 0, tss::ColorArg1, ta::TFactor), TSS(d, 0, tss::ColorArg2, ta::Diffuse);
         TSS(d, 1, tss::ColorOp, top::Disable), TSS(d, 1, tss::AlphaOp, top::Disable);
         RS(d, rs::TextureFactor, kColour);
       },
       [colour](Rgba, Rgba, Rgba v, Rgba dst) {
         return Over({colour.r * v.r, colour.g * v.g, colour.b * v.b, colour.a}, dst);
       }},
      {"BlendAdditiveColor",
       [](Device* d) {
         // One and inverse source colour give s + dst × (1 − s) per channel, which cannot exceed 1
         // for inputs in 0..1; alpha keeps the base texel alpha.
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::One), RS(d, rs::DestBlend, blend::InvSrcColor);
         TSS(d, 0, tss::ColorOp, top::Modulate), TSS(d, 0, tss::ColorArg2, ta::Texture), TSS(d, 0, tss::ColorArg1, ta::TFactor);
         TSS(d, 1, tss::ColorOp, top::Disable), TSS(d, 1, tss::AlphaOp, top::Disable);
         RS(d, rs::TextureFactor, kColour);
       },
       [colour](Rgba t, Rgba, Rgba, Rgba dst) {
         const Rgba s{t.r * colour.r, t.g * colour.g, t.b * colour.b, t.a};
         return Rgba{s.r + dst.r * (1 - s.r), s.g + dst.g * (1 - s.g), s.b + dst.b * (1 - s.b), s.a + dst.a * (1 - s.a)};
       }},
      {"BlendTextureFactor2X",
       [](Device* d) {
         RS(d, rs::TextureFactor, kColour);
         // Blending stays off from the base state, and Sat clamps the doubled product in the
         // expected formula; alpha keeps the texel's.
         TSS(d, 0, tss::ColorOp, top::Modulate2X), TSS(d, 0, tss::ColorArg1, ta::Texture), TSS(d, 0, tss::ColorArg2, ta::TFactor);
       },
       [colour](Rgba t, Rgba, Rgba, Rgba) {
         return Rgba{Sat(2 * t.r * colour.r), Sat(2 * t.g * colour.g), Sat(2 * t.b * colour.b), t.a};
       }},
      {"BlendMultiply",
       [](Device* d) {
         // Destination colour and one give s × dst + dst, which can reach twice the target, hence
         // the clamp.
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::DestColor), RS(d, rs::DestBlend, blend::One);
         TSS(d, 0, tss::ColorOp, top::Modulate), TSS(d, 0, tss::ColorArg1, ta::Texture), TSS(d, 0, tss::ColorArg2, ta::TFactor);
         TSS(d, 1, tss::ColorOp, top::Disable);
         // An opaque grey with 0x80 in each colour channel, which roughly halves the texel's
         // colour once modulated.
         RS(d, rs::TextureFactor, 0xFF000000u + 0x80u * 0x010101u);
       },
       [](Rgba t, Rgba, Rgba, Rgba dst) {
         const float g = 0x80 / 255.0f;
         const Rgba s{t.r * g, t.g * g, t.b * g, t.a};
         return Rgba{Sat(s.r * dst.r + dst.r), Sat(s.g * dst.g + dst.g), Sat(s.b * dst.b + dst.b), Sat(s.a * dst.a + dst.a)};
       }},
      {"BlendInvMultiply",
       [](Device* d) {
         // Zero and inverse source colour leave dst × (1 − texel). ColorArg2 is set, but
         // SelectArg1 never reads it, and this preset sets no factor because it reads none.
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::Zero), RS(d, rs::DestBlend, blend::InvSrcColor);
         TSS(d, 0, tss::ColorOp, top::SelectArg1), TSS(d, 0, tss::ColorArg1, ta::Texture), TSS(d, 0, tss::ColorArg2, ta::TFactor);
         TSS(d, 1, tss::ColorOp, top::Disable);
       },
       [](Rgba t, Rgba, Rgba, Rgba dst) {
         return Rgba{dst.r * (1 - t.r), dst.g * (1 - t.g), dst.b * (1 - t.b), dst.a * (1 - t.a)};
       }},
      {"BlendMaskedColor",
       [](Device* d) {
         RS(d, rs::TextureFactor, kColour);
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::SrcAlpha), RS(d, rs::DestBlend, blend::InvSrcAlpha);
         TSS(d, 0, tss::ColorOp, top::SelectArg1), TSS(d, 0, tss::ColorArg1, ta::TFactor);
         // AddSigned2X of texel alpha 0.502 and factor alpha 0x90/255 ≈ 0.565 gives 2 × (1.067 −
         // 0.5) ≈ 1.13, which saturates to 1.
         TSS(d, 0, tss::AlphaOp, top::AddSigned2X), TSS(d, 0, tss::AlphaArg1, ta::Texture), TSS(d, 0, tss::AlphaArg2, ta::TFactor);
         // Stage 1 takes its colour from the second texture and multiplies the stage-0 alpha by
         // that texture's alpha; stage 2 is disabled so nothing follows.
         TSS(d, 1, tss::ColorOp, top::SelectArg2), TSS(d, 1, tss::ColorArg1, ta::Current), TSS(d, 1, tss::ColorArg2, ta::Texture);
         TSS(d, 1, tss::AlphaOp, top::Modulate), TSS(d, 1, tss::AlphaArg1, ta::Current), TSS(d, 1, tss::AlphaArg2, ta::Texture);
         TSS(d, 2, tss::ColorOp, top::Disable), TSS(d, 2, tss::AlphaOp, top::Disable);
       },
       [colour](Rgba t, Rgba t2, Rgba, Rgba dst) {
         const float a0 = Sat(2 * (t.a + colour.a - 0.5f));
         return Over({t2.r, t2.g, t2.b, a0 * t2.a}, dst);
       }},
      {"TextureModulateDiffuse",
       [](Device* d) {
         // Blending is left off from the base state, so the target holds the modulated colour and
         // the texel alpha.
         TSS(d, 0, tss::ColorOp, top::Modulate), TSS(d, 0, tss::ColorArg2, ta::Texture), TSS(d, 0, tss::ColorArg1, ta::Diffuse);
         TSS(d, 1, tss::ColorOp, top::Disable), TSS(d, 1, tss::AlphaOp, top::Disable);
       },
       [](Rgba t, Rgba, Rgba v, Rgba) { return Rgba{t.r * v.r, t.g * v.g, t.b * v.b, t.a}; }},
      {"TextureTinted",
       [](Device* d) {
         // Colour and alpha are both texture times factor, so Mul covers all four channels: alpha
         // is 0.502 × 0.565 ≈ 0.283 before the blend.
         TSS(d, 0, tss::ColorOp, top::Modulate), TSS(d, 0, tss::ColorArg1, ta::Texture), TSS(d, 0, tss::ColorArg2, ta::TFactor);
         TSS(d, 1, tss::ColorOp, top::Disable);
         TSS(d, 0, tss::AlphaOp, top::Modulate), TSS(d, 0, tss::AlphaArg1, ta::Texture), TSS(d, 0, tss::AlphaArg2, ta::TFactor);
         TSS(d, 1, tss::AlphaOp, top::Disable);
         RS(d, rs::TextureFactor, kColour);
         RS(d, rs::AlphaBlendEnable, 1), RS(d, rs::SrcBlend, blend::SrcAlpha), RS(d, rs::DestBlend, blend::InvSrcAlpha);
       },
       [colour](Rgba t, Rgba, Rgba, Rgba dst) { return Over(Mul(t, colour), dst); }},
  };
}

// Draws into an 8 x 8 A8R8G8B8 target.
class BlendPresetTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    // A skipped test creates no target, and TearDown then releases nothing, because both pointers
    // stay null.
    if (IsSkipped()) return;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, usage::RenderTarget, fmt::A8R8G8B8, pool::Default, &target_), kOk);
    // The surface reference is kept so it can be bound now and released in TearDown.
    target_->GetSurfaceLevel(0, &surface_);
    ASSERT_EQ(device_->SetRenderTarget(0, surface_), kOk);
  }
  void TearDown() override {
    Surface* back = nullptr;
    // The back buffer is bound before surface_ and target_ are released, so neither is released
    // while it is still the render target.
    if (device_ && device_->GetBackBuffer(&back) == kOk) {
      device_->SetRenderTarget(0, back);  // the device lets go of ours
      back->Release();
    }
    if (surface_) surface_->Release();
    if (target_) target_->Release();
    GpuTest::TearDown();
  }
  Texture* target_ = nullptr;
  Surface* surface_ = nullptr;
};

TEST_F(BlendPresetTest, EveryPresetMatchesItsBlendFormula) {
  // A 2 x 2 texture of one colour gives the same texel wherever and however it is sampled.
  Texture* tex = MakeTexture(2, 2, std::vector<uint32_t>(4, kTexel));
  Texture* tex2 = MakeTexture(2, 2, std::vector<uint32_t>(4, kTexel2));
  for (const Preset& preset : Presets()) {
    SCOPED_TRACE(preset.name);
    // The 2D mode the engine draws in, then the preset on top.
    for (uint32_t s = 0; s < 3; ++s) {
      // All three stages are reset because BlendMaskedColor sets stage 2. The texture factor is
      // not reset, and each preset that reads it sets it itself.
      TSS(device_, s, tss::ColorOp, s == 0 ? top::Modulate : top::Disable);
      TSS(device_, s, tss::ColorArg1, ta::Texture), TSS(device_, s, tss::ColorArg2, ta::Current);
      TSS(device_, s, tss::AlphaOp, s == 0 ? top::SelectArg1 : top::Disable);
      TSS(device_, s, tss::AlphaArg1, ta::Texture), TSS(device_, s, tss::AlphaArg2, ta::Current);
    }
    RS(device_, rs::AlphaBlendEnable, 0), RS(device_, rs::SrcBlend, blend::One), RS(device_, rs::DestBlend, blend::Zero);
    RS(device_, rs::Lighting, 0), RS(device_, rs::ZEnable, 0), RS(device_, rs::CullMode, cull::None);
    device_->SetTexture(0, tex);
    device_->SetTexture(1, tex2);
    device_->Clear(0, nullptr, clear::Target, kTarget, 1.0f, 0);
    preset.apply(device_);
    DrawQuad(-0.5f, -0.5f, 7.5f, 7.5f, kDiffuse);
    // The formula gets the same constants the draw used, converted to floats.
    const uint32_t want = ToArgb(preset.expected(FromArgb(kTexel), FromArgb(kTexel2), FromArgb(kDiffuse), FromArgb(kTarget)));
    // The tolerance of 2 leaves room for rounding between the float formula and the draw's
    // arithmetic.
    EXPECT_TRUE(ColorNear(Pixel(3, 4), want, 2));
  }
  // Unbound before release, so the device holds neither texture afterwards.
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  tex->Release();
  tex2->Release();
}

// The first texture stage's operations with their arguments varied one at a time: every draw is
// what the operation makes of the arguments it reads, and a new program is made exactly when an
// argument it reads changed (states left over in an argument it ignores share a program).
TEST_F(BlendPresetTest, ProgramsAreSharedOnlyAcrossArgumentsNoOperationReads) {
  Texture* tex = MakeTexture(2, 2, std::vector<uint32_t>(4, kTexel));
  device_->SetTexture(0, tex);
  RS(device_, rs::AlphaBlendEnable, 0), RS(device_, rs::Lighting, 0), RS(device_, rs::ZEnable, 0);
  RS(device_, rs::CullMode, cull::None), RS(device_, rs::TextureFactor, kColour);
  // With stage 1 off, stage 0's result is what reaches the target, and with blending off it is
  // written as it is.
  TSS(device_, 1, tss::ColorOp, top::Disable), TSS(device_, 1, tss::AlphaOp, top::Disable);

  const Rgba texel = FromArgb(kTexel), diffuse = FromArgb(kDiffuse), factor = FromArgb(kColour);
  // Any argument other than texture or factor yields the diffuse colour, which covers ta::Diffuse.
  auto source = [&](uint32_t arg) { return arg == ta::Texture ? texel : arg == ta::TFactor ? factor : diffuse; };
  // The operations as the fixed-function pipeline defines them, on one channel.
  auto apply = [](uint32_t op, float a, float b) {
    switch (op) {
      case top::SelectArg2: return b;
      case top::Modulate: return a * b;
      case top::Modulate2X: return 2 * a * b;
      case top::Modulate4X: return 4 * a * b;
      case top::Add: return a + b;
      case top::AddSigned: return a + b - 0.5f;
      case top::AddSigned2X: return 2 * (a + b - 0.5f);
      case top::Subtract: return a - b;
      default: return a;
    }
  };
  // Tells which of the two argument slots an operation reads: Disable reads neither, and each
  // select reads one.
  auto reads = [](uint32_t op, int slot) {
    if (op == top::Disable) return false;
    if (op == top::SelectArg1) return slot == 1;
    if (op == top::SelectArg2) return slot == 2;
    return true;
  };
  const uint32_t binary[] = {top::SelectArg1, top::SelectArg2, top::Modulate, top::Modulate2X, top::Modulate4X,
                             top::Add, top::AddSigned, top::AddSigned2X, top::Subtract};
  // Each operation first for the colour (alpha: the texture's), then for the alpha (colour: the
  // vertex's, which no colour draw took), with its arguments (texture, diffuse), then (factor,
  // diffuse), then (factor, texture).
  for (const bool alpha : {false, true}) {
    std::vector<uint32_t> ops(std::begin(binary), std::end(binary));
    // Disable is tried only for alpha, where it passes the vertex alpha on.
    if (alpha) ops.push_back(top::Disable);
    for (const uint32_t op : ops) {
      // From step 0 to step 1 only the first argument changes (texture to factor); from step 1 to
      // step 2 only the second changes (diffuse to texture).
      const uint32_t steps[3][2] = {{ta::Texture, ta::Diffuse}, {ta::TFactor, ta::Diffuse}, {ta::TFactor, ta::Texture}};
      for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(testing::Message() << (alpha ? "alpha" : "colour") << " operation " << op << ", step " << step);
        const uint32_t a1 = steps[step][0], a2 = steps[step][1];
        const uint32_t colourOp = alpha ? top::SelectArg1 : op, alphaOp = alpha ? op : top::SelectArg1;
        TSS(device_, 0, tss::ColorOp, colourOp), TSS(device_, 0, tss::AlphaOp, alphaOp);
        // The arguments set to Current in the channel not under test are never read, because that
        // channel uses SelectArg1.
        TSS(device_, 0, tss::ColorArg1, alpha ? ta::Diffuse : a1), TSS(device_, 0, tss::ColorArg2, alpha ? ta::Current : a2);
        TSS(device_, 0, tss::AlphaArg1, alpha ? a1 : ta::Texture), TSS(device_, 0, tss::AlphaArg2, alpha ? a2 : ta::Current);
        // Counted before the draw, so the difference is the number of programs that draw made.
        const uint32_t programs = device_->GetProgramCount();
        device_->Clear(0, nullptr, clear::Target, kTarget, 1.0f, 0);
        DrawQuad(-0.5f, -0.5f, 7.5f, 7.5f, kDiffuse);
        // Step 0 always follows a change of operation. For SelectArg1, step 1 changes the argument
        // it reads and expects one new program, while step 2 changes one it ignores and expects
        // none. For Disable, only step 0 makes one.
        const bool changed = step == 0 || reads(op, step);  // step 1 changes the first argument, step 2 the second
        EXPECT_EQ(device_->GetProgramCount() - programs, changed ? 1u : 0u);
        const Rgba x = source(a1), y = source(a2);
        // The colour pass keeps the base texel alpha; the alpha pass keeps the diffuse colour.
        Rgba want = alpha ? diffuse : Rgba{apply(op, x.r, y.r), apply(op, x.g, y.g), apply(op, x.b, y.b), texel.a};
        if (alpha) want.a = op == top::Disable ? diffuse.a : apply(op, x.a, y.a);
        // Clamped to 0..1 before comparing: Modulate4X of texture red and diffuse red gives 4 ×
        // 0.784 × 1.0 ≈ 3.1, which becomes 1, and Subtract of those two goes below zero and
        // becomes 0.
        want = {Sat(want.r), Sat(want.g), Sat(want.b), Sat(want.a)};
        EXPECT_TRUE(ColorNear(Pixel(3, 4), ToArgb(want), 2));
      }
    }
  }
  device_->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(GpuTest, ColourWriteMaskKeepsTarget) {
  device_->Clear(0, nullptr, clear::Target, 0xFF102030, 1.0f, 0);
  RS(device_, rs::Lighting, 0), RS(device_, rs::ZEnable, 0);
  // A write mask of 0 enables no channel, so the white quad leaves the cleared colour in every
  // pixel it covers.
  RS(device_, rs::ColorWriteEnable, 0);
  DrawQuad(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(5, 5), 0xFF102030u);
}

}  // namespace
}  // namespace gputest
