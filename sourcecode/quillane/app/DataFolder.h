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

// Whether folder holds the game's data: its resource table, "resources.xml", a regular file with
// bytes that can be opened for reading. A folder, a FIFO, a broken link or an empty or unreadable
// file of that name (a copy that failed half-way) is no data folder.
bool HoldsGameData(const std::string& folder);
// Empty when folder holds the game's data, else what stood there ("resources.xml is a folder").
std::string ResourceTableProblem(const std::string& folder);

// The data folder for a program file started in workingFolder (both absolute).
st_DataFolder FindDataFolder(const std::string& workingFolder, const std::string& programFile);

// Finds the data folder of the running program and makes it the working folder. False, with
// *problem the line's text (where it looked, or why the folder could not be entered), when
// there is none.
bool EnterDataFolder(std::string* problem);
