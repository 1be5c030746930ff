// Memory as the kernel reports it: the machine's in /proc/meminfo, for the system-information
// record, and the process's own in /proc/self/status, for the memory log of long plays.
#pragma once

#include <cstdint>
#include <string>

namespace platform::os {

// The "MemTotal:" figure of a /proc/meminfo text, in kB; false when the text has no such line
// or its number is unreadable.
bool ParseMemTotal(const std::string& text, uint64_t* kilobytes);
// The same from a file (the kernel's by default); false when the file cannot be read either.
bool ReadMemTotal(uint64_t* kilobytes, const char* path = "/proc/meminfo");
// The figure of the line "KEY:" (key given with its colon) at a line start of such a text, in kB;
// false without one.
bool ParseKilobytes(const std::string& text, const char* key, uint64_t* kilobytes);

// The process's resident memory now (VmRSS) and at its most (VmHWM), in kB; false when the
// kernel does not say.
bool ReadResidentMemory(uint64_t* nowKilobytes, uint64_t* peakKilobytes);

// Gives the pages the C heap holds free back to the system (every arena's, not only its top), so
// that what stays resident is what the program holds. A few milliseconds: for the moments a large
// set of objects has just gone (a scene, a mini-game, a video), not for every frame.
void ReturnFreeMemory();

}  // namespace platform::os
