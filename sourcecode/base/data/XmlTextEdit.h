// base::xml::set_attributes: a few attributes of an XML document changed in its text, where they
// stand, so that a file a person also edits by hand keeps everything else as that person wrote
// it: comments, layout, the order of attributes and elements, the spelling of references, the
// declaration and its encoding. Writing the file from a Variant tree would lose all of that.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

}  // namespace base::xml
