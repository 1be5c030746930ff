// The editor's scene list, "scenes/scenes.xml": a root "Scenes" with one child "Scene" {label}
// per scene the editor knows, sorted by label (byte-wise), rewritten after every change. The list
// names scenes only; each scene's data lives in its folder "Scenes/<label>/". These are the list's
// operations; the scene manager panel shows them and the editor owns the list.
#pragma once

#include <string>
#include <vector>

#include "base/data/Xml.h"
#include "base/data/XmlTextEdit.h"
#include "base/file/FileName.h"
#include "quillane/core/LeftOutEntry.h"

namespace base {
class Variant;
}

namespace quillane {

constexpr const char* kScenesFolder = "Scenes";  // the folder of every scene's own folder

// Why label can name no scene: it would leave the scenes folder ("/", "\", ".", "..", empty,
// base::PlainNameProblem) or break the rules typed names keep (only blanks, a blank at either
// end, a dot first: BlankOrDotProblem), as a clause; empty when it can.
std::string SceneNameProblem(const char* label);
// Why a scene of that name cannot be compiled for its length: its compiled file
// "Scenes/<name>.dat" and its protocol "<name>_protocol.txt" would be longer than a file name may
// be in the scenes folder; empty when they fit.
std::string SceneNameLengthProblem(const char* name);

// The list file into out. READ_MISSING (out untouched, quiet) when there is none; READ_FAILED
// (out untouched, "ERROR: <file>: <cause>" logged) when what stands there cannot be read as the
// list. A scene whose label is refused (SceneNameProblem) is left out of out with an ERROR line
// naming the file and the label (without log, quietly), and named in leftOut; the file keeps it
// (WriteSceneListChange).
base::xml::en_OptionalRead ReadSceneList(base::Variant& out, const base::FileName& file,
                                         std::vector<st_LeftOutEntry>* leftOut = nullptr, bool log = true);
// Writes the list through a temporary file renamed into place, after clearing the file's write
// protection and making its folder when it is missing. Not written (logged, the old file kept,
// the cause in the result) when it cannot be written.
base::st_WriteResult WriteSceneList(const base::Variant& list, const base::FileName& file);
// Writes one scene's change into the list file's own text: its entry added at its sorted place
// (add) or taken out, every other line of the file as it stands (the entries the editor left out,
// comments, elements that name no scene); a file not there yet is written as list (the list with
// the change made), its folder made. Not written as WriteSceneList. What the file kept besides
// its scenes in rest.
base::st_WriteResult WriteSceneListChange(const base::Variant& list, const base::FileName& file, const char* label,
                                          bool add, base::xml::st_ListRest* rest = nullptr);

// out := element "List" with one "String" {label, value} per scene of the list, in list order; a
// label listed more than once has one row, at its first place, whose value says how often
// (ListingsText).
void FillSceneEntries(const base::Variant& list, base::Variant& out);
// out := element "List" with one "String" {label, value} per folder of a ListDirectory listing
// that can be a scene's name (SceneNameProblem) and is not listed yet; files are never offered.
// The folders refused for their names go to refused (the name and why).
void FillNewSceneEntries(const base::Variant& folders, const base::Variant& list, base::Variant& out,
                         std::vector<st_LeftOutEntry>* refused = nullptr);

// Appends "Scene" {label = name} and sorts the list. False, adding nothing, for an empty name or
// one the list holds already.
bool AddScene(base::Variant& list, const char* name);
// Whether a scene of the list bears that label.
bool IsSceneListed(const base::Variant& list, const char* label);
// How many scenes of the list bear that label (a hand may list one twice).
int CountListings(const base::Variant& list, const char* label);
// Removes every scene whose label is label; how many it removed.
int RemoveScene(base::Variant& list, const char* label);
// Sorts the scenes ascending by label, byte-wise; a child without a label stays where it is and
// the scenes on either side of it are sorted apart.
void SortSceneList(base::Variant& list);

}  // namespace quillane
