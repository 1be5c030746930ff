// Private to the device: its state record, the GL context backends and the shader cache.
// Only the device's own .cpp files include this (it pulls in the GL declarations).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gpu/Device.h"

namespace gpu {

// A current GL 3.3 core context and, for a window, the way to show its default framebuffer.
class Context {
 public:
  virtual ~Context() = default;
  virtual bool MakeCurrent() = 0;
  virtual bool HasWindow() const = 0;
  virtual void WindowSize(int* width, int* height) = 0;
  virtual void Swap(bool vsync) = 0;
  // The device draws its own cursor; a window hides the system's one meanwhile.
  virtual void ShowSystemCursor(bool) {}
};
std::unique_ptr<Context> CreateEglContext();
// `window` is an SDL_Window* or null (then the context opens a window of the given size).
std::unique_ptr<Context> CreateSdlContext(void* window, int width, int height, bool fullscreen);

// A linked GL program with the locations the device feeds.
struct GlProgram {
  GLuint name = 0;
  GLint world = -1, view = -1, projection = -1, worldView = -1, normalMatrix = -1, viewportPx = -1,
        clipAdjust = -1, factor = -1, ambient = -1, matDiffuse = -1, matAmbient = -1, matEmissive = -1,
        lightDiffuse = -1, lightAmbient = -1, lightVector = -1, lightRange = -1, lightAtten = -1,
        constants = -1, alphaRef = -1;
  GLint samplers[kSamplers] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// What the current vertex layout provides; part of the fixed-function program key.
struct VertexInputs {
  bool rhw = false, normal = false, diffuse = false, specular = false;
  uint32_t texSets = 0;
};

// The software rasteriser (Mesa's llvmpipe) frees the fence of a scene it drew when it next
// starts a scene and reads that fence as signalled, a read made without the fence's lock: the
// last rasteriser thread to count the fence may not yet have broadcast on it and unlocked it,
// and then writes into freed memory. Waiting does not close that gap, since the driver's waits
// skip the lock too for a fence that reads as signalled. So the device holds every fence itself:
// where the driver would end a scene, the device ends it first with a sync object it keeps, and
// it lets a fence go only once a scene begun after it has been drawn (every rasteriser thread has
// left the fence then) and the driver has since handed its threads another scene.
class SceneFences {
 public:
  SceneFences() = default;
  SceneFences(const SceneFences&) = delete;
  SceneFences& operator=(const SceneFences&) = delete;
  // Before a GL call that draws (a draw, a clear, a blit); `clear`: a clear, which always makes a
  // scene for the driver to end. `binBytes` and `textureBytes`: about what the call adds to the
  // driver's scene, its lists of work and the textures it samples first in the scene; the driver
  // ends a full scene by itself (36 MiB of the one, 64 MiB of the other), so the device ends it
  // first, well before.
  void BeforeBegin(bool clear, uint64_t binBytes = 0, uint64_t textureBytes = 0);
  // Whether a call with that load would end the open scene (and then sample every texture first).
  bool WouldEnd(uint64_t binBytes, uint64_t textureBytes) const;
  // The scene the next call that draws goes to (a number that changes with every scene).
  uint64_t NextScene() const { return open_ ? scene_ : scene_ + 1; }
  // Before a GL call at which the driver may end its scene: a draw into another target or one
  // that samples a render target, a blit, an upload into or a read from a texture, a swap.
  void BeforeEnd();
  // After a GL call that may have ended a scene of its own (a blit, a swap).
  void AfterOwnScene();
  // Clears begun so far.
  uint64_t Clears() const { return clears_; }
  // A wait returned: every scene begun before the count of clears was `clears` is drawn.
  void Observed(uint64_t clears);
  // Lets every fence go; the context is current and the device's draw target still usable.
  void ReleaseAll(GLuint drawFbo);

 private:
  void Hold();
  struct HeldFence {
    GLsync sync;
    uint64_t clears;  // clears begun when it was made
  };
  std::deque<HeldFence> holds_;
  uint64_t clears_ = 0;
  uint64_t quietBelow_ = 0;  // holds made before this many clears: a later scene is drawn
  uint64_t observedAt_ = 0;  // clears when that was seen
  bool open_ = false;        // a scene begun since the last hold
  bool unheld_ = false;      // the driver may have ended a scene of its own since then
  uint64_t scene_ = 0;       // scenes begun
  uint64_t binBytes_ = 0, textureBytes_ = 0;  // the open scene's load
};

struct StreamSource {
  VertexBuffer* buffer = nullptr;
  uint32_t offset = 0, stride = 0;
};

struct DeviceImpl {
  explicit DeviceImpl(Device* owner) : self(owner) {}

