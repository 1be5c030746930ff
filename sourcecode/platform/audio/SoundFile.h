// A sound file handed to the sound library already open. The library never opens a name: what it
// reads is the file its caller opened, whatever is put at the name afterwards, and a stream that
// loops or starts over seeks back in that same file. When the caller could not open it, the
// SoundFile says why instead, and the library tells that in its own line, as it tells a file it
// cannot read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::audio {

// The most bytes a sample's file may hold. A sample is read whole on its caller's thread (the
// game's), so this bounds how long that read takes; longer sounds are streamed.
inline constexpr uint64_t kMaxSampleFileBytes = uint64_t{64} << 20;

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
  // Why there is no file ("" for a file that opened), or after ReadSample why its bytes were refused.
  const std::string& Problem() const { return m_problem; }

  // For a sample: reads the open file whole into Bytes() and closes it, so that the library call
  // made after it holds its lock for no file. A file larger than kMaxSampleFileBytes is refused by
  // its size before a byte is read, one whose first bytes are no WAV or Ogg head before the rest is:
  // Problem() then says why and Bytes() is empty. Does nothing without an open file.
  void ReadSample();
  bool WasRead() const { return m_read; }  // ReadSample took the file: Bytes() or Problem()
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::FILE* m_file = nullptr;
  std::string m_label;
  std::string m_problem;
  bool m_read = false;
  std::vector<uint8_t> m_bytes;
};

}  // namespace platform::audio
