// Models drawn on the headless device: material states read back, the skinned draw against a
// coverage mask skinned on the CPU, the lit draw against a reviewed image, the texture override
// and a missing effect.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../graphics/GraphicsFixture.h"
#include "base/Imaging.h"
#include "base/math/Matrix4.h"
#include "graphics/Camera.h"
#include "graphics/gfx.h"
#include "graphics/mesh/Skeleton.h"
#include "model_test_support.h"
#include "platform/gpux/TextureLoad.h"
#include "win32dx9/DX9GraphicsDevice.h"
#include "win32dx9/PngFile.h"

namespace {

using namespace modeltest;
using gfx::cl_Model;
namespace rs = gpu::rs;

// Each test runs with the data folder as its working directory and with the skin effect released
// before and after. Tests therefore load the effect themselves and start from whatever state a
// release leaves.
class ModelDraw : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    gfxtest::GraphicsTest::SetUp();
    // On an early return m_oldDir stays empty, so TearDown does not change the working directory
    // back.
    if (IsSkipped() || HasFatalFailure()) return;
    m_oldDir = std::filesystem::current_path();
    // The effect is found as the game finds it: "Shader\Skinning.fx" below the data folder.
    std::filesystem::current_path(QUILLANE_DATA_DIR);
    cl_Model::ReleaseSkinShader();
  }
  void TearDown() override {
    // The drawing settings are global, so a test that turns on lighting, constant colour or a
    // texture override would otherwise hand them to the next test.
    cl_Model::ReleaseSkinShader();
    gfx::DisableLighting();
    gfx::SetModelConstantColor(false);
    gfx::SetModelTextureOverride(nullptr);
    if (!m_oldDir.empty()) std::filesystem::current_path(m_oldDir);
    gfxtest::GraphicsTest::TearDown();
  }

  // A 30-bone chain bent by its skin matrices: bone b turns about z by b × 0.05 around its
  // own base, scaled to fill the frame.
  void Pose(base::cl_Skeleton& skeleton) {
    skeleton.Create(30);
    for (int b = 0; b < 30; ++b) {
      base::Matrix4 toBase, turn, back;
      // The three matrices give bone 10, for example, a turn of 0.5 radians and bone 29 a turn of
      // 1.45. The bend therefore builds up towards the top of the chain.
      toBase.translation(0, -static_cast<float>(b), 0);
      turn.rotation(base::tVector3<float>(0, 0, 1), b * 0.05f);
      back.translation(0, static_cast<float>(b), 0);
      skeleton[b].skinMatrix = toBase * turn * back;
    }
  }

  base::cl_Camera Camera() {
    base::cl_Camera camera;
    camera.SetViewportRect(0, 0, kWidth, kHeight);
    camera.SetClippingRange(1.0f, 500.0f);
    // The chain stands 30 units tall along +y, so a look-at point at height 15 centres it. The
    // camera looks straight down -z from 48 units away.
    camera.SetPos({-4, 15, 48});
    camera.LookAt({-4, 15, 0}, {0, 1, 0});
    camera.GetProjectionMatrix();
    return camera;
  }

  std::filesystem::path m_oldDir;
};

