// base::xml::set_attributes, edit_list_entry and replace_root: a few attributes of an XML document,
// one entry of a list, or its root element, changed in its text where they stand, so that a file a
// person also edits by hand keeps everything else as that person wrote it: comments, layout, the
// order of attributes and elements, entries and elements the program does not take, the spelling
// of references, the declaration and its encoding. Writing the file from a Variant tree would lose
// all of that.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/file/FileName.h"
#include "base/file/WriteResult.h"

namespace base {
class Variant;
}

namespace base::xml {

// An attribute's place (element labels below the root, then the attribute's name:
// "Options/Audio/Music/Value"; a bare name is the root's attribute) and its value as read.
using tAttributeSetting = std::pair<std::string, std::string>;

// text with each setting made: a value there replaced between its quotes, a missing attribute
// added at the end of its tag, missing elements added as the last children of the nearest one
// there (one tab deeper than it); of two settings of one place the later holds. An element
// label names the first child of that label. Every other byte of text is kept. False, with why
// and out untouched, when text is not a well-formed document (why: the reader's description and
// its line) or a name of a setting is no XML name, or a value holds a character XML cannot.
bool set_attributes(const std::string& text, const std::vector<tAttributeSetting>& settings, std::string& out,
                    std::string& why);

// One entry of a list document (its root's children that bear the attribute key, told apart by
// its value: the scene list's by "label") replaced, added or taken out.
struct st_ListEntryEdit {
  std::string key;
  std::string value;               // the entry's
  const Variant* entry = nullptr;  // its new element; null: the entries of that value go
};

// text with the entries of edit.value taken out, each with its line where it stands alone on
// it, and edit.entry (when given) put where the first of them stood, or, without one, before the
// first entry whose key sorts after the value (byte-wise, the list's sorted place), else after
// the root's last child; a new line takes the layout of the line it stands beside. Every other
// byte of text is kept. How many entries went in removed. False, with why and out untouched, when
// text is not a well-formed document or the entry cannot be written so that it reads back.
bool edit_list_entry(const std::string& text, const st_ListEntryEdit& edit, std::string& out, std::string& why,
                     int* removed = nullptr);

// What a list document holds besides its entries: its comments, and the root's children that do
// not bear the attribute key. Zeros for text that is not well-formed.
struct st_ListRest {
  int comments = 0;
  int otherElements = 0;
};
st_ListRest list_rest(const std::string& text, const std::string& key);

// The list file's entry edited in its text (edit_list_entry) and written crash-safe through a
// temporary file, its write protection cleared first; where no file stands yet (or a link to
// none), whole is written, the list as the program holds it with the edit made. Not written (one
// "ERROR: <file>: ..." line, the cause in the result) when the file cannot be read, is not
// well-formed, or cannot be written. What the file held besides its entries in rest.
st_WriteResult write_list_entry(const FileName& file, const Variant& whole, const st_ListEntryEdit& edit,
                                st_ListRest* rest = nullptr);

// text with its root element replaced by root, written as write_file writes an element (its lines
// ending as the document's do): the declaration, the comments and whatever else stands outside the
// root kept byte for byte. False, with why and out untouched, as edit_list_entry.
bool replace_root(const std::string& text, const Variant& root, std::string& out, std::string& why);

// root written to file over the document there as replace_root writes it, crash-safe as
// write_list_entry; where nothing stands (or a link to nothing), or what stands is no well-formed
// document, root is written whole (write_file).
st_WriteResult write_root(const FileName& file, const Variant& root);

}  // namespace base::xml
