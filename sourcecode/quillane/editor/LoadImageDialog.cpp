// The file and image browser: the preview, the answers of each mode and the hand-offs to the crop
// and light tools.
#include "quillane/editor/LoadImageDialog.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/FileTools.h"
#include "base/String.h"
#include "base/app/ICMD.h"
#include "base/file/DataPath.h"
#include "base/file/FileFinder.h"
#include "base/gui/GUIEdit.h"
#include "base/math/Color.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "quillane/editor/CropTool.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/NameRules.h"
#include "quillane/editor/PlaceLightTool.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneRecord.h"

namespace quillane {

namespace {

constexpr int kShownNameLength = 24;
constexpr float kReadingMargin = 8.0f;  // the reading note's room inside the preview box

// The picture's own part of a padded bitmap sampled down (nearest) to fit side x side.
void SampleDown(const base::cl_Bitmap32& picture, int width, int height, int side, base::cl_Bitmap32& out) {
  const float scale = std::min(static_cast<float>(side) / static_cast<float>(width),
                               static_cast<float>(side) / static_cast<float>(height));
  const int w = std::max(1, static_cast<int>(static_cast<float>(width) * scale));
  const int h = std::max(1, static_cast<int>(static_cast<float>(height) * scale));
  out.Create(w, h);
  for (int y = 0; y < h; ++y) {
    const int from = std::min(height - 1, static_cast<int>(static_cast<float>(y) / scale));
    const base::Color32* row = picture.GetPixels() + static_cast<size_t>(from) * picture.Width();
    base::Color32* target = out.GetPixels() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) target[x] = row[std::min(width - 1, static_cast<int>(static_cast<float>(x) / scale))];
  }
}

void ShowSize(base::cl_Window& dialog, int width, int height) {
  // As text: the skin's text control shows string values only.
  for (const auto& [control, size] : {std::pair{"Width", width}, {"Height", height}})
    if (base::cl_Window* field = dialog.FindByLabel(control)) {
      base::tString<base::BaseString> text;
      text.print("%d", size);
      field->m_Value.set_string(text.c_str());
    }
}

// The tools an answer is handed to take the screen: the listener stays hidden until they end.
template <class T>
void HandOffTo(base::cl_Window* listener, const base::Variant& answer) {
  base::cl_GUI* gui = GetEditorGUI();
  if (!gui) {
    if (listener) listener->Show(true);
    return;
  }
  gui->AddModalWindow(T::Create(listener, answer));
}

// The first child element of answer labelled label, made when there is none.
base::Variant& ChildElement(base::Variant& answer, const char* label) {
  if (!answer.is_element()) answer.set_element("AddElement");
  for (int i = 0; i < answer.size(); ++i)
    if (answer[i].is_element() && base::str::equals(answer[i].get_label(), label)) return answer[i];
  return answer.add_element(label);
}

// Appends a "String" for every entry of listing of that kind ("File" or "Folder").
void AppendEntries(base::Variant& list, const base::Variant& listing, const char* kind, const char* suffix) {
  for (int i = 0; i < listing.size(); ++i) {
    base::tString<base::BaseString> name;
    if (!base::str::equals(listing[i].get_label(), kind) || !listing[i].get_attribute_string("name", name)) continue;
    if (name.empty() || name == "." || name == ".." || name == ".svn") continue;
    name += suffix;
    base::AddStringEntry(list, name.c_str());
  }
}

}  // namespace

// ---- the pictures of a scene folder

void FillImageFileList(base::Variant& list, const base::tString<base::BaseString>& folder) {
  list.set_element("List");
  for (const char* pattern : {"*.bmp", "*.tga"}) {
    base::Variant listing;
    base::ListDirectory(listing, base::ReadName("Editor", "scene folder", folder.c_str()),
                        base::tString<base::BaseString>(pattern), false);
    AppendEntries(list, listing, "File", "");
  }
}

void FillStageFileList(base::Variant& list, const base::tString<base::BaseString>& folder) {
  FillImageFileList(list, folder);
  base::tString<base::BaseString> strips = folder;
  strips += "TextureStrips";
  base::Variant listing;
  base::ListDirectory(listing, base::ReadName("Editor", "scene folder", strips.c_str()),
                      base::tString<base::BaseString>("*.*"), false);
  AppendEntries(list, listing, "Folder", ".tst");
}

