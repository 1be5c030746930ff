// A check of every Vorbis setup header in an Ogg file before libvorbis reads it: the library
// divides by a codebook's dimension count while decoding, and leaves that count at zero for a
// codebook without dimensions or after an over-full one; such a file would crash the program. A
// codebook whose entries are all unused is legal, but a packet that reads it is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio {

// Takes an Ogg file's pages in order, as they are read: true while every logical stream's setup
// header seen so far has sound codebooks (an absent one the library reports itself) and no packet
// reads a codebook without a used entry; false with the reason in problem at the first that does.
class VorbisSetupCheck {
 public:
  VorbisSetupCheck();
  ~VorbisSetupCheck();
  VorbisSetupCheck(const VorbisSetupCheck&) = delete;
  VorbisSetupCheck& operator=(const VorbisSetupCheck&) = delete;

  // One whole page (header and body) whose checksum was found good, at offset in the file.
  bool Page(uint8_t* header, size_t headerSize, uint8_t* body, size_t bodySize, uint64_t offset, std::string& problem);

 private:
  struct Streams;
  std::unique_ptr<Streams> m_streams;
};

}  // namespace platform::audio
