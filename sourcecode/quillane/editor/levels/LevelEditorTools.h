// What the train-travel and dance level editors share: opening the editor's name, file and
// question dialogs, the file listing for the file browser, and the one rule by which a name the
// user types stands for a file of a level folder. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "base/String.h"
#include "base/data/Variant.h"

namespace base {
class cl_FileWatch;
class cl_Window;
}  // namespace base

namespace quillane {

class i_Minigame;

// An element "List" with one "String" {"value", "label" = file name} per file of folder matching
// pattern (not recursive), in listing order. A file whose name (without its extension) no one
// could type (BlankOrDotProblem) is left out with a Warning line, and named in leftOut.
void ListLevelFiles(base::Variant& out, const char* folder, const char* pattern, std::string* leftOut = nullptr);

// Opens the name dialog modally over listener's GUI at (x, y); false when listener has no GUI or
// the dialog cannot be made. check, when given, refuses names in the dialog with its cause (an
// empty one too); without one only an empty name is refused.
bool OpenNameDialog(base::cl_Window* listener, const char* answer, const char* text, float x, float y,
                    std::function<std::string(const char*)> check = nullptr);
// The same for the name of a file to write into folder, at the layout's place: a name
// ResolveTypedName refuses (with extension) is refused in the dialog, with its cause.
bool OpenFileNameDialog(base::cl_Window* listener, const char* answer, const char* text, const char* folder,
                        const char* extension);
// Opens the file browser modally in mode, titled by what it picks ("Open move list", "Save
// level"; the layout's "Open file" says nothing of it), listing folder with pattern; a save
// ("MinigameSaveXML") shows its "Name:" field reading name, the other modes pick a file and show
// none. With previewPath the list carries "path" for the previews; without one the files are no
// pictures and the browser shows no picture fields. False when listener has no GUI or the dialog
// cannot be made.
bool OpenFileBrowser(base::cl_Window* listener, const char* mode, const char* title, const char* folder,
                     const char* pattern, const char* previewPath, const char* name = nullptr);

// Asks a Yes/No question modally over listener's GUI; the answer arrives as the element title with
// "ctrl_label" "button0" (Yes) or "button1" (No). False when listener has no GUI or the box
// cannot be made.
bool OpenQuestion(base::cl_Window* listener, const char* title, const char* text);

// What a typed name stands for in a level folder.
struct st_TypedName {
  base::String file;    // the file's name in the folder, extension included: as on disk when one is there
  // something stands under that name, in any letter case (a link to nothing does not: the write
  // makes the file it names)
  bool exists = false;
  std::string problem;  // why the name is refused, said to the user; empty when it is taken
};

// Every name typed into the level editors passes here. extension (".xml") is added unless the
// name already ends in it, in any letter case. Refused (problem, and an "ERROR:" line naming what
// unless what is null, when the caller only asks): a name empty without its extension, one with
// "/" or "\", only dots ("." and "..", which would leave the folder or name none), only blanks, one
// beginning or ending with a blank or beginning with a dot (BlankOrDotProblem), one too long
// for the folder's file system, and one where a folder or another non-file stands. The game's
// file layer matches names without regard to letter case, of every letter (platform::os::FoldCase),
// so a name that differs from a file of the folder only in case ("TÜR" and "Tür.xml") stands for
// that file: file then spells it as on disk, and the question before replacing it, the write and
// the editor's own name all name that one file.
st_TypedName ResolveTypedName(const char* folder, const char* typed, const char* extension, const char* what);
// Why a save dialog refuses typed as the name of a file of folder ("File name refused: " and
// ResolveTypedName's cause); empty when it takes it.
std::string FileNameRefusal(const char* folder, const char* typed, const char* extension);

// A level editor's own file (the one it last read or wrote, which own watches) before the editor
// writes it again: a modder may have edited it by hand since.
struct st_OwnFileCheck {
  bool changed = false;  // another program changed it since (read again, and well-formed) or deleted it
  std::string problem;   // changed so that it no longer reads: base::RefusalLine, the reader's cause with its line
  std::string question;  // for changed: the question before writing over it, naming the file
};
// Reads the file again through game (its XML reader) when own tells a change; what is asks the
// question about ("the board", "the recording"); a file deleted since is asked about too, not
// written anew without a word. Unchanged: changed false and problem empty.
st_OwnFileCheck CheckOwnFile(const base::cl_FileWatch& own, i_Minigame& game, const char* what);

}  // namespace quillane
