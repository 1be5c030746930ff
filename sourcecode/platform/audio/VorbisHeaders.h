// A check of every Vorbis setup header in an Ogg file before libvorbis reads it: the library
// divides by a codebook's dimension count while decoding, and leaves that count at zero for a
// codebook without dimensions or without a used entry; such a file would crash the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio {

// Takes an Ogg file's pages in order, as they are read: true while every logical stream's setup
// header seen so far has sound codebooks (an absent one the library reports itself); false with
// the reason in problem at the first that has not.
class VorbisSetupCheck {
 public:
  VorbisSetupCheck();
  ~VorbisSetupCheck();
  VorbisSetupCheck(const VorbisSetupCheck&) = delete;
  VorbisSetupCheck& operator=(const VorbisSetupCheck&) = delete;

  // One whole page (header and body) whose checksum was found good.
  bool Page(uint8_t* header, size_t headerSize, uint8_t* body, size_t bodySize, std::string& problem);

 private:
  struct Streams;
  std::unique_ptr<Streams> m_streams;
};

}  // namespace platform::audio
