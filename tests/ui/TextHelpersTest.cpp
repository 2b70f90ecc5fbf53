#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
/** One attribute run: its text and whether it is in the strong style. */
struct TextRun
{
    juce::String text;
    bool strong;
};

class AppendWithKeywords : public ::testing::Test
{
protected:
    const ledra::LookAndFeel_Quillon laf;
    const juce::Font plainFont = laf.getUIFont (13.0f, 400);
    const juce::Font strongFont = laf.getUIFont (13.0f, 600);
    const juce::Colour plainColour = ledra::Palette::ink;
    const juce::Colour strongColour = ledra::Palette::accent;

    /** The runs of target from attribute first on; fails on a run in neither style. */
    std::vector<TextRun> runsOf (const juce::AttributedString& target, int first = 0) const
    {
        std::vector<TextRun> runs;

        for (int i = first; i < target.getNumAttributes(); ++i)
        {
            const auto& attribute = target.getAttribute (i);
            const auto text = target.getText().substring (attribute.range.getStart(), attribute.range.getEnd());
            const bool strong = attribute.font == strongFont && attribute.colour == strongColour;
            const bool plain = attribute.font == plainFont && attribute.colour == plainColour;

            EXPECT_TRUE (strong || plain) << "run \"" << text << "\" has neither style";
            runs.push_back ({text, strong});
        }

        return runs;
    }
};

void expectRuns (const std::vector<TextRun>& actual, const std::vector<TextRun>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].text, expected[i].text) << "run " << i;
        EXPECT_EQ (actual[i].strong, expected[i].strong) << "run " << i << " \"" << expected[i].text << "\"";
    }
}
} // namespace

TEST_F (AppendWithKeywords, KeywordsAreStrongAndTheRestPlain)
{
    ASSERT_NE (plainFont, strongFont);

    struct Case
    {
        const char* text;
        std::vector<TextRun> runs;
    };

    const Case cases[] = {
        {"MCU METER mode requires a VIRTUAL MIDI PORT.",
         {{"MCU METER", true}, {" mode requires a ", false}, {"VIRTUAL MIDI PORT", true}, {".", false}}},
        {"launchpad", {{"launchpad", false}}},
        {"LAUNCHPAD", {{"LAUNCHPAD", true}}},
        {"Connect the LAUNCHPAD, then pick the MCU METER tab",
         {{"Connect the ", false}, {"LAUNCHPAD", true}, {", then pick the ", false}, {"MCU METER", true}, {" tab", false}}},
        {"MCU METERS", {{"MCU METER", true}, {"S", false}}},
        {"Virtual MIDI port, MCU meter", {{"Virtual MIDI port, MCU meter", false}}},
        {"", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::AttributedString target;
        ledra::appendWithKeywords (target, c.text, plainFont, strongFont, plainColour, strongColour);

        EXPECT_EQ (target.getText(), c.text);
        expectRuns (runsOf (target), c.runs);
    }
}

TEST_F (AppendWithKeywords, AppendsAfterWhatTheTargetHolds)
{
    juce::AttributedString target;
    target.append ("Step 1: ", juce::Font (11.0f), juce::Colours::red);

    ledra::appendWithKeywords (target, "plug in the LAUNCHPAD", plainFont, strongFont, plainColour, strongColour);
    ledra::appendWithKeywords (target, "", plainFont, strongFont, plainColour, strongColour);

    EXPECT_EQ (target.getText(), "Step 1: plug in the LAUNCHPAD");
    ASSERT_EQ (target.getNumAttributes(), 3);
    EXPECT_EQ (target.getAttribute (0).colour, juce::Colours::red);
    EXPECT_EQ (target.getAttribute (2).range, juce::Range<int> (20, 29));
    expectRuns (runsOf (target, 1), {{"plug in the ", false}, {"LAUNCHPAD", true}});
}

TEST (TextWidth, SingleLineWidthWithWhitespace)
{
    const ledra::LookAndFeel_Quillon laf;
    const auto font = laf.getUIFont (13.0f, 400);

    EXPECT_EQ (ledra::textWidth (font, ""), 0.0f);

    const auto word = ledra::textWidth (font, "Setup guide");
    EXPECT_GT (word, 30.0f);
    EXPECT_LT (word, 13.0f * 11);

    // Spaces count, even trailing ones: a link's underline spans them.
    EXPECT_GT (ledra::textWidth (font, "Setup guide  "), word + 4.0f);

    // One line, however long: no wrapping into a narrower box.
    const auto twice = ledra::textWidth (font, "Setup guide Setup guide");
    EXPECT_GT (twice, 2.0f * word);

    // Glyph widths scale with the height.
    EXPECT_NEAR (ledra::textWidth (laf.getUIFont (26.0f, 400), "Setup guide"), 2.0f * word, 1.0f);
}

// Names of one device's ports share their start and differ in their last
// words: a name too long keeps its start and its last words around an
// ellipsis, as much as fits, never squeezed.
TEST (ElideInTheMiddle, KeepsTheLastWordsAndTheStartWithinTheWidth)
{
    const ledra::LookAndFeel_Quillon laf;
    const auto font = laf.getUIFont (15.0f, 400);
    const juce::String daw = "Launchpad Mini MK3 LPMiniMK3 DAW Out";
    const juce::String midi = "Launchpad Mini MK3 LPMiniMK3 MIDI Out";
    const juce::String oneWord = "LaunchpadMiniMK3LPMiniMK3MIDIOut";
    const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

    struct Case
    {
        juce::String text;
        float width;
        const char* tail; // nullptr: shown whole; "": any end of the text
    };

    for (const auto& c : {Case {daw, font.getStringWidthFloat (daw), nullptr},
                          Case {"Synth", 134.0f, nullptr},
                          Case {"", 10.0f, nullptr},
                          Case {daw, font.getStringWidthFloat (daw) - 1.0f, "LPMiniMK3 DAW Out"},
                          Case {daw, 134.0f, "DAW Out"},
                          Case {midi, 134.0f, "MIDI Out"},
                          Case {daw, 60.0f, ""},
                          Case {oneWord, 134.0f, ""}})
    {
        SCOPED_TRACE (c.text + " in " + juce::String (c.width));
        const auto shown = ledra::elideInTheMiddle (font, c.text, c.width);

        if (c.tail == nullptr)
        {
            EXPECT_EQ (shown, c.text);
            continue;
        }

        EXPECT_LE (font.getStringWidthFloat (shown), c.width);
        ASSERT_TRUE (shown.contains (ellipsis));
        const auto head = shown.upToFirstOccurrenceOf (ellipsis, false, false);
        const auto tail = shown.fromFirstOccurrenceOf (ellipsis, false, false);
        EXPECT_TRUE (c.text.startsWith (head));
        EXPECT_TRUE (c.text.endsWith (tail));
        EXPECT_TRUE (head.isNotEmpty() && tail.isNotEmpty());

        if (*c.tail != 0)
        {
            EXPECT_EQ (tail, c.tail);
        }

        // As much as fits is kept: less than two of the widest letters are left over.
        EXPECT_GT (font.getStringWidthFloat (shown), c.width - 2.0f * font.getStringWidthFloat ("W"));
    }

    EXPECT_NE (ledra::elideInTheMiddle (font, daw, 134.0f), ledra::elideInTheMiddle (font, midi, 134.0f));
}
