// Windows' own declarations (RtlGetVersion), which JUCE keeps behind this switch.
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1

#include "platform/SystemDescription.h"

#if JUCE_LINUX || JUCE_BSD
#include <sys/utsname.h>
#endif

namespace ledra
{

juce::String describeOperatingSystem (const juce::String& system, const juce::String& distribution,
                                      const juce::String& kernel, const juce::String& device)
{
    juce::StringArray parts {system};

    if (distribution.isNotEmpty())
        parts.add (distribution);

    if (kernel.isNotEmpty())
        parts.add ("kernel " + kernel);

    auto text = parts.joinIntoString (", ");
    return device.isNotEmpty() ? text + "; " + device : text;
}

juce::String prettyNameFromOsRelease (const juce::String& osRelease)
{
    for (const auto& line : juce::StringArray::fromLines (osRelease))
        if (line.startsWith ("PRETTY_NAME="))
            return line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();

    return {};
}

juce::String describeOperatingSystem()
{
    juce::String distribution, kernel;

#if JUCE_LINUX || JUCE_BSD
    for (const auto* path : {"/etc/os-release", "/usr/lib/os-release"})
    {
        const juce::File file (path);

        if (file.existsAsFile())
        {
            distribution = prettyNameFromOsRelease (file.loadFileAsString());
            break;
        }
    }

    struct utsname names
    {
    };

    if (uname (&names) == 0)
        kernel = juce::String (names.release) + " " + juce::String (names.machine);
#elif JUCE_WINDOWS
    juce::DynamicLibrary ntdll ("ntdll.dll");
    using RtlGetVersion = LONG (WINAPI*) (PRTL_OSVERSIONINFOW);
    using WineGetVersion = const char*(CDECL*) ();

    if (auto getVersion = reinterpret_cast<RtlGetVersion> (ntdll.getFunction ("RtlGetVersion")))
    {
        RTL_OSVERSIONINFOW info {};
        info.dwOSVersionInfoSize = sizeof (info);

        if (getVersion (&info) == 0)
            kernel << (int) info.dwMajorVersion << "." << (int) info.dwMinorVersion << "." << (int) info.dwBuildNumber;
    }

    if (auto wineVersion = reinterpret_cast<WineGetVersion> (ntdll.getFunction ("wine_get_version")))
        distribution = "Wine " + juce::String (wineVersion());
#endif

    return describeOperatingSystem (juce::SystemStats::getOperatingSystemName(), distribution, kernel,
                                    juce::SystemStats::getDeviceDescription());
}

} // namespace ledra
