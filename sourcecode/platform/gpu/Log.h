// The graphics layer's one way out for messages. The engine points it at its own log;
// without a sink messages go to stderr.
#pragma once

namespace gpu {

using LogSink = void (*)(const char* text);

// Replaces the sink; null restores stderr.
void SetLogSink(LogSink sink);

// printf-style; the text goes to the sink as one call. Callers put their own line ends in.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A lock, copy or upload whose rectangle, pitch or size does not fit the memory it writes or
// reads: "ERROR: gpu: " and the text (no line end) go to the log, and the sanitizer build aborts,
// nearest the caller's mistake. The caller fails the call.
void Misfit(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace gpu
