// base::xml: the engine's XML dialect, read into a Variant tree or straight into StaticVariant
// words, and written back from a Variant. The dialect is XML 1.0 for a document without a DTD, in
// UTF-8 (or US-ASCII, or ISO-8859-1, which older data files declare, read as UTF-8): elements,
// attributes in quotes of either kind with blanks around '=' as XML allows, names with XML's characters ('-',
// '.', ':', letters past ASCII), text, CDATA sections, comments and processing instructions (read
// past), the five predefined entities and character references, an XML declaration first and a
// DOCTYPE naming its root. What is not well-formed fails the read, as do, on purpose, a DOCTYPE
// with an external DTD or declarations of its own (a DTD could give an attribute a default or an
// entity its text, which a reader not reading it would read otherwise), UTF-16, and a '>' written
// in a text (what is left of a tag whose '<' was lost; write &gt;). A text's leading blanks are
// layout and left out (a blank given as a reference or in a CDATA section is kept), and a text
// left empty is no child. An attribute value that is wholly a number (optionally followed by blanks;
// "12e" is text) becomes a float, or, where a float would print it otherwise ("007", "10.50",
// "123456789"), a float that keeps its text and its value (dt_written_number; in the words a
// written-number node): every value is written back as it was read. Both readers type a value
// by one rule (xml_scan::value_type), and a value left text reads as a number the same way in
// both (str::text_number and text_integer: " 12" is 12, "0x10" is 0).
//
// The writer escapes what XML needs (&amp; &lt; &quot;, every '>' in a text, a value's tabs and
// line ends and a text's CR and leading blank as character references), so that every reader of
// XML reads back what it wrote; a name that is no XML name, or a character XML cannot hold, is
// refused. Two text children in a row are written with an empty comment between them, so they do
// not read back as one.
//
// Malformed text fails the read with one "ERROR:" log line naming the file, line and column.
#pragma once

#include <cstddef>
#include <string>

#include "base/String.h"
#include "base/data/XmlCheck.h"
#include "base/file/FileName.h"
#include "base/file/WriteResult.h"

namespace base {

class Variant;
class StaticVariant;
class Binary;
class Text;

namespace xml {

// The largest XML file read (64 MiB); a longer one fails with "ERROR: <file>: too large".
constexpr int kMaxFileSize = 64 << 20;

// The root element of the file into out. A missing file fails silently (callers probe for
// optional files); an empty or malformed one fails with a log line, and so does one with a number
// that breaks rules ("ERROR: <file>: line N: attribute ...", XmlCheck.h). problem, when given,
// takes what was wrong in the line's words after the file's name ("too large (...)", "tag not
// closed ... at line 2, column 7"; for a file that did not open, FileProblem's words), for a
// caller that names the file itself.
bool read_file(Variant& out, const FileName& file, tNumberRules rules = {}, std::string* problem = nullptr);
// As above into StaticVariant words (out is replaced). A missing file logs "xml-file %s not found.".
bool read_file(StaticVariant& out, const FileName& file);
// For a file that may be absent but must never be taken for absent when it is there and cannot
// be read (its caller would write a fresh one over it). READ_MISSING, quietly, when nothing stands
// at file; READ_FAILED with one "ERROR: <file>: <cause>" line for a folder, FIFO, device or link
// loop in its place and for a file read_file refuses (empty, too large, malformed, too deep);
// problem as read_file gives it.
enum en_OptionalRead { READ_MISSING, READ_OK, READ_FAILED };
en_OptionalRead read_optional_file(Variant& out, const FileName& file, tNumberRules rules = {},
                                   std::string* problem = nullptr);
// The first root element of a file that holds several one after the other (a nav mesh: the mesh,
// then its cameras). The roots after it are read too: one left open, or text between them, fails
// the read as text after the one root of read_file does.
bool read_first_root_file(StaticVariant& out, const FileName& file);
// Parses the element that starts at the first occurrence of "<root>" (exact text) in the file;
// what stands around it is not looked at.
bool read_multi_root_file(StaticVariant& out, const FileName& file, const char* root);
// As read_file for a text held in memory (archive members); name is used in messages.
bool read_binary(Variant& out, const Binary& data, const char* name = "memory", std::string* problem = nullptr);
// The same for text already in memory.
bool read_text(Variant& out, const char* text, const char* name = "memory");
bool read_text(StaticVariant& out, const char* text, const char* name = "memory");
// As read_text into StaticVariant words, the size bytes of text read whole as read_file reads a
// file's, for a caller that tells of a text it refuses in its own words: nothing is logged, and
// false leaves in problem what is wrong and where ("text after the root element at line 3,
// column 1").
bool read_text_quietly(StaticVariant& out, const char* text, size_t size, std::string& problem);

// How a float or double value is written: NUMBERS_PRINTED as "%g" prints it (six significant
// digits, the data files' layout), NUMBERS_EXACT with the fewest digits that read back as the same
// number, "inf", "-inf" and "nan" as they are (a saved state). Ints, and numbers read with their
// text, are written as they are either way.
enum en_Numbers { NUMBERS_PRINTED, NUMBERS_EXACT };

// Writes '<?xml version="1.0" encoding="utf-8"?>', a line feed and the tree, through a temporary
// file renamed into place; then the temporary files that killed saves of it left go. Not written
// (logged, the cause in the result) when the file cannot be written or the tree cannot be written
// so that it reads back (a name that is no XML name, a character XML cannot hold, nesting past
// kMaxTreeDepth).
st_WriteResult write_file(const Variant& tree, const FileName& file, en_Numbers numbers = NUMBERS_PRINTED);
// As write_file, in the encoding the file on disk declares, so that a modder's editor reads it as
// before: a file declaring ISO-8859-1 is written back in ISO-8859-1 with that declaration (a tree
// holding a character ISO-8859-1 has not is written as UTF-8, with a Warning); any other as
// write_file writes.
st_WriteResult write_file_in_its_encoding(const Variant& tree, const FileName& file);
// Renders the tree as text and sends it to the log; the second argument is not used.
void write_log(const Variant& tree, const char* unused = nullptr);
// The tree as text (no prolog). False when the tree cannot be written (see write_file).
bool write_text(const Variant& tree, Text& out);

}  // namespace xml

// Parses one element from text (the first '<' on) and writes its words at cursor, never past end.
// Advances text past the element and cursor past its words. False on a syntax error, on nesting
// past kMaxTreeDepth, or when the words would not fit before end.
bool xml_parse_static_variant(int*& cursor, int* end, const char*& text);
// Parses one element of text, searching its start from position, into out. Returns the position
// after it, or -1 on a syntax error.
int xml_parse_variant(const tString<BaseString>& text, Variant& out, int position);
// Appends node at depth (tab indentation) to out. False when the node cannot be written so that
// it reads back (out then holds a partial text).
bool xml_write_node(Text& out, const Variant& node, int depth);

}  // namespace base
