// cl_LoadImageDialog: the editors' one file browser (layout "ImageLoad"): a list of files that the
// caller fills ("FileNames"), a name field ("label") and a preview. Its mode says what it answers
// on "Ok": the scene editor's element groups an "AddElement" with a "Layer" (images go on to the
// crop tool, except for the sky; a layer's name is held to the editor's name rules, NameRules.h),
// "Lights" the light-type dialog's answer with the chosen file,
// and the mini-game editors "SelectImage", "SelectXML" or "SelectFolder" (not before a file is
// chosen, but for a save, which answers the name in "label": the chosen file, or a name typed
// there). The caller makes it modal; the dialog closes itself on "Ok" and "Cancel". A large
// picture is read after a frame that says so, previewed from a copy sampled down, and handed to
// the crop tool as read; one larger than a scene picture may be is refused for a layer.
#pragma once

#include <functional>
#include <string>

#include "base/Imaging.h"
#include "base/String.h"
#include "base/data/Variant.h"
#include "base/gui/GUI.h"
#include "graphics/image/Image.h"

namespace quillane {

// text whole when shorter than maxLength or of at most 2 characters; else its first
// maxLength - 2 characters and "..".
base::tString<base::BaseString> ShortenForDisplay(const base::tString<base::BaseString>& text, int maxLength);

// The browser's lists of a scene folder's pictures. list := "List" of "String" entries, one per
// "*.bmp" then per "*.tga" file of folder.
void FillImageFileList(base::Variant& list, const base::tString<base::BaseString>& folder);
// FillImageFileList, then "<name>.tst" for every sub-folder of folder + "TextureStrips".
void FillStageFileList(base::Variant& list, const base::tString<base::BaseString>& folder);

class cl_LoadImageDialog : public base::cl_Panel {
 public:
  // A new dialog (not yet in a GUI) for mode with a copy of options as its answer; listener is not
  // owned and must outlive it.
  static cl_LoadImageDialog* Open(base::cl_Window* listener, base::tString<base::BaseString> mode,
                                  base::Variant options);
  explicit cl_LoadImageDialog(base::cl_Window* listener);  // loads "ImageLoad", no picture shown before a pick

  // A picture larger than this a side is previewed from a copy sampled down to it: the box shows
  // no more.
  static constexpr int kPreviewSide = 1024;
  // "Ok" for a layer with its name emptied: refused, the dialog stays and says this under it.
  static constexpr const char* kNoLayerName = "A layer needs a name: type one under \"Name:\", then Ok";
  // The title and the line under it of the browser that picks a light's colour picture.
  static constexpr const char* kLightTitle = "The light's colour";
  static constexpr const char* kLightNote =
      "Pick the picture whose colours light the characters where they stand (Ok without one: a light of one colour)";

  // Why a name typed for a save ("MinigameSaveXML") is refused, as a sentence; empty: taken. "Ok"
  // on a refused name leaves the dialog open, saying why under it.
  void SetNameCheck(std::function<std::string(const char* name)> check) { m_nameCheck = std::move(check); }

  // Remembers path; loads it while "ShowPreview" is on (one larger than cl_CropTool::kQuickSide a side
  // at the next frame but one, the preview box saying it is read); then shows the preview, its
  // size, the chosen file's short name, and the name without extension in "label". For a layer a
  // picture larger than a scene may hold is not read: the status line says so.
  void SetPreview(const base::tString<base::BaseString>& path, int flag);
  // The picture and its preview from the file; an empty preview when it cannot be read.
  void LoadPreviewImage(const base::tString<base::BaseString>& path, int flag);
  // The preview box and the size fields empty, nothing read: for a browser of files that are no
  // pictures (levels, move lists, songs), and for such a file chosen.
  void ShowNoPicture();
  // Hides what the browser's files do not use: the "Name:" field where a file is picked, not
  // named (a load, a song, a light's picture), and, for files that are no pictures, the preview,
  // its switch and the size (ShowNoPicture).
  void HideUnusedFields(bool name, bool picture);
  // "Ok" and "Cancel", and a new selection in "FileNames"; every event is consumed.
  bool ProcessEvent(const base::Variant& event) override;
  // The children's; a plain click on the row already chosen (which changes no selection, so the
  // list says nothing) reads its picture again, the name typed kept: it may have been saved anew
  // (a row without a picture, a level's, reads nothing). A double click on a row is "Ok".
  bool ProcessInput(base::ICMD& cmd) override;
  // A picture waiting to be read is read once a frame has said so.
  void Update(float dt) override;
  // The children, and over the preview box the name of a picture being read.
  void Render(float x, float y) override;

  const gfx::cl_Image& GetPreview() const { return m_preview; }
  int GetPictureWidth() const { return m_pictureW; }  // the chosen picture's own size; 0 before it is read
  int GetPictureHeight() const { return m_pictureH; }
  bool IsReading() const { return !m_pendingRead.empty(); }
  const base::tString<base::BaseString>& GetSelected() const { return m_selected; }
  const base::tString<base::BaseString>& GetPreviewPath() const { return m_previewPath; }
  const base::tString<base::BaseString>& GetMode() const { return m_mode; }

 private:
  void Accept();
  void ChooseSelected();
  base::tString<base::BaseString> FieldText(const char* control);
  void Answer(base::Variant& answer);  // to the listener, once this dialog is closed
  void ShowPictureFields();
  bool MakesLayer() const;  // the mode is a scene group whose picture becomes a layer
  // Why a layer cannot take the picture at path of w x h pixels (larger than a scene picture may
  // be); empty when it can, or the mode makes no layer.
  std::string TooLargeForLayer(const base::tString<base::BaseString>& path, int w, int h) const;

  gfx::cl_Image m_preview;
  base::cl_Bitmap32 m_picture;  // the picture of m_picturePath as read, handed to the crop tool
  base::tString<base::BaseString> m_picturePath;
  int m_pictureW = 0, m_pictureH = 0;
  base::tString<base::BaseString> m_pendingRead;  // a large picture to read once a frame said so
  bool m_readingShown = false;
  base::tString<base::BaseString> m_selected;
  base::tString<base::BaseString> m_mode;
  base::tString<base::BaseString> m_previewPath;
  base::Variant m_answer;
  base::cl_Window* m_listener;
  std::function<std::string(const char* name)> m_nameCheck;
};

}  // namespace quillane
