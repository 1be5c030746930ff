// A benchmark main that prints, after the usual table, how our code compares with the library
// it is measured against: for each pair the anchor's time per iteration over ours, so above 1
// means ours is faster. Each row counts what it measured (its CPU time, the process's where it
// asked for that, or the time it set itself); pairs name rows without that suffix. With
// --benchmark_repetitions the fastest repetition of each counts (the least disturbed by other
// work on the machine). Those ratios are read, not judged: two rows run seconds apart, and a busy
// machine slows one more than the other. A floor (the least ratio ours may fall to) is judged on a
// row of its own that runs ours and the anchor back to back (RegisterPairedFloor). A row whose
// work failed (SkipWithError; its loop breaks there) has no time: its pair says so, and the
// program ends with exit status 1, naming it; so does a floor not met. Programs with a reporter of
// their own derive it from cl_FailureReporter, so they end the same way.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "InstructionCount.h"
#include "ProcessCpu.h"

namespace benchratios {

struct st_Ratio {
  const char* label;
  const char* ours;  // benchmark names
  const char* anchor;
};

// ---- floors judged on instructions

// The counters a floor's row reports: the median of its pairs' ratios, and its least where the
// ratio is judged (counted in instructions).
inline constexpr const char* kPairedRatio = "median_ratio";
inline constexpr const char* kPairedLeast = "least";

// The calling thread's processor time in seconds.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What a side of a pair measures of its run: Start and Stop around the part that counts.
class cl_Meter {
 public:
  virtual ~cl_Meter() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
};
// One run of a side of a pair; false when its work failed.
using tPairedRun = std::function<bool(cl_Meter&)>;

// Registers the row "Floor/<name>": ours and the anchor run back to back (every other pair the
// anchor first, so that neither always finds the caches the other left), each pair's ratio the
// anchor's count over ours, and the median of the pairs held against least. Counted in
// instructions (benchcount), which a busy machine never moves, the ratio is judged; where nothing
// counts instructions the row measures the thread's processor time of `pairs` pairs and is only
// read, and RunWithRatios judges the floors again under callgrind. The row's label says which.
inline void RegisterPairedFloor(const std::string& name, tPairedRun ours, tPairedRun anchor, double least,
                                int pairs = 21) {
  const benchcount::en_Counter counter = benchcount::Instructions().Counter();
  const bool counted = counter != benchcount::en_Counter::None;
  benchmark::RegisterBenchmark(
      ("Floor/" + name).c_str(),
      [=](benchmark::State& state) {
        struct st_Meter : cl_Meter {
          bool counted = false;
          double started = 0, seconds = 0, count = 0;
          void Start() override {
            started = ThreadSeconds();
            if (counted) benchcount::Instructions().Start();
          }
          void Stop() override {
            if (counted) count = benchcount::Instructions().Stop();
            seconds = ThreadSeconds() - started;
          }
          double Measure() const { return counted ? count : seconds; }
        };
        std::vector<double> ratios;
        int pair = 0;
        for (auto _ : state) {
          st_Meter o, a;
          o.counted = a.counted = counted;
          const bool anchorFirst = pair++ % 2 == 1;
          const bool ok = anchorFirst ? anchor(a) && ours(o) : ours(o) && anchor(a);
          if (!ok || o.Measure() <= 0.0 || a.Measure() < 0.0) {
            state.SkipWithError(ok ? "no instruction count" : "a run of the pair failed");
            break;
          }
          state.SetIterationTime(o.seconds + a.seconds);
          ratios.push_back(a.Measure() / o.Measure());
        }
        if (ratios.empty()) return;
        std::sort(ratios.begin(), ratios.end());
        state.counters[kPairedRatio] = ratios[ratios.size() / 2];
        if (counted) state.counters[kPairedLeast] = least;
        state.SetLabel(std::string("anchor/ours, median of ") + std::to_string(ratios.size()) + " pairs back to back: " +
                       (counted ? benchcount::CounterName(counter) : "thread CPU time, not judged"));
      })
      // Counts of instructions hardly differ between runs: a few pairs are enough.
      ->Iterations(counted ? 3 : pairs)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

// The console table, and the rows whose work failed, each with its message: a benchmark
// program's reporter derives from it and its main ends with ExitStatus.
class cl_FailureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) {
        m_failed.emplace(benchcpu::RowKey(r), r.error_message);
        continue;
      }
      // A floor (RegisterPairedFloor) not met, or not judged here.
      const auto ratio = r.counters.find(kPairedRatio), least = r.counters.find(kPairedLeast);
      if (ratio == r.counters.end() || r.run_type != Run::RT_Iteration) continue;
      if (least == r.counters.end()) {
        const std::string row = benchcpu::RowKey(r);
        m_unjudged.push_back(row.substr(0, row.find("/iterations:")));
        continue;
      }
      if (ratio->second.value >= least->second.value) continue;
      char message[96];
      std::snprintf(message, sizeof message, "median ratio %.2f below its least, %.2f", ratio->second.value,
                    least->second.value);
      m_failed.emplace(benchcpu::RowKey(r), message);
    }
  }
  // Whether the row (named without what it measures) failed.
  bool Failed(const std::string& row) const { return m_failed.count(row) > 0; }
  // Counts the row as failed, for the exit status.
  void Fail(const std::string& row, const std::string& message) { m_failed.emplace(row, message); }
  // The floors' rows that ran without an instruction counter ("Floor/<name>").
  const std::vector<std::string>& Unjudged() const { return m_unjudged; }
  // Names each failed row ("ERROR: benchmark <row> failed: <message>"); the program's exit
  // status: 1 when a row failed, else 0.
  int ExitStatus() const {
    for (const auto& [row, message] : m_failed)
      std::printf("ERROR: benchmark %s failed: %s\n", row.c_str(), message.c_str());
    std::fflush(stdout);
    return m_failed.empty() ? 0 : 1;
  }

 private:
  std::map<std::string, std::string> m_failed;  // row: the message of its failure
  std::vector<std::string> m_unjudged;
};