TEST_F(ModelDraw, ApplyMaterialSetsTheStatesItNames) {
  ASSERT_TRUE(BeginFrame());
  gpu::Device* d = Device();
  base::tNamedList<gfx::cl_Texture> own;
  own.Add("skin", SolidTexture(4, 4, 0xFF00FF00));

  // Alpha 1 turns blending on, and the texture named "skin" is taken from the list passed in and
  // bound to stage 0.
  gfx::ApplyMaterial(Material("lambert", 1, "skin"), &own);
  EXPECT_EQ(d->GetRenderState(rs::AlphaBlendEnable), 1u);
  EXPECT_EQ(d->GetTextureStageState(0, gpu::tss::ColorOp), gpu::top::Modulate);
  EXPECT_EQ(d->GetTexture(0), own.Find("skin")->GetD3DTexture());
  EXPECT_EQ(d->GetRenderState(rs::CullMode), gpu::cull::None);

  // An unknown texture leaves the bound one; "alpha" 2 is not blended.
  gfx::ApplyMaterial(Material("lambert", 2, "nowhere"), &own);
  EXPECT_EQ(d->GetRenderState(rs::CullMode), gpu::cull::None);  // models are drawn without culling
  EXPECT_EQ(d->GetTexture(0), own.Find("skin")->GetD3DTexture());
  EXPECT_EQ(d->GetTextureStageState(0, gpu::tss::AlphaOp), gpu::top::Disable);

  // Only r is given, so the factor 0xFF80FFFF shows r = 128 becoming 0x80, while green, blue and
  // alpha come out as 0xFF. With no alpha attribute, blending is switched off.
  base::Variant colour;
  colour.set_element("Material");
  colour.attribute("shader")->set_string("diffusecolor");
  colour.attribute("r")->set_int(128);
  gfx::ApplyMaterial(colour, nullptr);
  EXPECT_EQ(d->GetRenderState(rs::TextureFactor), 0xFF80FFFFu);
  EXPECT_EQ(d->GetRenderState(rs::AlphaBlendEnable), 0u);

  // Lower-case label and a material without "shader" change nothing.
  base::Variant lower = Material("color", 0);
  lower.set_element("material");
  lower.attribute("shader")->set_string("color");
  gfx::ApplyMaterial(lower, nullptr);
  base::Variant bare;
  bare.set_element("Material");
  gfx::ApplyMaterial(bare, nullptr);
  EXPECT_EQ(d->GetRenderState(rs::TextureFactor), 0xFF80FFFFu);
  // The "color" shader sets the factor to opaque red, and an unknown shader name such as
  // "anything" sets it back to opaque white.
  gfx::ApplyMaterial(Material("color", 0), nullptr);
  EXPECT_EQ(d->GetRenderState(rs::TextureFactor), 0xFFFF0000u);
  gfx::ApplyMaterial(Material("anything", 0), nullptr);
  EXPECT_EQ(d->GetRenderState(rs::TextureFactor), 0xFFFFFFFFu);
  EndFrame();
}

// Skins the chain's triangles on the CPU with the palette maths of the effect and rasterises
// them at integer pixel positions, where the device's pixel centres lie.
std::vector<uint8_t> CpuCoverage(const cl_Model& model, base::cl_Skeleton& skeleton, const base::Matrix4& world,
                                 base::cl_Camera& camera, int width, int height) {
  // One byte per pixel, laid out row by row at y × width + x; 1 marks a covered pixel.
  std::vector<uint8_t> mask(static_cast<size_t>(width * height), 0);
  const uint8_t* bytes = model.GetVertexBuffer().GetSystemCopy();
  const uint16_t* idx = model.GetIndexBuffer().GetSystemCopy();
  for (const auto& p : model.GetPartitions()) {
    auto screen = [&](int i) {
      // Each vertex takes 48 bytes. Bytes 0 to 23 hold six floats: the position, then three
      // weights. Bytes 24 to 27 hold four palette slots. The fourth weight is whatever the first
      // three leave, so weights 0.5, 0.5 and 0 give w[3] = 0.
      const uint8_t* v = bytes + idx[i] * 48;
      float f[6];
      std::memcpy(f, v, 24);
      const float w[4] = {f[3], f[4], f[5], 1.0f - f[3] - f[4] - f[5]};
      base::tVector3<float> out(0, 0, 0);
      for (int k = 0; k < 4; ++k) {
        // A palette slot picks an entry of the partition's palette, and that entry picks the bone.
        // The vertex is moved by that bone's skin matrix times the world matrix and blended by the
        // slot's weight.
        const base::Matrix4 m = skeleton[p.palette[v[24 + k]]].skinMatrix * world;
        const base::tVector3<float> q = m * base::tVector3<float>(f[0], f[1], f[2]);
        out = out + q * w[k];
      }
      return camera.World2Screen(out);
    };
    // Each partition is a triangle list: triangle t takes the three indices that start at
    // startIndex + 3t.
    for (int t = 0; t < p.primitiveCount; ++t) {
      const int i = p.startIndex + t * 3;
      const base::tVector3<float> a = screen(i), b = screen(i + 1), c = screen(i + 2);
      auto edge = [](const base::tVector3<float>& u, const base::tVector3<float>& v, float x, float y) {
        return (v.x - u.x) * (y - u.y) - (v.y - u.y) * (x - u.x);
      };
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const float px = static_cast<float>(x), py = static_cast<float>(y);
          const float e0 = edge(a, b, px, py), e1 = edge(b, c, px, py), e2 = edge(c, a, px, py);
          // Accepting both signs of the three edge values fills triangles of either winding, which
          // matters for the mirrored world. A pixel exactly on an edge (value 0) counts as
          // covered.
          if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) mask[static_cast<size_t>(y * width + x)] = 1;
        }
      }
    }
  }
  return mask;
}

