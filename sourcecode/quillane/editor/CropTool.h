// cl_CropTool: the modal full-window tool that cuts a rectangle out of a picture just chosen for
// a scene layer. It shows the whole picture where it lies in the scene with the rectangle over
// it; the mouse drags the rectangle (Shift: a tenth of the motion), the arrow keys halve and
// double its size in powers of two, 'P' toggles "use_background_pixels", Enter hands the
// completed "AddElement" answer to the listener and Escape drops it. It draws everything itself.
// A large picture takes seconds to read and to make drawable, and the layer Enter adds as long:
// the tool says what it is doing before each, and draws the picture band by band, one a frame,
// with a bar that shows how far it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Imaging.h"
#include "base/data/Variant.h"
#include "base/file/FileName.h"
#include "base/gui/GUI.h"
#include "graphics/image/Image.h"

namespace quillane {

class cl_CropTool : public base::cl_Panel {
 public:
  static constexpr int kMaxSize = 2048;   // the largest side Right / Down double to
  static constexpr int kBandRows = 1024;  // the rows of the picture made drawable in one frame
  // A picture with a side past this takes seconds to read: it is read after a frame that says so
  // (here and in the file browser).
  static constexpr int kQuickSide = 2048;

  // A new tool (not yet in a GUI); the caller hides listener and makes the tool modal. listener is
  // not owned and must outlive it. picture: the answer's file as the browser read it (padded as
  // the bitmap loaders pad, width x height its own size); empty: the tool reads the file.
  static cl_CropTool* Create(base::cl_Window* listener, base::Variant answer, base::cl_Bitmap32 picture = {},
                             int width = 0, int height = 0);
  // Reads the rectangle from the answer's first child; takes the picture, or reads its "file"
  // from the scene folder (a large one at the next frame but one).
  cl_CropTool(base::cl_Window* listener, base::Variant answer, base::cl_Bitmap32 picture = {}, int width = 0,
              int height = 0);

  // A picture waiting to be read is read, once a frame said so; then one band a frame is made
  // drawable; an Enter taken is answered once a frame said that the layer is being added.
  void Update(float dt) override;
  // The picture as far as it is drawable and the red rectangle in the editor viewport, the
  // rectangle's numbers above; while work goes on, what it is and a bar of how far it is.
  void Render(float x, float y) override;
  // Keys are all consumed; a drag moves the rectangle, which stays inside the scene. After Enter
  // nothing more is taken.
  bool ProcessInput(base::ICMD& cmd) override;

  // n halved towards a power of two: the largest power of two below n (1 for n <= 1).
  static int LargestPowerOfTwoBelow(int n);

  float GetCropX() const { return m_cropX; }
  float GetCropY() const { return m_cropY; }
  int GetCropW() const { return m_cropW; }
  int GetCropH() const { return m_cropH; }
  bool GetUseBackgroundPixels() const { return m_useBackgroundPixels; }
  bool IsPictureRead() const { return m_pictureW > 0; }
  int GetBandsMade() const { return static_cast<int>(m_bands.size()); }
  int GetBandCount() const { return (m_pictureH + kBandRows - 1) / kBandRows; }

 private:
  void ReadPicture();
  void Finish(bool send);
  void Clamp();
  void DrawWork(const char* text, float done);

  bool m_useBackgroundPixels = false;
  bool m_dragging = false;             // the left button went down over the tool and is still down
  int m_pointerX = 0, m_pointerY = 0;  // the pointer at the last press or move
  base::cl_Bitmap32 m_bitmap;          // the picture until every band is made of it
  int m_pictureW = 0, m_pictureH = 0;  // its own size; 0 before it is read or when it cannot be
  std::string m_file;
  base::DataName Picture() const;  // m_file as the file layer opens it
  bool m_readPending = false;  // a large picture, read once a frame said so
  bool m_finishing = false;    // Enter was taken: the answer goes once a frame said so
  bool m_workShown = false;    // the last frame said what the next Update does
  // The picture's rows, kBandRows each, top first.
  std::vector<std::unique_ptr<gfx::cl_Image>> m_bands;
  base::Variant m_answer;
  base::cl_Window* m_listener;
  float m_cropX = 0.0f, m_cropY = 0.0f;
  int m_cropW = 0, m_cropH = 0;
  int m_fullW = 0, m_fullH = 0;
  float m_limitW = 0.0f, m_limitH = 0.0f;
};

}  // namespace quillane