  Device* self;
  std::unique_ptr<Context> context;
  PresentParameters parameters{};

  // Fixed-function and pipeline state.
  std::array<uint32_t, rs::Count> renderStates{};
  uint32_t stageStates[kSamplers][tss::Count]{};
  uint32_t samplerStates[kSamplers][ss::Count]{};
  Texture* textures[kSamplers]{};
  Matrix world{}, view{}, projection{};
  Material material{};
  Light lights[kLights]{};
  bool lightEnabled[kLights]{};
  Viewport viewport{};
  uint32_t fvf = 0;
  VertexDeclaration* declaration = nullptr;
  StreamSource stream;
  IndexBuffer* indices = nullptr;
  PixelShader* pixelShader = nullptr;
  Program* program = nullptr;
  VertexInputs inputs;
  float constants[8][4]{};

  // Targets. The back buffer is a render-target texture of our own; everything draws into an FBO.
  Texture* backBuffer = nullptr;
  Surface* backBufferSurface = nullptr;
  Surface* autoDepth = nullptr;
  Surface* renderTarget = nullptr;  // referenced
  Surface* depthStencil = nullptr;  // referenced, may be null
  GLuint drawFbo = 0, readFbo = 0;
  bool fboDirty = true;
  // Presenting trades the back buffer's texture for the front one instead of copying the frame;
  // the back buffer then holds an older frame until it is restored (see RestoreBackBuffer).
  GLuint frontTexture = 0;  // last presented frame
  uint32_t frontWidth = 0, frontHeight = 0;
  bool backBufferStale = false;
  // What the screen shows (gamma and cursor applied), made only when asked for: ReadScreen.
  GLuint screenTexture = 0, screenFbo = 0;
  uint32_t screenWidth = 0, screenHeight = 0;
  bool screenPending = false;  // the last presented frame's screen is not made yet
  // Signalled once the last presented frame is drawn: the next Present waits for it.
  GLsync frameBefore = nullptr;
  uint64_t frameBeforeClears = 0;  // SceneFences::Clears() when it was made
  SceneFences fences;
  // A target other than drawFbo was drawn into since drawFbo was: the next draw ends a scene.
  bool drawnElsewhere = false;
  GammaRamp gamma{};
  GLuint gammaTexture = 0;
  bool gammaDirty = true;
  float gammaLine[3] = {0.0f, 0.0f, 0.0f};  // per channel: the ramp's step when it is a straight line, else 0
  bool gammaIdentity = false;               // every entry shows as its own byte: presenting copies

  // Cursor: as set, and as it was at the last Present (what that frame's screen shows).
  struct CursorPlacement {
    bool visible = false;
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0, hotX = 0, hotY = 0;
  };
  GLuint cursorTexture = 0;
  std::vector<uint8_t> cursorPixels;  // the image in cursorTexture, rows of width × 4 bytes
  CursorPlacement cursor, shownCursor;

  // GL objects of the draw path.
  GLuint vao = 0;
  // The attribute layout last given to the vertex array; drawing again with the same skips it.
  GLuint layoutBuffer = 0;
  uintptr_t layoutBase = 0;
  uint32_t layoutStride = 0, layoutFvf = 0;
  const VertexDeclaration* layoutDeclaration = nullptr;
  GLuint upVertexBuffer = 0, upIndexBuffer = 0;
  GLuint samplers[kSamplers]{};
  bool samplerDirty[kSamplers]{};
  GLuint whiteTexture = 0;
  GLuint presentProgram = 0, presentLineProgram = 0, cursorProgram = 0, blitVao = 0;
  std::unordered_map<std::string, GlProgram> programCache;
  std::string lastKey;
  GlProgram* lastProgram = nullptr;
  bool stateDirty = true;
  uint32_t nextShaderId = 1;

  // Device condition.
  bool inScene = false;
  bool lost = false;
  bool lossPending = false;
  Result forcedResetResult = kOk;
  bool softwareDxt = false;
  bool nativeDxt = false;
  uint32_t drawCalls = 0;
  uint32_t liveDefaultPool = 0;  // default-pool objects the caller created and still holds

