/*
 * Routes every message of the graphics layer through one process-wide log channel whose sink can
 * be swapped. Misfit formats its text, logs it as an error line, then aborts in sanitizer builds.
 */
#include "platform/gpu/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/log/LogChannel.h"

namespace gpu {
namespace {

constinit platform::log::cl_LogChannel g_channel;

}  // namespace

void SetLogSink(LogSink sink) { g_channel.SetSink(sink); }

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_channel.Write(format, args);
  va_end(args);
}

void Misfit(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Text longer than 511 characters is cut off before it is logged.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log("ERROR: gpu: %s\n", text);
#ifdef QUILLANE_SANITIZE
  std::abort();
#endif
}

}  // namespace gpu