// ---- the dialog

base::tString<base::BaseString> ShortenForDisplay(const base::tString<base::BaseString>& text, int maxLength) {
  if (text.size() < maxLength || text.size() <= 2) return text;
  base::tString<base::BaseString> shown = text.left(maxLength - 2 > 0 ? maxLength - 2 : 0);
  shown += "..";
  return shown;
}

cl_LoadImageDialog* cl_LoadImageDialog::Open(base::cl_Window* listener, base::tString<base::BaseString> mode,
                                             base::Variant options) {
  auto* dialog = new cl_LoadImageDialog(listener);
  dialog->m_mode = std::move(mode);
  dialog->m_answer = std::move(options);
  // A light's picture is its colour, not a layer: the browser says so, and shows no name, which a
  // light (named by its type) does not use.
  if (dialog->m_mode == "Lights") {
    // The sheet's bar shows the title, not the sheet's own text.
    if (base::cl_Window* title = dialog->FindByLabel("TitleBar")) title->m_Text = kLightTitle;
    dialog->HideUnusedFields(false, true);
    ShowRefusal(*dialog, kLightNote, false);
  }
  return dialog;
}

cl_LoadImageDialog::cl_LoadImageDialog(base::cl_Window* listener) : m_listener(listener) {
  LoadFromFile(base::OwnName("GUI.xml"), "ImageLoad");
  // Nothing is chosen yet: a picture shown now would pass for the pick, its size and name with it.
  ShowNoPicture();
}

// ---- the preview

void cl_LoadImageDialog::LoadPreviewImage(const base::tString<base::BaseString>& path, int) {
  m_pendingRead.clear();
  m_picture.Release();
  m_picturePath = path;
  // A file that cannot be read must not leave the last picture's size behind.
  if (!gfx::ReadPictureFile(base::ReadName("Editor", "picture", path.c_str()), m_picture, m_pictureW, m_pictureH) ||
      m_pictureW < 1 || m_pictureH < 1) {
    m_picture.Release();
    m_pictureW = m_pictureH = 0;
    m_preview.CreateFromBitmap(nullptr, 0, 0, 0, 0, false, true);
    return;
  }
  if (m_pictureW <= kPreviewSide && m_pictureH <= kPreviewSide) {
    m_preview.CreateFromBitmap(&m_picture, 0, 0, m_pictureW, m_pictureH, false, true);
    return;
  }
  // Textures of every pixel of a large picture cost seconds; the box would show a fraction of them.
  base::cl_Bitmap32 reduced;
  SampleDown(m_picture, m_pictureW, m_pictureH, kPreviewSide, reduced);
  m_preview.CreateFromBitmap(&reduced, 0, 0, reduced.Width(), reduced.Height(), false, true);
}

void cl_LoadImageDialog::SetPreview(const base::tString<base::BaseString>& path, int flag) {
  m_previewPath = path;
  m_pendingRead.clear();
  const base::cl_Window* show = FindByLabel("ShowPreview");
  if (show && show->m_Value.get_int() == 1) {
    int w = 0, h = 0;
    const bool sized = gfx::ReadPictureSize(base::ReadName("Editor", "picture", path.c_str()), w, h);
    if (const std::string why = sized ? TooLargeForLayer(path, w, h) : std::string(); !why.empty()) {
      // Not read at all: reading it would take long for a picture no layer can take.
      base::sys::Output("ERROR: Editor: %s\n", why.c_str());
      ShowEditorStatus(why, true);
      m_picture.Release();
      m_picturePath = path;
      m_pictureW = w, m_pictureH = h;
      m_preview.CreateFromBitmap(nullptr, 0, 0, 0, 0, false, true);
    } else if (sized && (w > cl_CropTool::kQuickSide || h > cl_CropTool::kQuickSide)) {
      m_pendingRead = path;
      m_readingShown = false;
      m_preview.CreateFromBitmap(nullptr, 0, 0, 0, 0, false, true);
      ShowSize(*this, w, h);
    } else {
      LoadPreviewImage(path, flag);
    }
  }
  ShowPictureFields();
  if (base::cl_Window* label = FindByLabel("label")) label->m_Value.set_string(base::StripExtension(m_selected).c_str());
}

