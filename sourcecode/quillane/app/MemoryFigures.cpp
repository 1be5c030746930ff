// The program's memory figures, the memory log's minute line and the play check "memory".
#include "quillane/app/MemoryFigures.h"

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/Memory.h"
#include "base/system.h"
#include "platform/gpu/Device.h"
#include "platform/os/MemoryInfo.h"
#include "win32dx9/DX9GraphicsDevice.h"

#ifdef QUILLANE_SANITIZE
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Takes a snapshot of what the process holds from four sources: the resident set, the CMemoryMgr
// pool, malloc or the sanitizer's allocator, and the graphics device. It also formats that
// snapshot as one line. LogMemoryAtMinute writes the line once every kFramesPerMinute frames.
// cl_MemoryCheck::Check logs the line on every call, stores the snapshot on "mark", and on "kept"
// compares a fresh snapshot with the stored one. Device texture and buffer counts must not rise at
// all. Device, pool and heap byte totals may exceed the mark's by the slack.
double MiB(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
// Negative counts clamp to 0 before conversion, so a negative pool figure prints as 0.0 MiB; the
// long long fields (poolBytes, poolCarved) resolve to this overload.
double MiB(long long bytes) { return MiB(static_cast<uint64_t>(bytes < 0 ? 0 : bytes)); }

// "NAME grew from A to B" for the check's verdict: counts whole, bytes in MiB.
std::string Grew(const char* name, uint64_t from, uint64_t to) {
  return std::string(name) + " grew from " + std::to_string(from) + " to " + std::to_string(to);
}
std::string GrewMiB(const char* name, double from, double to) {
  char text[160];
  std::snprintf(text, sizeof text, "%s grew from %.1f MiB to %.1f MiB", name, from, to);
  return text;
}

}  // namespace

st_MemoryFigures TakeMemoryFigures() {
  st_MemoryFigures figures;
  platform::os::ReadResidentMemory(&figures.residentKiB, &figures.peakKiB);
  figures.poolSlots = CMemoryMgr::GetStatistics().m_fastAlloc;
  figures.poolBytes = CMemoryMgr::PoolBytesOut();
  figures.poolChunks = CMemoryMgr::PoolChunks();
  figures.poolCarved = CMemoryMgr::PoolCarvedBytes();
#ifdef QUILLANE_SANITIZE
  // The sanitizer's allocator serves every block; malloc's arenas hold none of them.
  figures.heapInUse = __sanitizer_get_current_allocated_bytes();
#else
  // Over every arena, the renderer's threads' among them; mapped blocks count as in use.
  const struct mallinfo2 heap = mallinfo2();
  figures.heapInUse = heap.uordblks + heap.hblkhd;
  figures.heapFree = heap.fordblks;
#endif
  const gpu::Holdings device = gpu::GetHoldings();
  figures.textures = device.textures;
  figures.textureBytes = device.textureBytes;
  figures.buffers = device.buffers;
  figures.bufferBytes = device.bufferBytes;
  return figures;
}

std::string DescribeMemory(const st_MemoryFigures& f) {
  char line[512];
  std::snprintf(line, sizeof line,
                "resident %.1f MiB (peak %.1f MiB); pool %lld slots, %.1f MiB (%d chunks, %.1f MiB carved); "
                "heap %.1f MiB in use, %.1f MiB free; device %llu textures (%.1f MiB), %llu buffers (%.1f MiB)",
                static_cast<double>(f.residentKiB) / 1024.0, static_cast<double>(f.peakKiB) / 1024.0, f.poolSlots,
                MiB(f.poolBytes), f.poolChunks, MiB(f.poolCarved), MiB(f.heapInUse), MiB(f.heapFree),
                static_cast<unsigned long long>(f.textures), MiB(f.textureBytes),
                static_cast<unsigned long long>(f.buffers), MiB(f.bufferBytes));
  return line;
}

