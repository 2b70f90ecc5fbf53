#pragma once

#include "platform/CrashText.h"

namespace ledra::crashplatform
{

/** What the crash report needs of the platform: CrashReportPosix.cpp and
    CrashReportWindows.cpp each give it. All of it is safe in a signal
    handler but install. */

/** "hh:mm:ss.mmm  " of the local time, as logLine writes it. */
void addTimePrefix (CrashText& text) noexcept;

/** The fault and the thread, as the report's first line names them, with CR LF. */
void addCause (int signalOrCode, const void* details, CrashText& text) noexcept;

/** Takes the log's path and installs the handler (once). */
void install();

} // namespace ledra::crashplatform
