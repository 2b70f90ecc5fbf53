#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

using namespace ledra;

namespace
{
juce::uint32 firstFourBytes (const ledra::Resource& resource)
{
    return juce::ByteOrder::bigEndianInt (resource.data);
}
} // namespace

TEST (Resources, FontsAreTrueTypeFilesAndTheLicenceIsText)
{
    for (const char* name : {"InterRegular_ttf", "InterMedium_ttf", "InterSemiBold_ttf", "DMMonoLight_ttf", "DMMonoRegular_ttf"})
    {
        SCOPED_TRACE (name);
        const auto resource = ledra::findResource (name);
        ASSERT_NE (resource.data, nullptr);
        EXPECT_GT (resource.size, 10000u);
        EXPECT_EQ (firstFourBytes (resource), 0x00010000u) << "not a TrueType font";
    }

    const auto licence = ledra::findResource ("LICENSE_txt");
    ASSERT_NE (licence.data, nullptr);
    ASSERT_GT (licence.size, 0u);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (licence.data), (int) licence.size));
}

TEST (Resources, UnknownNamesYieldNullAndZero)
{
    // "JOterRegular_ttf" has the same 31-based hash as "InterRegular_ttf"
    // ('I' + 1, then 'n' - 31), the hash the generated table switches on.
    for (const char* name : {"", "InterRegular", "interregular_ttf", "InterRegular_ttf ", "Inter-Regular.ttf",
                             "JOterRegular_ttf", static_cast<const char*> (nullptr)})
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        const auto resource = ledra::findResource (name);
        EXPECT_EQ (resource.data, nullptr);
        EXPECT_EQ (resource.size, 0u);
    }
}
