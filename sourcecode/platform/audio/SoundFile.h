// A sound file handed to the sound library already open. The library never opens a name: what it
// reads is the file its caller opened, whatever is put at the name afterwards, and a stream that
// loops or starts over seeks back in that same file. When the caller could not open it, the
// SoundFile says why instead, and the library tells that in its own line, as it tells a file it
// cannot read.
#pragma once

#include <cstdio>
#include <string>

namespace platform::audio {

class SoundFile {
 public:
  SoundFile() = default;  // neither a file nor a cause: refused as a bad parameter
  // file, owned from now on (closed with the SoundFile unless taken), named label in lines.
  SoundFile(std::FILE* file, std::string label);
  // No file, and why: "file not found", "it is a FIFO, not a file" and the like.
  static SoundFile NotOpened(std::string label, std::string problem);
  ~SoundFile();
  SoundFile(SoundFile&& other) noexcept;
  SoundFile& operator=(SoundFile&& other) noexcept;
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  // The file, the caller's to close from now on; null when there is none (or it was taken).
  std::FILE* Take();
  const std::string& Label() const { return m_label; }
  const std::string& Problem() const { return m_problem; }  // "" for a file that opened

 private:
  std::FILE* m_file = nullptr;
  std::string m_label;
  std::string m_problem;
};

}  // namespace platform::audio
