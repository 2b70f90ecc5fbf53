#pragma once

#include <juce_core/juce_core.h>

namespace ledra
{

/** The operating system as the log's "OS:" line names it: JUCE's name for it,
    then what a bug report needs beyond that, the distribution and the kernel:
    "Linux, Debian GNU/Linux 12 (bookworm), kernel 6.1.0-28-amd64 x86_64" (from
    os-release and uname), "Windows 10, kernel 10.0.19045" (RtlGetVersion; with
    "Wine 8.0" before the kernel under Wine). The device's model follows after
    a semicolon where the platform names one. */
juce::String describeOperatingSystem();

/** The pieces put together as above; empty ones are left out. */
juce::String describeOperatingSystem (const juce::String& system, const juce::String& distribution,
                                      const juce::String& kernel, const juce::String& device);

/** PRETTY_NAME of an os-release file's text, unquoted; empty without one. */
juce::String prettyNameFromOsRelease (const juce::String& osRelease);

} // namespace ledra
