// The wire-tap game's compiled data file "gui/minigames/wiretap.dat": four images, the 21
// textures (terminals, tiles, lit tiles; the last six empty) and the skip strip, built from the
// pictures under "gui/minigames/wiretap/".
#include "base/file/DataPath.h"
#include "base/resource/MultiFileFormatLoader.h"
#include "base/system.h"
#include "quillane/minigames/MinigameDataFile.h"
#include "quillane/minigames/wiretap/WireTap.h"

namespace quillane {

namespace {


// ORDER TEXTURES: the texture table's files; the tiles and lit tiles are centred in the middle.
constexpr const char* kTextureFiles[] = {
    "gui/minigames/wiretap/telephonein.tga",        "gui/minigames/wiretap/telephoneout.tga",
    "gui/minigames/wiretap/telephonetap.tga",       "gui/minigames/wiretap/telephonein_active.tga",
    "gui/minigames/wiretap/telephoneout_active.tga", "gui/minigames/wiretap/telephonetap_active.tga",
    "gui/minigames/wiretap/tile00.tga",             "gui/minigames/wiretap/tile01.tga",
    "gui/minigames/wiretap/tile02.tga",             "gui/minigames/wiretap/tile03.tga",
    "gui/minigames/wiretap/tile04.tga",             "gui/minigames/wiretap/tile01_active.tga",
    "gui/minigames/wiretap/tile02_active.tga",      "gui/minigames/wiretap/tile03_active.tga",
    "gui/minigames/wiretap/tile04_active.tga",
};

}  // namespace

// Indices 0 to 5 give the In, Out and Tap pictures and their lit forms; for example, 3 gives the
// lit In picture, while 6 (the first tile) and any negative index give null.
const char* cl_WiretapPanel::TerminalPictureFile(int index) {
  return index >= 0 && index < kFirstTilePicture ? kTextureFiles[index] : nullptr;
}

// Loads the picture through the multi-format loader. The result only reports whether the file was
// found, because an image is created in either case.
bool cl_WiretapPanel::CompileBoardImage(gfx::cl_Image& image, const char* file) {
  base::cl_Bitmap32 bitmap;
  const bool found = base::tMultiFileFormatLoader<base::cl_Bitmap32>::LoadFileMultiFormat(
      base::ReadName("mini-game data", "picture", file ? file : ""), &bitmap);
  if (!found) base::sys::Output("Compile Wiretap Minigame Error! Texture %s not exists!\n", file);
  // A missing picture still gives an image (an empty one), so the record order holds.
  image.CreateFromBitmap(&bitmap, 0, 0, bitmap.Width(), bitmap.Height(), false, true);
  return found;
}

// Terminal textures 0 to 5 are loaded straight from their files, not through CompileTexture as the
// tiles are. This keeps their top-left placement instead of centring.
void cl_WiretapPanel::CompileTerminalTextures() {
  for (int i = 0; i < kFirstTilePicture; ++i) {
    m_Textures[i].SetFileA8R8G8B8(base::ReadName("mini-game data", "picture", TerminalPictureFile(i)));
    m_Textures[i].Load();
  }
}

// Runs from 6 to 10 + 4 = 14 inclusive: five tiles and four lit tiles. Textures 15 to 20 are not
// compiled here.
void cl_WiretapPanel::CompileTileTextures() {
  for (int i = kFirstTilePicture; i <= kLastTilePicture + kLitOffset; ++i) CompileTexture(m_Textures[i], kTextureFiles[i]);
}

// Only the back, the grid back and the skip strip can stop the compile. A missing grid front or
// note leaves an empty image, and the data file is still written.
bool cl_WiretapPanel::Compile(const char* dataFile) {
  base::sys::Output("Compile Wiretap Minigame\n");
  if (!CompileBoardImage(m_Back, "gui/minigames/wiretap/back.tga")) return false;
  if (!CompileBoardImage(m_GridBack, "gui/minigames/wiretap/gridback.tga")) return false;
  CompileBoardImage(m_GridFront, "gui/minigames/wiretap/gridfront.tga");
  CompileBoardImage(m_Note, "gui/minigames/wiretap/note.tga");
  CompileTileTextures();
  CompileTerminalTextures();
  if (!CompilePanicStrip("gui/minigames/wiretap/texturestrips/panicbutton")) return false;
  return WriteDataFile(dataFile);
}

// This order is the data file's record order; overrides must keep these four first.
std::vector<gfx::cl_Image*> cl_WiretapPanel::DataImages() { return {&m_Back, &m_GridBack, &m_GridFront, &m_Note}; }

// The same call reads and writes by the file's open mode, so both sides share one order: the
// images, then all 21 textures.
bool cl_WiretapPanel::ArchiveDataFile(cl_MinigameDataFile& file) {
  for (gfx::cl_Image* image : DataImages()) file.Record(*image);
  for (gfx::cl_Texture& texture : m_Textures) file.Record(texture);
  return file.Finish(*this);
}

// Archiving runs only after the file has opened for writing.
bool cl_WiretapPanel::WriteDataFile(const char* fileName) {
  cl_MinigameDataFile file;
  return file.OpenWrite(fileName) && ArchiveDataFile(file);
}

// Reads the file the game was registered with; StartBoard calls this only when not restarting.
bool cl_WiretapPanel::ReadDataFile() {
  cl_MinigameDataFile file;
  return file.OpenRead(m_DataFile.c_str()) && ArchiveDataFile(file);
}

}  // namespace quillane
