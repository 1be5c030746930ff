// Parses a generated scene-like text of about 10 MB: into a Variant tree, into StaticVariant
// words, with pugixml into its DOM and with expat's event callbacks. All four read the same bytes
// (well-formed XML that also sits inside the engine's dialect). Throughput is bytes_per_second;
// the ratios to pugixml follow the table. The same for an exported mesh, whose numbers all have
// six digits or more and some an exponent. The floors (the least ratio to pugixml each reader
// may fall to) are the "Floor/" rows: ours and pugixml parsed back to back, their ratio the
// median of the pairs, which a busy machine does not move.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <pugixml.hpp>
#include <string>

#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"

#include "../BenchRatios.h"
#include "../SceneXml.h"

namespace {

using benchscene::Scene;

void BM_EngineVariant(benchmark::State& state) {
  const std::string& text = Scene();
  for (auto _ : state) {
    base::Variant v;
    if (!base::xml::read_text(v, text.c_str())) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(v.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineVariant)->Unit(benchmark::kMillisecond);

// The same without releasing the tree inside the timing: shows how much of the Variant's cost is
// the allocator (every node, attribute record and scalar is its own heap object).
void BM_EngineVariantBuildOnly(benchmark::State& state) {
  const std::string& text = Scene();
  for (auto _ : state) {
    auto* v = new base::Variant;
    if (!base::xml::read_text(*v, text.c_str())) {
      state.SkipWithError("parse failed");
      break;
    }
    state.PauseTiming();
    delete v;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineVariantBuildOnly)->Unit(benchmark::kMillisecond);

void BM_EngineStaticVariant(benchmark::State& state) {
  const std::string& text = Scene();
  for (auto _ : state) {
    base::StaticVariant sv;
    if (!base::xml::read_text(sv, text.c_str())) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(sv.get_size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineStaticVariant)->Unit(benchmark::kMillisecond);

void BM_Pugixml(benchmark::State& state) {
  const std::string& text = Scene();
  for (auto _ : state) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);

void BM_PugixmlBuildOnly(benchmark::State& state) {
  const std::string& text = Scene();
  for (auto _ : state) {
    auto* doc = new pugi::xml_document;
    if (!doc->load_buffer(text.data(), text.size())) {
      state.SkipWithError("parse failed");
      break;
    }
    state.PauseTiming();
    delete doc;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PugixmlBuildOnly)->Unit(benchmark::kMillisecond);

void BM_Expat(benchmark::State& state) {
  const std::string& text = Scene();
  struct Counts {
    long elements = 0;
    long characters = 0;
  };
  for (auto _ : state) {
    Counts counts;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(
        parser, [](void* c, const XML_Char*, const XML_Char**) { ++static_cast<Counts*>(c)->elements; },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser,
                                [](void* c, const XML_Char*, int n) { static_cast<Counts*>(c)->characters += n; });
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK) {
      state.SkipWithError("parse failed");
      break;
    }
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(counts.elements);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);

// ---- an exported mesh: 20,004 numbers of 6 to 9 digits, about 2,300 of them with exponents

const std::string& Exported() {
  static const std::string text = benchscene::MakeExportedScene(20004);
  return text;
}

// Tree: base::Variant or base::StaticVariant.
template <class Tree>
void BM_Exported(benchmark::State& state) {
  for (auto _ : state) {
    Tree tree;
    if (!base::xml::read_text(tree, Exported().c_str())) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(&tree);
  }
}
BENCHMARK(BM_Exported<base::Variant>)->Name("BM_ExportedVariant")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exported<base::StaticVariant>)->Name("BM_ExportedStaticVariant")->Unit(benchmark::kMillisecond);

void BM_ExportedPugixml(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document doc;
    if (!doc.load_buffer(Exported().data(), Exported().size())) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(doc.first_child());
  }
}
BENCHMARK(BM_ExportedPugixml)->Unit(benchmark::kMillisecond);

// ---- the floors

using benchratios::cl_Meter;

// Parses text into a fresh Tree and frees it, all of it counted.
template <class Tree>
bool ParseAndFree(const std::string& text, cl_Meter& meter) {
  meter.Start();
  bool ok = false;
  {
    Tree tree;
    ok = base::xml::read_text(tree, text.c_str());
  }
  meter.Stop();
  return ok;
}

// The same, the tree freed outside the count.
template <class Tree>
bool ParseOnly(const std::string& text, cl_Meter& meter) {
  auto* tree = new Tree;
  meter.Start();
  const bool ok = base::xml::read_text(*tree, text.c_str());
  meter.Stop();
  delete tree;
  return ok;
}

bool PugixmlParseAndFree(const std::string& text, cl_Meter& meter) {
  meter.Start();
  bool ok = false;
  {
    pugi::xml_document doc;
    ok = static_cast<bool>(doc.load_buffer(text.data(), text.size()));
  }
  meter.Stop();
  return ok;
}

bool PugixmlParseOnly(const std::string& text, cl_Meter& meter) {
  auto* doc = new pugi::xml_document;
  meter.Start();
  const bool ok = static_cast<bool>(doc->load_buffer(text.data(), text.size()));
  meter.Stop();
  delete doc;
  return ok;
}

}  // namespace

// The floors are nine tenths (rounded down) of the ratios the readers reach counted in
// instructions, pugixml's over ours (0.46 and 0.25 parsed and freed, 0.31 parsed only; on the
// exported mesh 0.44 and 0.26): typing a value costs them a tenth at most, exponents included.
// The ratios of the table's rows, timed seconds apart, are only read.
int main(int argc, char** argv) {
  benchscene::WarmHeap();
  using benchratios::RegisterPairedFloor;
  RegisterPairedFloor(
      "StaticVariant_vs_pugixml/parse_and_free", [](cl_Meter& m) { return ParseAndFree<base::StaticVariant>(Scene(), m); },
      [](cl_Meter& m) { return PugixmlParseAndFree(Scene(), m); }, 0.41);
  RegisterPairedFloor(
      "Variant_vs_pugixml/parse_and_free", [](cl_Meter& m) { return ParseAndFree<base::Variant>(Scene(), m); },
      [](cl_Meter& m) { return PugixmlParseAndFree(Scene(), m); }, 0.22);
  RegisterPairedFloor(
      "Variant_vs_pugixml/parse_only", [](cl_Meter& m) { return ParseOnly<base::Variant>(Scene(), m); },
      [](cl_Meter& m) { return PugixmlParseOnly(Scene(), m); }, 0.28);
  RegisterPairedFloor(
      "StaticVariant_vs_pugixml/exported_numbers", [](cl_Meter& m) { return ParseAndFree<base::StaticVariant>(Exported(), m); },
      [](cl_Meter& m) { return PugixmlParseAndFree(Exported(), m); }, 0.39);
  RegisterPairedFloor(
      "Variant_vs_pugixml/exported_numbers", [](cl_Meter& m) { return ParseAndFree<base::Variant>(Exported(), m); },
      [](cl_Meter& m) { return PugixmlParseAndFree(Exported(), m); }, 0.23);
  return benchratios::RunWithRatios(
      argc, argv,
      {{"StaticVariant / pugixml (parse and free)", "BM_EngineStaticVariant", "BM_Pugixml"},
       {"Variant / pugixml (parse and free)", "BM_EngineVariant", "BM_Pugixml"},
       {"Variant / pugixml (parse only)", "BM_EngineVariantBuildOnly", "BM_PugixmlBuildOnly"},
       {"StaticVariant / pugixml (exported numbers)", "BM_ExportedStaticVariant", "BM_ExportedPugixml"},
       {"Variant / pugixml (exported numbers)", "BM_ExportedVariant", "BM_ExportedPugixml"}});
}
