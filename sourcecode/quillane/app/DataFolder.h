// The folder the game's data is read from, chosen once as the program starts: the working folder
// when it holds the data (the way the program has always been started, in data/), else the
// "data" folder beside the program's folder (an installed copy: PREFIX/bin/quillane with
// PREFIX/data), else the one two folders up (the build: build/bin/quillane with data/ at the
// repository's root). The program then works in that folder, so that every name the engine reads
// relative to its data (the resource table, texts, actors, scripts, sound streams) is found there.
#pragma once

#include <string>
#include <vector>

struct st_DataFolder {
  std::string folder;                 // the chosen folder, absolute; empty when none holds the data
  std::string working;                // the working folder looked at first; empty when unknown
  std::vector<std::string> besides;   // the folders beside the program looked at next, in order
  std::vector<std::string> problems;  // what stood in each folder looked at (working first), until the chosen
};

// Whether folder holds the game's data: its resource table, "resources.xml", a regular file that
// reads as the game's table (well-formed XML, the root <Resources>, and entries each of the game's
// kinds: a "ResourceGroup" with its "file", an "Archive" with its "label" and "file", any other with
// the "label" it is filed under). A folder, a FIFO, a broken link, an empty, unreadable, cut or
// damaged file of that name (a copy that failed half-way) or another program's "resources.xml" is
// no data folder.
bool HoldsGameData(const std::string& folder);
// Empty when folder holds the game's data, else what stood there ("resources.xml is a folder").
std::string ResourceTableProblem(const std::string& folder);

// The data folder for a program file started in workingFolder (both absolute).
st_DataFolder FindDataFolder(const std::string& workingFolder, const std::string& programFile);

// Finds the data folder of the running program and makes it the working folder; a folder passed
// over for a table of that name that is not the game's gets a Warning. False, with *problem the
// line's text (where it looked, or why the folder could not be entered), when there is none.
bool EnterDataFolder(std::string* problem);

// What the start missed of the game in the data folder it works in, once it tried to read the
// texts (textsRead: the text system started) and the resource table (tableRead): empty when it
// found a game, else what was missing ("no text table (loca/*.xml) and resources.xml could not be
// read"). Texts missing for one language, with tables of another there, are no game missing.
std::string MissingGame(bool textsRead, bool tableRead);
