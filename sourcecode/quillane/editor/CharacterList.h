// The actor list file "characters/characters.xml" as the character viewer edits it: writing it
// crash-safe, and turning a material script into the "Material" and "Texture" elements of a
// character. Parsers here take bytes, so hostile files and the fuzzers reach the same code.
#pragma once

#include <string>

#include "base/String.h"
#include "base/data/Variant.h"
#include "base/data/XmlTextEdit.h"
#include "base/file/WriteResult.h"

namespace quillane {

class cl_ActorRegistry;

// Clears the file's write protection and writes tree through a temporary file, in the encoding
// the file declares (base::xml::write_file_in_its_encoding): the old file stays when writing fails
// (one "ERROR: ..." line naming the file, the cause in the result).
base::st_WriteResult WriteCharacterList(const base::Variant& tree);

// Writes one character's change into the list file's own text (base::xml::write_list_entry):
// every entry labelled label taken out and entry (null: none) put where the first stood, else at
// its sorted place; every other line of the file stays (comments, entries the registry does not
// take, other elements). whole, the list with the change made, is written where the file went
// missing meanwhile. Write protection is cleared first; the old file stays when writing fails
// (one "ERROR: ..." line naming the file, the cause in the result). What the file kept besides
// its characters in rest.
base::st_WriteResult WriteCharacterListEntry(const base::Variant& whole, const char* label, const base::Variant* entry,
                                             base::xml::st_ListRest* rest = nullptr);

// Reads the list file as it stands now, before a change is written into it. False with one
// "ERROR: ..." line naming the file and the cause (in problem when given, without the file's
// name), for a missing file too: the viewer read it, so another program deleted it, and a list
// written from nothing would drop every character.
bool ReadCharacterList(base::Variant& tree, std::string* problem = nullptr);

// Removes every entry labelled label from the list file (WriteCharacterListEntry) and makes the
// registry read the list again. Not written, changing nothing, when the list cannot be read
// (ReadCharacterList) or written; the result says why. What the file kept in rest.
base::st_WriteResult RemoveFromCharacterList(cl_ActorRegistry& registry, const char* label,
                                             base::xml::st_ListRest* rest = nullptr);

// The entries of the list last read that the rows leave out and the file keeps, as the outcome
// line of a write counts them: those without a label are counted as elements that name no
// character (base::xml::st_ListRest), not here.
int CountKeptLeftOut(const cl_ActorRegistry& registry);

// The material script text (size bytes, any content) into character: its "Mesh" children
// "Material" and its "Texture" children are replaced by those the script names; texture files
// become folder + "/" + name. Lines are read whole, whatever their length; the last line counts
// also without a line break.
void ImportMaterialScriptText(base::Variant& character, const char* text, int size,
                              const base::tString<base::BaseString>& folder);

}  // namespace quillane