void cl_LoadImageDialog::ShowPictureFields() {
  if (base::cl_Window* preview = FindByLabel("Preview")) {
    base::Variant image;
    image.set_element("SetImage");
    image.attribute("ptr")->set_pointer(m_preview.GetWidth() > 0 ? &m_preview : nullptr);
    preview->ProcessEvent(image);
    // An empty box still draws its checkerboard, which passes for a picture (a level, a song
    // never has one); it is shown for a picture or for the note of one being read.
    preview->Show(m_preview.GetWidth() > 0 || !m_pendingRead.empty());
  }
  if (base::cl_Window* file = FindByLabel("File")) file->m_Value.set_string(ShortenForDisplay(m_selected, kShownNameLength).c_str());
  // No picture known (none chosen, or one that cannot be read) has no size to show, not 0 x 0.
  if (m_pendingRead.empty() && (m_pictureW > 0 || m_pictureH > 0)) ShowSize(*this, m_pictureW, m_pictureH);
  else if (m_pendingRead.empty())
    for (const char* control : {"Width", "Height"})
      if (base::cl_Window* field = FindByLabel(control)) field->m_Value.set_string("");
}

void cl_LoadImageDialog::Update(float dt) {
  cl_Panel::Update(dt);
  if (m_pendingRead.empty() || !m_readingShown) return;
  const base::tString<base::BaseString> path = m_pendingRead;  // the read clears what is pending
  LoadPreviewImage(path, 1);
  ShowPictureFields();
}

void cl_LoadImageDialog::Render(float x, float y) {
  cl_Panel::Render(x, y);
  const base::cl_Window* box = FindByLabel("Preview");
  if (m_pendingRead.empty() || !box || HasFlag(base::WF_HIDDEN)) return;
  // The read that follows holds the window still for seconds: it says first what it is doing.
  const base::st_ScreenRect& r = box->m_AbsRect;
  const std::string text = "Reading " + std::string(m_selected.c_str()) + "...";
  const std::string shown = gfx::ShortenText(text.c_str(), r.right - r.left - 2.0f * kReadingMargin);
  gfx::DrawTextOutlined(static_cast<int>(r.left + kReadingMargin), static_cast<int>(r.top + kReadingMargin),
                        shown.c_str(), base::kWhite, base::kOutline);
  m_readingShown = true;
}

bool cl_LoadImageDialog::MakesLayer() const {
  for (const char* group : {"BackgroundElements", "StageElements", "ForegroundElements", "SpecialFX", "HeavenElements"})
    if (m_mode == group) return true;
  return false;
}

std::string cl_LoadImageDialog::TooLargeForLayer(const base::tString<base::BaseString>& path, int w, int h) const {
  if (!MakesLayer() || (w <= kMaxSceneBitmapSide && h <= kMaxSceneBitmapSide)) return std::string();
  base::tString<base::BaseString> text;
  text.print("%s is %d x %d pixels: a scene picture has at most %d a side; not taken", path.c_str(), w, h,
             kMaxSceneBitmapSide);
  return text.c_str();
}

// ---- events

bool cl_LoadImageDialog::ProcessEvent(const base::Variant& event) {
  const char* name = event.get_label();
  if (base::str::equals(name, "SelectionChanged")) {
    ChooseSelected();
    return true;
  }
  if (!base::str::equals(name, "ButtonPressed")) return true;
  base::tString<base::BaseString> button;
  event.get_attribute_string("ctrl_label", button);
  if (button == "Ok") {
    Accept();
  } else if (button == "Cancel") {
    // A listener the light-type dialog hid for this browser would otherwise stay hidden.
    if (m_listener && m_listener->HasFlag(base::WF_HIDDEN)) m_listener->Show(true);
    Close();
  }
  return true;
}

bool cl_LoadImageDialog::ProcessInput(base::ICMD& cmd) {
  // A double click on a file's row takes it, as "Ok" does.
  if (TakeRowDoubleClick(*this, "FileNames", "Ok", cmd)) return true;
  base::cl_Window* files = FindByLabel("FileNames");
  base::cl_Window* again = nullptr;
  if (cmd.type == base::ICMD::LEFT_DOWN && !(cmd.modifiers & base::kSelectionToggleModifier) && files &&
      files->HitTest(cmd)) {
    base::tWindowList chosen;
    files->CollectSelected(chosen);
    if (!chosen.empty() && chosen.front()->HitTest(cmd)) again = chosen.front();
  }
  const bool taken = cl_Panel::ProcessInput(cmd);
  // A row without a picture (a level, a song) has nothing to read again.
  if (again && again->HasFlag(base::WF_SELECTED) && again->m_Label == m_selected && !m_previewPath.empty()) {
    const base::tString<base::BaseString> name = FieldText("label");
    SetPreview(m_previewPath, 1);
    if (base::cl_Window* label = FindByLabel("label")) label->m_Value.set_string(name.c_str());
  }
  return taken;
}