TEST_F(ModelDraw, ConstantColourSkinnedDrawCoversTheCpuSkinnedMask) {
  cl_Mesh mesh;
  BuildChain(mesh, 30, 26);
  cl_Model model;
  ASSERT_TRUE(model.BuildIndexArrays(mesh));
  model.GetTextures().Add("skin", SolidTexture(4, 4, 0xFFFFFFFF));
  base::cl_Skeleton skeleton;
  Pose(skeleton);
  base::cl_Camera camera = Camera();
  // Begin3D culls back faces, and the mirrored chain shows its back: the draw must not cull.
  base::Matrix4 plain, mirrored;
  plain.scaling(4, 1, 4);
  mirrored.scaling(-4, 1, 4);
  // A negative x scale reverses every triangle's winding, so the second pass shows the back of
  // each face.
  for (const base::Matrix4& world : {plain, mirrored}) {
    ASSERT_TRUE(BeginFrame());
    gfx::ClearScreen(0xFF000000);
    gfx::Begin3D();
    gfx::SetCamera(&camera);
    // A white constant colour on a black clear makes every covered pixel bright, so coverage can
    // be read by brightness alone.
    gfx::SetModelConstantColor(true);
    gfx::SetTextureFactor(0xFFFFFFFF);
    const int before = gfx::GetFrameTriangleCount();
    const int drawn = gfx::DrawModelPart(&model, &skeleton, world, &camera);
    EXPECT_EQ(Device()->GetRenderState(rs::CullMode), gpu::cull::None);
    // If the effect failed to load, nothing is drawn and the coverage check below would mean
    // nothing.
    ASSERT_FALSE(cl_Model::SkinShaderFailed());
    // The alpha partition is drawn twice.
    int total = 0, alpha = 0;
    for (int i = 0; i < static_cast<int>(model.GetPartitions().size()); ++i) {
      total += model.GetPartitions()[static_cast<size_t>(i)].primitiveCount;
      // Partitions from the opaque count onwards are the alpha ones, and each of their triangles
      // counts a second time.
      if (i >= model.GetOpaquePartitionCount()) alpha += model.GetPartitions()[static_cast<size_t>(i)].primitiveCount;
    }
    EXPECT_EQ(drawn, total + alpha);
    EXPECT_EQ(gfx::GetFrameTriangleCount() - before, drawn);

    const std::vector<uint8_t> want = CpuCoverage(model, skeleton, world, camera, kWidth, kHeight);
    int both = 0, either = 0, hard = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // A pixel counts as drawn when its 24-bit RGB value, compared as one number, exceeds
        // 0x404040.
        const bool g = (Pixel(x, y) & 0xFFFFFF) > 0x404040, c = want[static_cast<size_t>(y * kWidth + x)] != 0;
        both += g && c;
        either += g || c;
        if (g == c) continue;
        // Pixels on the outline may go either way.
        bool edge = false;
        // The mismatch is soft when any 3×3 neighbour in the CPU mask has the other value, that
        // is, when the pixel lies on the CPU outline. Every other mismatch counts as hard.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && want[static_cast<size_t>(ny * kWidth + nx)] != c) edge = true;
          }
        hard += !edge;
      }
    }
    EndFrame();
    // This guards against a nearly empty frame and an empty mask agreeing trivially.
    ASSERT_GT(either, 100);
    // This passes when hard mismatches are at most 1% of the union. For example, with either =
    // 10000, up to 100 hard pixels are allowed.
    EXPECT_GE(static_cast<double>(both + (either - both - hard)) / either, 0.99) << both << " of " << either;
  }
}

