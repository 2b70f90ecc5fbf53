#include "platform/StoredText.h"

#include <gtest/gtest.h>

#include <string>

using namespace ledra;

TEST (StoredText, OnlyCleanUtf8WithTrailingNulsIsStorable)
{
    struct Case
    {
        std::string bytes;
        bool storable;
    };

    const Case cases[] = {
        {"", true},
        {"<PROPERTIES/>", true},
        {std::string ("<Parameters/>\0", 14), true}, // the processor state's terminator
        {std::string ("<a/>\0\0\0", 7), true},
        {std::string ("<a>\0</a>", 8), false},              // NUL in the middle
        {"caf\xc3\xa9 \xe2\x80\x9cNone\xe2\x80\x9d", true}, // multi-byte characters
        {"<a>\xff\xfe</a>", false},
        {"\xc3", false}, // a cut character
        {"\xe2\x80", false},
        {"\x80 stray continuation", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES/>", true}, // as the program writes it
        {"\n  <?xml version=\"1.0\"?><a/>", true},
        {"<PROPERTIES> <?b?>y</PROPERTIES>", false}, // the reader would never return
        {"<?xml version=\"1.0\"?><a><?xml version=\"1.0\"?></a>", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ledra::isStorableText (c.bytes.data(), c.bytes.size()), c.storable) << "case " << (&c - cases);

    EXPECT_TRUE (ledra::isStorableText (nullptr, 0));
    EXPECT_FALSE (ledra::isStorableText (nullptr, 3));
}
