#include "platform/CrashReport.h"

#include "platform/CrashPlatform.h"
#include "platform/Log.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS

#include <atomic>
#include <cstring>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ledra
{

namespace
{
    // Prepared by armCrashReport, read by the handler. Static storage: there
    // from the start, never freed.
    char reportStorage[96 * 1024];
    std::atomic<bool> armed {false};
    wchar_t logPath[32768];

    /** Appends the report to the log in one write; a write cut short (a full
        disk) is taken back, so the log holds the report whole or not at all. */
    void writeToLog (const char* data, size_t size) noexcept;

    //==============================================================================
    const char* exceptionName (DWORD code) noexcept
    {
        switch (code)
        {
            case EXCEPTION_ACCESS_VIOLATION:
                return "EXCEPTION_ACCESS_VIOLATION";
            case EXCEPTION_STACK_OVERFLOW:
                return "EXCEPTION_STACK_OVERFLOW";
            case EXCEPTION_ILLEGAL_INSTRUCTION:
                return "EXCEPTION_ILLEGAL_INSTRUCTION";
            case EXCEPTION_INT_DIVIDE_BY_ZERO:
                return "EXCEPTION_INT_DIVIDE_BY_ZERO";
            case EXCEPTION_BREAKPOINT:
                return "EXCEPTION_BREAKPOINT";
            case EXCEPTION_IN_PAGE_ERROR:
                return "EXCEPTION_IN_PAGE_ERROR";
            case EXCEPTION_PRIV_INSTRUCTION:
                return "EXCEPTION_PRIV_INSTRUCTION";
            default:
                return nullptr;
        }
    }

    void writeToLog (const char* data, size_t size) noexcept
    {
        const auto file = CreateFileW (logPath, FILE_APPEND_DATA | FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

        if (file == INVALID_HANDLE_VALUE)
            return;

        LARGE_INTEGER before {};
        GetFileSizeEx (file, &before);
        DWORD written = 0;

        if (! WriteFile (file, data, (DWORD) size, &written, nullptr) || written != (DWORD) size)
        {
            SetFilePointerEx (file, before, nullptr, FILE_BEGIN);
            SetEndOfFile (file);
        }

        CloseHandle (file);
    }

    HANDLE deadlineStart = nullptr;
    constexpr DWORD deadlineMs = 3000;

    DWORD WINAPI deadline (void*)
    {
        WaitForSingleObject (deadlineStart, INFINITE);
        Sleep (deadlineMs);
        TerminateProcess (GetCurrentProcess(), 3);
        return 0;
    }

    LONG WINAPI onUnhandledException (EXCEPTION_POINTERS* exception)
    {
        static std::atomic<int> entries {0};
        static std::atomic<DWORD> reporting {0};

        if (entries.fetch_add (1) > 0)
        {
            // A fault inside the report ends the process; another thread's
            // waits for the first report, which ends it.
            if (reporting.load() == GetCurrentThreadId())
                return EXCEPTION_EXECUTE_HANDLER;

            Sleep (INFINITE);
        }

        reporting = GetCurrentThreadId();
        SetEvent (deadlineStart);

        const auto code = exception != nullptr && exception->ExceptionRecord != nullptr ? exception->ExceptionRecord->ExceptionCode : 0;
        CrashText text (reportStorage, sizeof (reportStorage));
        makeCrashReport ((int) code, exception != nullptr ? exception->ExceptionRecord : nullptr, exception, text);
        writeToLog (text.data(), text.size());
        return EXCEPTION_EXECUTE_HANDLER;
    }

} // namespace

namespace crashplatform
{
    void addTimePrefix (CrashText& text) noexcept
    {
        SYSTEMTIME now {};
        GetLocalTime (&now);
        text.addDecimal (now.wHour, 2).add (':').addDecimal (now.wMinute, 2).add (':').addDecimal (now.wSecond, 2);
        text.add ('.').addDecimal (now.wMilliseconds, 3).add ("  ");
    }

    void addCause (int signalOrCode, const void* details, CrashText& text) noexcept
    {
        const auto code = (DWORD) signalOrCode;
        const auto* record = static_cast<const EXCEPTION_RECORD*> (details);

        if (const auto* name = exceptionName (code))
            text.add (name);
        else
            text.add ("exception 0x").addHex (code, 8);

        if (record != nullptr)
        {
            text.add (" at 0x").addHex ((std::uintptr_t) record->ExceptionAddress);

            if (code == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2)
                text.add (record->ExceptionInformation[0] == 1 ? " writing 0x" : " reading 0x").addHex (record->ExceptionInformation[1]);
        }

        text.add (" on thread ").addDecimal (GetCurrentThreadId()).add ("\r\n");
    }

    void install()
    {
        getLogFile().getFullPathName().copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (logPath), sizeof (logPath));

        if (! armed.exchange (true))
        {
            deadlineStart = CreateEventW (nullptr, TRUE, FALSE, nullptr);
            CloseHandle (CreateThread (nullptr, 64 * 1024, deadline, nullptr, 0, nullptr));
            SetUnhandledExceptionFilter (onUnhandledException);
        }
    }
} // namespace crashplatform

void prepareThreadForCrashReport()
{
    // Room left on the stack after an overflow, for the exception filter.
    ULONG guarantee = 128 * 1024;
    SetThreadStackGuarantee (&guarantee);
}

} // namespace ledra

#endif
