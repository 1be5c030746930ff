#include "platform/audio/SoundFile.h"

#include <utility>

namespace platform::audio {

SoundFile::SoundFile(std::FILE* file, std::string label) : m_file(file), m_label(std::move(label)) {}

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
      m_problem(std::move(other.m_problem)) {}

SoundFile& SoundFile::operator=(SoundFile&& other) noexcept {
  if (this != &other) {
    if (m_file) std::fclose(m_file);
    m_file = std::exchange(other.m_file, nullptr);
    m_label = std::move(other.m_label);
    m_problem = std::move(other.m_problem);
  }
  return *this;
}

std::FILE* SoundFile::Take() { return std::exchange(m_file, nullptr); }

}  // namespace platform::audio