void cl_LoadImageDialog::ChooseSelected() {
  base::cl_Window* files = FindByLabel("FileNames");
  if (!files) return;
  base::tWindowList chosen;
  files->CollectSelected(chosen);
  if (chosen.empty() || chosen.front()->m_Label.empty()) return;
  m_selected = chosen.front()->m_Label;
  const base::tString<base::BaseString> extension = base::GetFileExtension(m_selected);
  base::tString<base::BaseString> path;
  // Only a picture is previewed, and only a scene's own browser looks in the scene's folder: a
  // level or a nav mesh read as a picture there was only an error.
  const bool picture = extension == "tga" || extension == "bmp" || extension == "png" || extension == "jpg" ||
                       extension == "jpeg" || extension == "tst";
  const cl_Scene* scene = MakesLayer() || m_mode == "Lights" ? cl_Editor::GetEditedScene() : nullptr;
  if (picture && scene) {
    path = scene->GetScenePath();
    if (extension == "tst") {
      // A strip is previewed by its first frame.
      const base::tString<base::BaseString> strip = base::StripExtension(m_selected);
      path += "/TextureStrips/";
      path += strip;
      path += "/";
      path += strip;
      path += "_0.tga";
    } else {
      path += m_selected;
    }
  } else if (extension == "tga") {
    base::tString<base::BaseString> folder;
    files->m_Value.get_attribute_string("path", folder);
    path = folder;
    path += m_selected;
  }
  // A level, a move list or a song has no picture to read: a read of no path is only an error.
  if (path.empty()) {
    ShowNoPicture();
    return;
  }
  SetPreview(path, 1);
}

void cl_LoadImageDialog::ShowNoPicture() {
  m_previewPath.clear();
  m_pendingRead.clear();
  m_picture.Release();
  m_picturePath.clear();
  m_pictureW = m_pictureH = 0;
  m_preview.CreateFromBitmap(nullptr, 0, 0, 0, 0, false, true);
  ShowPictureFields();
  if (base::cl_Window* label = FindByLabel("label"))
    label->m_Value.set_string(base::StripExtension(m_selected).c_str());
}

void cl_LoadImageDialog::HideUnusedFields(bool name, bool picture) {
  if (!picture) ShowNoPicture();
  for (const char* field : {"NameCaption", "label"})
    if (base::cl_Window* w = name ? nullptr : FindByLabel(field)) w->Show(false);
  for (const char* field : {"Preview", "ShowPreview", "Width", "Height"})
    if (base::cl_Window* w = picture ? nullptr : FindByLabel(field)) w->Show(false);
}

base::tString<base::BaseString> cl_LoadImageDialog::FieldText(const char* control) {
  const base::cl_Window* field = FindByLabel(control);
  const char* text = field ? field->m_Value.get_string() : nullptr;
  return base::tString<base::BaseString>(text);
}

void cl_LoadImageDialog::Answer(base::Variant& answer) {
  if (m_listener) m_listener->ProcessEvent(answer);
}

