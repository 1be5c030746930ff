// What a hostile picture costs the loader: a PNG of 57 bytes whose ancillary chunk (text, a list, a
// profile) declares a gigabyte, refused, and a PNG of one pixel that holds 4 MiB of text, drawn with
// the text skipped; and reading a file of 64 MiB whole (a TGA head and its bytes), and one that is
// no picture, refused by its head. Each row's time is the process's processor time per load; peak_heap_bytes is
// the most heap one load held at once (this program counts every malloc).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu/Log.h"
#include "platform/gpux/TextureLoad.h"
#include "support/HeapPeak.h"
#include "support/PictureBytes.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::Bytes;

const char* const kChunks[] = {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "iCCP"};

// The 57 bytes: signature, the head of a picture of one grey pixel, a chunk declaring 1 GiB.
Bytes Gigabyte(const char* type) {
  Bytes file = testsupport::Join({testsupport::kPngSignature, testsupport::PngHead(1, 1, 8, 0)});
  testsupport::PutBe32(file, 1u << 30);
  file.insert(file.end(), type, type + 4);
  file.resize(57, 'x');
  return file;
}

// One grey pixel and 4 MiB of text.
Bytes HeldText() {
  Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  text.resize(text.size() + (4u << 20), 'x');
  return testsupport::Png(testsupport::PngHead(1, 1, 8, 0), testsupport::PngChunk("tEXt", text), {0, 0x80});
}

void Load(benchmark::State& state, const Bytes& file, bool drawn) {
  gpu::SetLogSink([](const char*) {});
  gpux::Image image;
  bool decoded = false;
  const long long peak =
      testsupport::HeapPeakOf([&] { decoded = gpux::DecodeImage(file.data(), file.size(), "bench.png", &image); });
  if (decoded != drawn) state.SkipWithError(drawn ? "refused" : "drawn");
  for (auto _ : state) benchmark::DoNotOptimize(gpux::DecodeImage(file.data(), file.size(), "bench.png", &image));
  state.counters["peak_heap_bytes"] = double(peak);
  gpu::SetLogSink(nullptr);
}

void BM_PngChunkOfAGigabyte(benchmark::State& state) {
  state.SetLabel(kChunks[state.range(0)]);
  Load(state, Gigabyte(kChunks[state.range(0)]), false);
}
BENCHMARK(BM_PngChunkOfAGigabyte)->DenseRange(0, std::size(kChunks) - 1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_PngHoldingText(benchmark::State& state) { Load(state, HeldText(), true); }
BENCHMARK(BM_PngHoldingText)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// A file of 64 MiB in a scratch folder of its own: a TGA head, or bytes that are no picture.
void ReadWhole(benchmark::State& state, bool picture) {
  const testsupport::cl_ScratchFolder scratch("bench_pictures");
  const std::string path = (scratch.path() / "file.tga").string();
  Bytes file(size_t(64) << 20, 0x5A);
  if (picture) {
    const Bytes head = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 32, 8};  // 1024 x 1024, 32 bits
    std::copy(head.begin(), head.end(), file.begin());
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  gpu::SetLogSink([](const char*) {});
  for (auto _ : state) {
    std::vector<uint8_t> bytes;  // as the loaders read: into a vector of their own
    if (gpux::ReadWholeFile(path.c_str(), &bytes) != picture) state.SkipWithError(picture ? "refused" : "read");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  gpu::SetLogSink(nullptr);
}

void BM_ReadWholeFile(benchmark::State& state) { ReadWhole(state, true); }
BENCHMARK(BM_ReadWholeFile)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ReadWholeFileNoPicture(benchmark::State& state) { ReadWhole(state, false); }
BENCHMARK(BM_ReadWholeFileNoPicture)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
