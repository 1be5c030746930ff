// A Vorbis stream's headers read as far as its audio packets' codewords need: codebooks (with the
// checks that keep libvorbis from dividing by a count it left at zero), floors, residues, mappings
// and modes. A codebook whose entries are all unused is legal while no packet reads it; libvorbis
// takes such a read for the packet's end, or reads nothing and misreads the rest, and plays on.
// The packet walk finds such a read before libvorbis decodes the packet, without decoding sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

// Vorbis packs fields from the least significant bit of each byte up.
class VorbisBits {
 public:
  VorbisBits(const uint8_t* data, size_t size) : m_data(data), m_bits(uint64_t{size} * 8) {}
  // False once a read or skip ran past the end (reads then give 0).
  bool Ok() const { return m_ok; }
  uint32_t Read(int count);
  void Skip(uint64_t count);
  uint64_t Left() const { return m_bits - m_at; }

 private:
  const uint8_t* m_data;
  uint64_t m_bits;
  uint64_t m_at = 0;
  bool m_ok = true;
};

// One codebook of a setup header.
struct VorbisCodebook {
  uint32_t dimensions = 0;
  uint32_t entries = 0;
  uint32_t used = 0;             // entries with a codeword
  std::vector<uint8_t> lengths;  // each entry's codeword length, 0 unused (kept when asked)
};

// Reads the codebook at the reader's place into book; "" or why it is refused ("bad Vorbis
// codebook (…)"). A cut-short header leaves the reader not Ok() and is the caller's to say.
std::string ReadVorbisCodebook(VorbisBits& bits, VorbisCodebook& book, bool keepLengths);

// Walks audio packets through the codewords their floors and residues read.
class VorbisPacketWalk {
 public:
  VorbisPacketWalk();
  ~VorbisPacketWalk();
  VorbisPacketWalk(const VorbisPacketWalk&) = delete;
  VorbisPacketWalk& operator=(const VorbisPacketWalk&) = delete;

  // Reads the identification and setup headers; true when a floor or residue names a codebook
  // whose entries are all unused, so that packets need the walk. False too for headers it cannot
  // read (libvorbis refuses those itself) and for codebooks too large to walk (see Refusal()).
  bool Prepare(const uint8_t* id, size_t idSize, const uint8_t* setup, size_t setupSize);
  // Why the stream is refused before any packet ("" while it is not).
  const std::string& Refusal() const { return m_refusal; }
  // The codebook an audio packet reads whose entries are all unused, or -1 when it reads none
  // before its end (or before a codeword libvorbis would take for its end).
  int UnusedBookRead(const uint8_t* packet, size_t size);

 private:
  struct Setup;
  std::unique_ptr<Setup> m_setup;
  std::string m_refusal;
};

}  // namespace platform::audio
