#include "platform/SystemDescription.h"

#include <gtest/gtest.h>

using namespace ledra;

// The log's OS line: what a bug report needs, the pieces the platform gave, in order.
TEST (SystemDescription, NamesTheSystemDistributionKernelAndDevice)
{
    struct Case
    {
        const char *system, *distribution, *kernel, *device, *expected;
    };

    for (const auto& c : {Case {"Linux", "Debian GNU/Linux 12 (bookworm)", "6.1.0-28-amd64 x86_64", "",
                                "Linux, Debian GNU/Linux 12 (bookworm), kernel 6.1.0-28-amd64 x86_64"},
                          Case {"Windows 10", "", "10.0.19045", "", "Windows 10, kernel 10.0.19045"},
                          Case {"Windows 10", "Wine 8.0", "6.1.7601", "", "Windows 10, Wine 8.0, kernel 6.1.7601"},
                          Case {"Linux", "", "", "ThinkPad T14", "Linux; ThinkPad T14"}})
        EXPECT_EQ (describeOperatingSystem (c.system, c.distribution, c.kernel, c.device), juce::String (c.expected)) << c.expected;
}

// os-release(5): shell-style assignments, the value quoted or not.
TEST (SystemDescription, ReadsPrettyNameFromOsRelease)
{
    EXPECT_EQ (prettyNameFromOsRelease ("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"),
               "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ (prettyNameFromOsRelease ("PRETTY_NAME='Arch Linux'\n"), "Arch Linux");
    EXPECT_EQ (prettyNameFromOsRelease ("PRETTY_NAME=Alpine\n"), "Alpine");
    EXPECT_EQ (prettyNameFromOsRelease ("NAME=Debian\n"), "");
}
