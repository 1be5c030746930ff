#include "platform/audio/VorbisHeaders.h"

#include <ogg/ogg.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/audio/VorbisSetup.h"

namespace platform::audio {
namespace {

// Walks the codebooks at the head of a setup packet; false at the first one that is malformed or
// has no dimensions. hasUncoded: whether one has no used entry (its packets then need the walk).
bool CheckCodebooks(const uint8_t* packet, size_t size, std::string& problem, bool& hasUncoded) {
  if (size < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return true;  // not a setup
  VorbisBits bits(packet + 7, size - 7);
  const uint32_t books = bits.Read(8) + 1;
  VorbisCodebook book;
  for (uint32_t b = 0; b < books && bits.Ok(); ++b) {
    problem = ReadVorbisCodebook(bits, book, false);
    if (!problem.empty()) return false;
    hasUncoded = hasUncoded || (bits.Ok() && book.used == 0);
  }
  if (!bits.Ok()) {
    problem = "bad Vorbis setup header (cut short)";
    return false;
  }
  return true;
}

}  // namespace

// Nested rather than in the anonymous namespace: a member of the check's own type may not use a
// type private to this file when the file is compiled in a batch with others.
struct VorbisSetupCheck::Streams {
  struct StreamState {
    ogg_stream_state state;
    int packets = 0;
    std::vector<uint8_t> id;  // the identification header, kept for the walk
    std::unique_ptr<VorbisPacketWalk> walk;  // while packets read a codebook without a code
    explicit StreamState(int serial) { ogg_stream_init(&state, serial); }
    ~StreamState() { ogg_stream_clear(&state); }
  };
  std::map<int, std::unique_ptr<StreamState>> bySerial;
};

VorbisSetupCheck::VorbisSetupCheck() : m_streams(std::make_unique<Streams>()) {}
VorbisSetupCheck::~VorbisSetupCheck() = default;

bool VorbisSetupCheck::Page(uint8_t* header, size_t headerSize, uint8_t* body, size_t bodySize, uint64_t offset,
                            std::string& problem) {
  ogg_page page{header, static_cast<long>(headerSize), body, static_cast<long>(bodySize)};
  const int serial = ogg_page_serialno(&page);
  auto& stream = m_streams->bySerial[serial];
  // A stream's first page begins it anew: a chain's later link may bring back a serial number.
  if (!stream || ogg_page_bos(&page)) stream = std::make_unique<Streams::StreamState>(serial);
  if (stream->packets >= 3 && !stream->walk) return true;  // past the three headers of this stream
  ogg_stream_pagein(&stream->state, &page);
  ogg_packet packet;
  while (ogg_stream_packetout(&stream->state, &packet) == 1) {
    const size_t bytes = static_cast<size_t>(packet.bytes);
    if (stream->walk) {
      const int book = stream->walk->UnusedBookRead(packet.packet, bytes);
      if (book >= 0) {
        problem = "damaged packet on the page at offset " + std::to_string(offset) + " (it reads Vorbis codebook " +
                  std::to_string(book) + ", whose entries are all unused)";
        return false;
      }
      continue;
    }
    if (++stream->packets == 1) stream->id.assign(packet.packet, packet.packet + bytes);
    if (stream->packets < 3) continue;
    bool hasUncoded = false;
    if (!CheckCodebooks(packet.packet, bytes, problem, hasUncoded)) return false;
    if (hasUncoded) {
      // Legal while no packet reads it: the packets are walked to find one that does.
      stream->walk = std::make_unique<VorbisPacketWalk>();
      if (!stream->walk->Prepare(stream->id.data(), stream->id.size(), packet.packet, bytes)) {
        problem = stream->walk->Refusal();
        stream->walk.reset();
        if (!problem.empty()) return false;
      }
    }
    if (!stream->walk) return true;
  }
  return true;
}

}  // namespace platform::audio