// The lit "Skinned" draw: a directional and a point light over a textured chain whose last
// segments are a half-transparent alpha region.
TEST_F(ModelDraw, LitSkinnedDrawMatchesTheReviewedImage) {
  cl_Mesh mesh;
  BuildChain(mesh, 30, 4);  // the alpha region needs two palettes
  cl_Model model;
  ASSERT_TRUE(model.BuildIndexArrays(mesh));
  base::cl_Bitmap32 bitmap;
  bitmap.Create(4, 4);
  // Every other texel has alpha 0x40 and the rest 0xFF, which gives the alpha region its
  // half-transparent pattern.
  for (int i = 0; i < bitmap.NumPixels(); ++i) bitmap.GetPixels()[i] = base::Color32(i % 2 ? 0x40FF8040u : 0xFFFFC080u);
  auto* texture = new gfx::cl_Texture;
  ASSERT_TRUE(texture->CreateFromBitmap(&bitmap, 0, 0));
  model.GetTextures().Add("skin", texture);
  base::cl_Skeleton skeleton;
  Pose(skeleton);
  base::cl_Camera camera = Camera();
  base::Matrix4 world;
  world.scaling(4, 1, 4);

  ASSERT_TRUE(BeginFrame());
  gfx::ClearScreen(0xFF203040);
  gfx::Begin3D();
  gfx::SetCamera(&camera);
  gfx::EnableLighting(0xFF303030);
  gfx::SetDirectionalLight({-1, -0.5f, -1}, 0xFFC0C0C0);
  gfx::SetPointLight({-10, 10, 10}, 40.0f, 0xFF8080FF);
  gfx::SetDiffuseCoefficient(1.0f);
  // Segments 4 to 29 lie in the alpha region, and this checks that they were split across exactly
  // two partitions.
  ASSERT_EQ(model.GetPartitions().size() - model.GetOpaquePartitionCount(), 2u);
  EXPECT_GT(gfx::DrawModelPart(&model, &skeleton, world, &camera), 0);
  // The back buffer is saved before EndFrame, while it still holds this frame.
  const std::string actual = Path("lit.png");
  ASSERT_TRUE(
      win32dx9::SaveSurfacePng(win32dx9::cl_DX9GraphicsDevice::GetInstance()->GetBackBuffer(), base::ToolPath(actual)));
  EndFrame();

  const std::string golden = std::string(QUILLANE_TEST_DIR) + "/data/skinned_lit.png";
  // With this variable set, the new image replaces the stored one and the comparison that follows
  // passes trivially. The result has to be looked at before it is kept.
  if (std::getenv("QUILLANE_UPDATE_GOLDEN")) std::filesystem::copy_file(actual, golden, std::filesystem::copy_options::overwrite_existing);
  auto load = [&](const std::string& path) {
    gpu::Texture* t = nullptr;
    EXPECT_EQ(gpux::CreateTextureFromFileEx(Device(), path.c_str(), gpux::kDefault, gpux::kDefault, 1, 0,
                                            gpu::fmt::A8R8G8B8, gpu::pool::Managed, gpux::filter::None,
                                            gpux::filter::None, 0, nullptr, &t),
              gpu::kOk)
        << path;
    std::unique_ptr<base::cl_Bitmap32> b(t ? gfx::CreateBitmapFromTexture(t) : nullptr);
    if (t) t->Release();
    return b;
  };
  std::unique_ptr<base::cl_Bitmap32> want = load(golden), got = load(actual);
  ASSERT_TRUE(want && got);
  ASSERT_EQ(want->NumPixels(), got->NumPixels());
  int off = 0;
  for (int i = 0; i < want->NumPixels(); ++i) {
    // A pixel is off when RgbNear, given 12, rejects it against the stored pixel.
    if (!gfxtest::RgbNear(static_cast<uint32_t>(got->GetPixels()[i]), static_cast<uint32_t>(want->GetPixels()[i]), 12)) ++off;
  }
  // The limit uses integer division, so fewer than 100 pixels allow no pixel to be off.
  EXPECT_LE(off, want->NumPixels() / 100) << "pixels off the reviewed image";
}