  // ---- Device.cpp
  void SetDefaultStates();
  bool CreateTargets();
  void DestroyTargets();
  void BindDrawTarget();
  // ---- Draw.cpp
  // Points the vertex attributes at `base` (an offset into the bound GL buffer); false when the
  // current layout is unusable.
  bool PrepareVertices(uintptr_t base, uint32_t stride);
  void ApplyPipelineState();
  void ApplySampler(uint32_t unit);
  // Before each draw call, with the primitives it draws: tells the scene fences its load.
  void BeforeDraw(uint32_t primitives);
  // ---- SceneCalls.cpp
  // The GL calls at which the driver may begin or end a scene, each taking its step of the scene
  // fences; the device makes them nowhere else.
  // A caller's draw into the draw target, counted, with the primitives it draws.
  void DrawArrays(uint32_t type, uint32_t first, uint32_t count, uint32_t primitives);
  void DrawElements(uint32_t type, uint32_t count, uint32_t indexSize, uintptr_t offset, int32_t baseVertex,
                    uint32_t primitives);
  // A pass of the device's own (the screen, the cursor) from vertex 0 of the bound vertex array.
  void DrawPass(GLenum mode, GLsizei count);
  // A clear of the bound draw framebuffer (within the scissor box when one is on).
  void ClearTarget(GLbitfield mask);
  // The colour of width × height pixels of the bound read framebuffer into (x0, y0)–(x1, y1) of
  // the bound draw framebuffer, a scene of the driver's own.
  void Blit(GLint width, GLint height, GLint x0, GLint y0, GLint x1, GLint y1, GLenum filter);
  // Shows the window's default framebuffer.
  void SwapWindow();
  // Width × height BGRA pixels of the bound read framebuffer, bottom row first.
  void ReadPixels(GLsizei width, GLsizei height, void* out);
  // A level of the bound texture as the format keeps it (blocks, one byte or four a pixel).
  void ReadTexLevel(GLint level, uint32_t format, void* out);
  // New storage for a level of the bound texture; `unread`: a texture made just now, which no
  // scene can have sampled (no step then, so that a first upload in a frame does not end it).
  void TexImage(GLint level, GLint internal, GLsizei width, GLsizei height, GLenum format, const void* data,
                bool unread = false);
  void CompressedTexImage(GLint level, GLenum internal, GLsizei width, GLsizei height, GLsizei bytes, const void* data,
                          bool unread);
  // Replaces the area of a level of the bound texture, which a scene may sample.
  void TexSubImage(GLint level, const Rect& area, GLenum format, const void* data);
  void CompressedTexSubImage(GLint level, GLsizei width, GLsizei height, GLenum internal, GLsizei bytes,
                             const void* data);
  // ---- FixedFunction.cpp
  GlProgram* ProgramFor();
  void FeedUniforms(GlProgram& p);
  // ---- Resources.cpp
  void UploadTexture(Texture& texture);
  // Lets a static texture's memory copy go once GL holds the same (none locked, not dirty).
  void ReleaseTextureCopy(Texture& texture);
  // Reads every level of a texture whose memory copy was let go back from GL (a lock wants it).
  void ReadBackTexture(Texture& texture);
  // ---- Present.cpp
  // The programs and objects of presenting; false when a stop request came between its programs
  // (the device is then given up).
  bool CreatePresentObjects();
  void DestroyPresentObjects();
  void PresentFrame();
  // Waits until the frame presented before this one is drawn.
  void WaitForFrameBefore();
  void WaitForFrameDrawn();  // the frame presented last drawn, its fence let go
  // Gives the back buffer the last presented frame again when it holds an older one; called
  // before the back buffer is read or drawn into (a clear of all of it needs no restoring).
  void RestoreBackBuffer();
  // Makes the pending screen image; called before what it is made of changes.
  void SettleScreen();
  // Draws the presented frame as the screen shows it into `framebuffer`, bottomUp for a window's.
  void DrawScreen(GLuint framebuffer, int width, int height, bool bottomUp);
};

// Whether the device an object was made by still exists. Objects released after their device
// (a caller's mistake, or static destruction at exit) must not touch it.
bool DeviceAlive(const DeviceImpl* device);

// Helpers that reach into the objects' private parts.
struct Internal {
  template <class B>
  static Result LockBuffer(B& b, uint32_t offset, uint32_t size, void** data, uint32_t flags);
  template <class B>
  static Result UnlockBuffer(B& b, GLenum target);
  template <class B>
  static void CreateBufferStorage(B& b, GLenum target);
  static Texture* NewRenderTexture(DeviceImpl* d, uint32_t width, uint32_t height, uint32_t format);
};

// Shared GLSL helpers.
GLuint CompileProgram(const std::string& vertex, const std::string& fragment, std::string* errors);
// The prologue every vertex program starts with: attributes and the Direct3D-to-GL clip mapping.
const char* VertexPrologue();
const char* FragmentPrologue();
// Component swizzle of a texture format so that sampling returns what Direct3D returns.
void SetFormatSwizzle(uint32_t format);
GLenum GlPrimitive(uint32_t type);

}  // namespace gpu
