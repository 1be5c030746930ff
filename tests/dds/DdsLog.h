// The log capture of the texture library's tests: its lines go to the library's own sink.
#pragma once

#include "dds/Log.h"
#include "support/LogCapture.h"

using DdsLogCapture = testsupport::tLogCapture<testsupport::tSinkLog<&dds::SetLogSink>>;