TEST_F(ModelDraw, TextureOverrideReplacesEveryNamedTexture) {
  cl_Mesh mesh;
  BuildChain(mesh, 30);
  cl_Model model;
  ASSERT_TRUE(model.BuildIndexArrays(mesh));
  // The model's own texture is blue and the override is red. Any bright blue pixel would mean the
  // model's texture was used.
  model.GetTextures().Add("skin", SolidTexture(4, 4, 0xFF0000FF));
  std::unique_ptr<gfx::cl_Texture> red(SolidTexture(4, 4, 0xFFFF0000));
  base::cl_Skeleton skeleton;
  Pose(skeleton);
  base::cl_Camera camera = Camera();
  base::Matrix4 world;
  world.scaling(4, 1, 4);
  ASSERT_TRUE(BeginFrame());
  gfx::ClearScreen(0xFF000000);
  gfx::Begin3D();
  gfx::SetCamera(&camera);
  // Full white ambient and a diffuse coefficient of 0 are set for this draw.
  gfx::EnableLighting(0xFFFFFFFF);
  gfx::SetDiffuseCoefficient(0.0f);
  gfx::SetModelTextureOverride(red.get());
  gfx::DrawModelPart(&model, &skeleton, world, &camera);
  int reddish = 0, bluish = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = Pixel(x, y);
      // Reddish means strong red with little blue. Bluish means any blue channel above 0x80, and
      // it must stay zero.
      reddish += ((p >> 16) & 0xFF) > 0x80 && (p & 0xFF) < 0x40;
      bluish += (p & 0xFF) > 0x80;
    }
  EndFrame();
  EXPECT_GT(reddish, 50);
  EXPECT_EQ(bluish, 0);
}

TEST_F(ModelDraw, MissingEffectIsLoggedOnceAndDrawsNothing) {
  cl_Mesh mesh;
  BuildChain(mesh, 4);
  cl_Model model;
  ASSERT_TRUE(model.BuildIndexArrays(mesh));
  base::cl_Skeleton skeleton;
  Pose(skeleton);
  base::cl_Camera camera = Camera();
  std::filesystem::current_path(m_dir);  // no Shader folder here
  ASSERT_TRUE(BeginFrame());
  testsupport::LogCapture log;
  EXPECT_EQ(model.DrawSkinned(base::Matrix4(), &skeleton, &camera), 0);
  EXPECT_EQ(model.DrawSkinned(base::Matrix4(), &skeleton, &camera), 0);
  EXPECT_TRUE(cl_Model::SkinShaderFailed());
  int lines = 0;
  for (const auto& l : log.get()) lines += l.find("skinning effect") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // After a reset the effect is tried again.
  std::filesystem::current_path(QUILLANE_DATA_DIR);
  cl_Model::ReleaseSkinShader();
  EXPECT_GT(model.DrawSkinned(base::Matrix4(), &skeleton, &camera), 0);
  // A skeleton without the palette's bones is refused.
  base::cl_Skeleton small;
  small.Create(2);
  // A two-bone skeleton is refused, and the log names its bone count.
  EXPECT_EQ(model.DrawSkinned(base::Matrix4(), &small, &camera), 0);
  EXPECT_TRUE(log.contains("the skeleton has 2"));
  EndFrame();
}

}  // namespace