void LogMemoryAtMinute(int frame) {
  // Frame 600 logs minute 1 and frame 1200 logs minute 2; frame 0, negative frames and frames such
  // as 599 write nothing.
  if (frame <= 0 || frame % kFramesPerMinute != 0) return;
  base::sys::Output("Memory: minute %d: %s\n", frame / kFramesPerMinute, DescribeMemory(TakeMemoryFigures()).c_str());
}

bool cl_MemoryCheck::Check(const std::string& argument, std::string* why) {
  long long slackKiB = kDefaultSlackKiB;
  // A prefix test, so "kept", "kept 2048" and also "keptx" all count as kept here; the test below
  // rejects anything after "kept" that does not start with a space.
  const bool kept = argument.rfind("kept", 0) == 0;
  // A bare "kept" keeps the default slack. For "kept 2048", strtoll skips the space and yields
  // 2048 KiB, while "kept 20x" fails because end stops short of the terminator. The 1<<30 KiB cap
  // keeps slackKiB * 1024 within long long.
  if (kept && argument.size() > 4) {
    char* end = nullptr;
    errno = 0;
    slackKiB = std::strtoll(argument.c_str() + 4, &end, 10);
    // Up to a terabyte: the slack is compared in bytes.
    if (argument[4] != ' ' || *end != 0 || errno == ERANGE || slackKiB < 0 || slackKiB > (1LL << 30)) {
      *why = "\"" + argument + "\" is no \"kept\" with a number of KiB";
      return false;
    }
  }
  // Only the exact word "mark" is accepted; any other argument fails before the device is waited
  // on or figures are taken.
  if (argument != "mark" && !kept) {
    *why = "unknown memory check \"" + argument + "\" (mark, kept [KIB])";
    return false;
  }
  // The frame still being drawn holds its lists of work in the driver, more or less of them as its
  // threads are slower or faster than this one.
  if (gpu::Device* device = win32dx9::GetD3DDevice()) device->WaitForPresentedFrame();
  const st_MemoryFigures now = TakeMemoryFigures();
  base::sys::Output("Memory: check %s: %s\n", argument.c_str(), DescribeMemory(now).c_str());
  // Each "mark" replaces the previous baseline, so later "kept" checks compare against the latest
  // mark.
  if (!kept) {
    m_mark = now;
    m_marked = true;
    return true;
  }
  if (!m_marked) {
    *why = "no \"check memory mark\" before it";
    return false;
  }
  // The default 16384 KiB becomes 16777216 bytes.
  const long long slack = slackKiB * 1024;
  std::string grown;
  const auto add = [&grown](const std::string& what) { grown += (grown.empty() ? "" : "; ") + what; };
  if (now.textures > m_mark.textures) add(Grew("the device's textures", m_mark.textures, now.textures));
  if (now.buffers > m_mark.buffers) add(Grew("the device's buffers", m_mark.buffers, now.buffers));
  // For example, a mark of 100 MiB of device bytes with 110 MiB now and 16 MiB slack holds.
  if (now.textureBytes + now.bufferBytes > m_mark.textureBytes + m_mark.bufferBytes + static_cast<uint64_t>(slack))
    add(GrewMiB("the device's bytes", MiB(m_mark.textureBytes + m_mark.bufferBytes),
                MiB(now.textureBytes + now.bufferBytes)));
  // Both sides are signed long long here, unlike the unsigned heap and device comparisons.
  if (now.poolBytes > m_mark.poolBytes + slack)
    add(GrewMiB("the pool's bytes", MiB(m_mark.poolBytes), MiB(now.poolBytes)));
  if (now.heapInUse > m_mark.heapInUse + static_cast<uint64_t>(slack))
    add(GrewMiB("the heap's bytes in use", MiB(m_mark.heapInUse), MiB(now.heapInUse)));
  // Nothing grew past its allowance, so the check holds and why is left untouched.
  if (grown.empty()) return true;
  *why = "the program holds more than at the mark (" + std::to_string(slackKiB) + " KiB allowed): " + grown;
  return false;
}