void cl_LoadImageDialog::Accept() {
  const bool xml = m_mode == "MinigameLoadXML" || m_mode == "MinigameSaveXML";
  if (m_mode == "MinigameSaveXML") {
    // A save is made under the name in "Name:", which a chosen file fills and which may be typed
    // over or typed with nothing chosen; the editor says why it refuses a name (an empty one).
    const base::tString<base::BaseString> name = FieldText("label");
    const bool chosen = !m_selected.empty() && name == base::StripExtension(m_selected);
    if (const std::string why = chosen || !m_nameCheck ? std::string() : m_nameCheck(name.c_str()); !why.empty()) {
      ShowRefusal(*this, why);
      return;
    }
    Close();
    base::Variant answer;
    answer.set_element("SelectXML");
    answer.attribute("file")->set_string(chosen ? m_selected.c_str() : name.c_str());
    answer.attribute("category")->set_string(m_mode.c_str());
    Answer(answer);
    return;
  }
  // "Ok" before a file is chosen is no answer: a level editor would take the bare folder for its
  // background, level or song.
  if (m_selected.empty() && (xml || m_mode == "MinigameImage" || m_mode == "SelectFolder")) return;
  // The layer would refuse it only after the crop tool; the dialog stays for another choice.
  int w = 0, h = 0;
  if (MakesLayer() && !m_selected.empty() &&
      gfx::ReadPictureSize(base::ReadName("Editor", "picture", m_previewPath.c_str()), w, h))
    if (const std::string why = TooLargeForLayer(m_previewPath, w, h); !why.empty()) {
      base::sys::Output("ERROR: Editor: %s\n", why.c_str());
      ShowEditorStatus(why, true);
      return;
    }
  // A layer is named by its label: without one it would be numbered ("2") without a word, and one
  // of blanks or with a blank at an end reads as another.
  if (MakesLayer() && !m_selected.empty()) {
    const base::tString<base::BaseString> name = FieldText("label");
    if (const std::string why = name.empty() ? kNoLayerName : ElementNameRefusal(m_mode.c_str(), name.c_str());
        !why.empty()) {
      ShowRefusal(*this, why);
      return;
    }
  }
  // Closed before the answer goes out: the listener may open the next dialog in its place.
  Close();
  base::Variant answer;
  if (m_mode == "Lights") {
    base::Variant& light = ChildElement(m_answer, "Light");
    light.attribute("file")->set_string(m_selected.c_str());
    base::tString<base::BaseString> type;
    light.get_attribute_string("type", type);
    if (type == "ambient") {
      Answer(m_answer);
      if (m_listener) m_listener->Show(true);
    } else {
      if (m_listener) m_listener->Show(false);
      HandOffTo<cl_PlaceLightTool>(m_listener, m_answer);
    }
    return;
  }
  if (m_mode == "MinigameImage") {
    answer.set_element("SelectImage");
    answer.attribute("file")->set_string(m_selected.c_str());
    Answer(answer);
    return;
  }
  if (xml || m_mode == "SelectFolder") {
    answer.set_element(xml ? "SelectXML" : "SelectFolder");
    answer.attribute("file")->set_string(m_selected.c_str());
    answer.attribute("category")->set_string(m_mode.c_str());
    Answer(answer);
    return;
  }
  answer.set_element("AddElement");
  if (base::GetFileExtension(m_selected) == "tst") {
    answer.attribute("category")->set_string("TextureStrip");
    base::Variant& layer = answer.add_element("Layer");
    for (const char* zero : {"x", "y", "w", "h", "ysort"}) layer.attribute(zero)->set_int(0);
    layer.attribute("label")->set_string(FieldText("label").c_str());
    layer.attribute("file")->set_string(m_selected.c_str());
    Answer(answer);
    return;
  }
  answer.attribute("category")->set_string(m_mode.c_str());
  // "w" and "h" are the picture's size, also when previews are switched off or it is not read yet.
  if (m_picturePath != m_previewPath || !m_pendingRead.empty()) LoadPreviewImage(m_previewPath, 1);
  base::Variant& layer = answer.add_element("Layer");
  layer.attribute("x")->set_int(0);
  layer.attribute("y")->set_int(0);
  layer.attribute("w")->set_int(m_pictureW);
  layer.attribute("h")->set_int(m_pictureH);
  layer.attribute("label")->set_string(FieldText("label").c_str());
  layer.attribute("file")->set_string(m_selected.c_str());
  layer.attribute("use_background_pixels")->set_int(0);
  // Without a choice there is nothing to cut: the listener refuses the answer with a word.
  if (m_mode == "HeavenElements" || m_selected.empty()) {
    Answer(answer);
    return;
  }
  if (m_listener) m_listener->Show(false);
  base::cl_GUI* gui = GetEditorGUI();
  if (!gui) {
    if (m_listener) m_listener->Show(true);
    return;
  }
  // The picture as read goes along: reading it again would double the wait for a large one.
  gui->AddModalWindow(cl_CropTool::Create(m_listener, answer, std::move(m_picture), m_pictureW, m_pictureH));
}

}  // namespace quillane