class cl_RatioReporter : public cl_FailureReporter {
 public:
  explicit cl_RatioReporter(std::vector<st_Ratio> ratios) : m_ratios(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    cl_FailureReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations < 1) continue;
      const double seconds = benchcpu::RowSeconds(r);
      auto [it, added] = m_seconds.emplace(benchcpu::RowKey(r), seconds);
      if (!added && seconds < it->second) it->second = seconds;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (m_ratios.empty()) return;
    std::printf("\nRatios: the anchor's time over ours (above 1: ours is faster)\n");
    for (const st_Ratio& r : m_ratios) {
      if (Failed(r.ours) || Failed(r.anchor)) {
        std::printf("ratio %-44s not measured: %s failed\n", r.label, Failed(r.ours) ? r.ours : r.anchor);
        continue;
      }
      auto ours = m_seconds.find(r.ours);
      auto anchor = m_seconds.find(r.anchor);
      if (ours == m_seconds.end() || anchor == m_seconds.end()) continue;  // filtered out
      const double ratio = anchor->second / ours->second;
      std::printf("ratio %-44s %6.2f  (ours %.2f ms, anchor %.2f ms)\n", r.label, ratio, ours->second * 1e3,
                  anchor->second * 1e3);
    }
    std::fflush(stdout);
  }

 private:
  std::vector<st_Ratio> m_ratios;
  std::map<std::string, double> m_seconds;
};

// Where no instruction counter ran the floors' rows, the program runs them again under callgrind
// (scripts/install-deps.sh installs valgrind), which counts; false when a floor is not met there.
// Without valgrind the floors stay unjudged, and the program says so.
inline bool JudgeFloorsUnderCallgrind(const std::vector<std::string>& rows) {
  if (rows.empty()) return true;
  std::string filter = "--benchmark_filter=^(";
  for (size_t i = 0; i < rows.size(); ++i) filter += (i ? "|" : "") + rows[i];
  filter += ")(/|$)";
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  char folder[] = "/tmp/quillane_floors_XXXXXX";
  if (length <= 0 || !mkdtemp(folder)) return true;
  self[length] = '\0';
  const std::string out = std::string(folder) + "/counts";
  std::printf("\nThe floors, counted in instructions under callgrind (slow):\n");
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    setenv("QUILLANE_CALLGRIND_OUT", out.c_str(), 1);
    const std::string file = "--callgrind-out-file=" + out + ".%p";
    execlp("valgrind", "valgrind", "--tool=callgrind", "-q", file.c_str(), self, filter.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  const bool waited = child > 0 && waitpid(child, &status, 0) == child;
  std::string remove = std::string("rm -rf ") + folder;
  if (std::system(remove.c_str()) != 0) std::printf("(%s left behind)\n", folder);
  if (waited && WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    std::printf("The floors are not judged here: no instruction counter, and no valgrind to count them.\n");
    return true;
  }
  const bool met = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!met) std::printf("ERROR: benchmark floors failed under callgrind (above)\n");
  return met;
}

// The body of a benchmark program's main.
inline int RunWithRatios(int argc, char** argv, std::initializer_list<st_Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  cl_RatioReporter reporter{std::vector<st_Ratio>(ratios)};
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const int status = reporter.ExitStatus();
  return JudgeFloorsUnderCallgrind(reporter.Unjudged()) ? status : 1;
}

// The body of the main of a benchmark program without ratios.
inline int RunReportingFailures(int argc, char** argv) { return RunWithRatios(argc, argv, {}); }

}  // namespace benchratios
