/*
 * Holds a stdio file opened by the caller together with a label for log lines and, when there is
 * no usable file, a text saying why. Ownership of the handle moves with the object: the move
 * operations leave the source null, so only one object ever closes a given file, and Take hands
 * the handle out so the destructor leaves it alone. ReadSample uses Take, reads the whole file
 * into a byte vector and closes it, so afterwards the object holds either Bytes() or Problem(),
 * never a file.
 */
#include "platform/audio/SoundFile.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/audio/Decoder.h"
#include "platform/os/FileSystem.h"

namespace platform::audio {

SoundFile::SoundFile(std::FILE* file, std::string label) : m_file(file), m_label(std::move(label)) {}

// A result with no file and m_read still false, so a loader can tell it from a file that was read
// and refused.
SoundFile SoundFile::NotOpened(std::string label, std::string problem) {
  SoundFile none(nullptr, std::move(label));
  none.m_problem = std::move(problem);
  return none;
}

SoundFile::~SoundFile() {
  if (m_file) std::fclose(m_file);
}

SoundFile::SoundFile(SoundFile&& other) noexcept
    : m_file(std::exchange(other.m_file, nullptr)),
      m_label(std::move(other.m_label)),
      m_problem(std::move(other.m_problem)),
      m_read(other.m_read),
      m_bytes(std::move(other.m_bytes)) {}

SoundFile& SoundFile::operator=(SoundFile&& other) noexcept {
  if (this != &other) {
    // The file this object still owns is closed before the other's is taken, so assigning over an
    // open SoundFile loses no handle.
    if (m_file) std::fclose(m_file);
    m_file = std::exchange(other.m_file, nullptr);
    m_label = std::move(other.m_label);
    m_problem = std::move(other.m_problem);
    m_read = other.m_read;
    m_bytes = std::move(other.m_bytes);
  }
  return *this;
}

std::FILE* SoundFile::Take() { return std::exchange(m_file, nullptr); }

void SoundFile::ReadSample() {
  // After Take the destructor no longer closes the file; the fclose below closes it on every path,
  // and a second call returns here at once.
  std::FILE* file = Take();
  if (!file) return;
  m_read = true;
  const auto tooLarge = [] {
    return "it is larger than " + std::to_string(kMaxSampleFileBytes >> 20) +
           " MiB, more than a sample may hold; stream it instead";
  };
  const int64_t size = os::OpenFileSize(file);
  // Only a size above the limit is refused here; any smaller or non-positive size goes on, and the
  // read loop below still stops at the limit.
  if (size > static_cast<int64_t>(kMaxSampleFileBytes)) m_problem = tooLarge();
  // The head first: a file of another kind is refused before the rest of it is read.
  uint8_t block[65536];
  size_t got = 0;
  if (m_problem.empty()) {
    // The head block is kept: its bytes become the start of m_bytes, so nothing is read twice.
    got = ReadFileBytes(block, kSoundHeadBytes, file);
    m_problem = SoundHeadProblem(block, got);
  }
  if (m_problem.empty()) {
    // Read to the end rather than to the size told: the file may grow or shrink meanwhile.
    if (size > 0) m_bytes.reserve(static_cast<size_t>(size));
    m_bytes.assign(block, block + got);
    while ((got = ReadFileBytes(block, sizeof block, file)) > 0) {
      // Checked before appending: a file of exactly kMaxSampleFileBytes loads, one byte more is
      // refused.
      if (m_bytes.size() + got > kMaxSampleFileBytes) {
        m_problem = tooLarge();
        break;
      }
      m_bytes.insert(m_bytes.end(), block, block + got);
    }
  }
  if (m_problem.empty() && std::ferror(file)) m_problem = std::string("cannot be read (") + std::strerror(errno) + ")";
  std::fclose(file);
  // Assigning an empty vector also frees the capacity reserved above, which clear() would keep.
  if (!m_problem.empty()) m_bytes = std::vector<uint8_t>();
}

}  // namespace platform::audio
