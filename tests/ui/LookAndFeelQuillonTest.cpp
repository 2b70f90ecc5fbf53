#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
struct Face
{
    juce::String family, style;
};

Face faceOf (const juce::Font& font)
{
    const auto typeface = font.getTypefacePtr();

    if (typeface == nullptr)
        return {};

    return {typeface->getName(), typeface->getStyle()};
}

::testing::AssertionResult usesFace (const juce::Font& font, const juce::String& family, const juce::String& style)
{
    const auto face = faceOf (font);
#if JUCE_WINDOWS
    // JUCE's GDI typefaces (a MinGW build has no DirectWrite) are named by the
    // font's full name, family and style together, and have no style.
    const Face expected {family + " " + style, {}};
#else
    const Face expected {family, style};
#endif

    if (face.family == expected.family && face.style == expected.style)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "font uses \"" << face.family << "\" \"" << face.style
                                         << "\", expected \"" << expected.family << "\" \"" << expected.style << "\"";
}
} // namespace

TEST (LookAndFeelQuillon, ColourIdsTakeThePaletteValues)
{
    const ledra::LookAndFeel_Quillon laf;

    struct Case
    {
        int id;
        juce::uint32 argb;
        const char* name;
    };

    const Case cases[] = {
        {juce::ResizableWindow::backgroundColourId, 0xFFF5F3EE, "ResizableWindow background"},
        {juce::Label::textColourId, 0xFF1A1A18, "Label text"},
        {juce::Label::backgroundColourId, 0x00000000, "Label background"},
        {juce::Label::outlineColourId, 0x00000000, "Label outline"},
        {juce::ComboBox::backgroundColourId, 0xFFF5F3EE, "ComboBox background"},
        {juce::ComboBox::outlineColourId, 0xFFD4D2C8, "ComboBox outline"},
        {juce::ComboBox::textColourId, 0xFF1A1A18, "ComboBox text"},
        {juce::ComboBox::arrowColourId, 0xFF8A8A82, "ComboBox arrow"},
        {juce::ComboBox::buttonColourId, 0xFFF5F3EE, "ComboBox button"},
        {juce::ComboBox::focusedOutlineColourId, 0xFF1A1A18, "ComboBox focused outline"},
        {juce::PopupMenu::backgroundColourId, 0xFFF5F3EE, "PopupMenu background"},
        {juce::PopupMenu::textColourId, 0xFF1A1A18, "PopupMenu text"},
        {juce::PopupMenu::headerTextColourId, 0xFF8A8A82, "PopupMenu header text"},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xFFE8E6DE, "PopupMenu highlighted background"},
        {juce::PopupMenu::highlightedTextColourId, 0xFF1A1A18, "PopupMenu highlighted text"},
        {juce::TextButton::buttonColourId, 0xFFF5F3EE, "TextButton button"},
        {juce::TextButton::buttonOnColourId, 0xFFE8E6DE, "TextButton button on"},
        {juce::TextButton::textColourOffId, 0xFF8A8A82, "TextButton text off"},
        {juce::TextButton::textColourOnId, 0xFF1A1A18, "TextButton text on"},
        {juce::Slider::backgroundColourId, 0xFFF5F3EE, "Slider background"},
        {juce::Slider::trackColourId, 0xFFD4D2C8, "Slider track"},
        {juce::Slider::thumbColourId, 0xFF1A1A18, "Slider thumb"},
        {juce::Slider::textBoxTextColourId, 0xFF1A1A18, "Slider text box text"},
        {juce::Slider::textBoxBackgroundColourId, 0xFFF5F3EE, "Slider text box background"},
        {juce::Slider::textBoxOutlineColourId, 0xFFD4D2C8, "Slider text box outline"},
        {juce::Slider::textBoxHighlightColourId, 0xFF1A6E4A, "Slider text box highlight"},
        {juce::TextEditor::backgroundColourId, 0xFFF5F3EE, "TextEditor background"},
        {juce::TextEditor::textColourId, 0xFF1A1A18, "TextEditor text"},
        {juce::TextEditor::highlightColourId, 0xFF1A6E4A, "TextEditor highlight"},
        {juce::TextEditor::highlightedTextColourId, 0xFFF5F3EE, "TextEditor highlighted text"},
        {juce::TextEditor::outlineColourId, 0xFFD4D2C8, "TextEditor outline"},
        {juce::TextEditor::focusedOutlineColourId, 0xFF1A1A18, "TextEditor focused outline"},
        {juce::ScrollBar::backgroundColourId, 0xFFF5F3EE, "ScrollBar background"},
        {juce::ScrollBar::thumbColourId, 0xFFD4D2C8, "ScrollBar thumb"},
        {juce::ScrollBar::trackColourId, 0xFFF5F3EE, "ScrollBar track"},
        {juce::ToggleButton::textColourId, 0xFF1A1A18, "ToggleButton text"},
        {juce::ToggleButton::tickColourId, 0xFF1A6E4A, "ToggleButton tick"},
        {juce::ToggleButton::tickDisabledColourId, 0xFFD4D2C8, "ToggleButton tick disabled"},
        {juce::ListBox::backgroundColourId, 0xFFF5F3EE, "ListBox background"},
        {juce::ListBox::outlineColourId, 0xFFD4D2C8, "ListBox outline"},
        {juce::ListBox::textColourId, 0xFF1A1A18, "ListBox text"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (laf.findColour (c.id).getARGB(), c.argb) << c.name;

    // Everything else keeps LookAndFeel_V4's defaults.
    const juce::LookAndFeel_V4 base;

    for (const int id : {(int) juce::Slider::rotarySliderFillColourId, (int) juce::Slider::rotarySliderOutlineColourId,
                         (int) juce::TextEditor::shadowColourId, (int) juce::CaretComponent::caretColourId,
                         (int) juce::AlertWindow::backgroundColourId, (int) juce::TooltipWindow::backgroundColourId})
        EXPECT_EQ (laf.findColour (id), base.findColour (id)) << "colour ID 0x" << juce::String::toHexString (id);
}

TEST (LookAndFeelQuillon, WeightChoosesTheInterOrDmMonoFace)
{
    const ledra::LookAndFeel_Quillon laf;

    struct Case
    {
        bool mono;
        int weight;
        const char* family;
        const char* style;
    };

    for (const auto& c : {Case {false, 400, "Inter", "Regular"},
                          Case {false, 499, "Inter", "Regular"},
                          Case {false, 500, "Inter", "Medium"},
                          Case {false, 599, "Inter", "Medium"},
                          Case {false, 600, "Inter", "SemiBold"},
                          Case {false, 700, "Inter", "SemiBold"},
                          Case {true, 200, "DM Mono", "Light"},
                          Case {true, 300, "DM Mono", "Light"},
                          Case {true, 301, "DM Mono", "Regular"},
                          Case {true, 400, "DM Mono", "Regular"}})
    {
        SCOPED_TRACE ((c.mono ? "getMonoFont weight " : "getUIFont weight ") + juce::String (c.weight));
        const auto font = c.mono ? laf.getMonoFont (14.0f, c.weight) : laf.getUIFont (14.0f, c.weight);

        EXPECT_TRUE (usesFace (font, c.family, c.style));
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        EXPECT_FALSE (font.isBold()) << "the weight only chooses the typeface";
    }

    // The same loaded face each time, not a new one per call.
    EXPECT_EQ (laf.getUIFont (12.0f, 500).getTypefacePtr(), laf.getUIFont (20.0f, 599).getTypefacePtr());
    EXPECT_EQ (laf.getUIFont (12.0f, 600).getTypefacePtr(), laf.getUIFont (20.0f, 700).getTypefacePtr());
    EXPECT_NE (laf.getUIFont (12.0f, 500).getTypefacePtr(), laf.getUIFont (12.0f, 400).getTypefacePtr());
}

TEST (LookAndFeelQuillon, UnusableFontResourceFallsBackQuietly)
{
    struct Case
    {
        juce::StringArray broken;
        bool mono;
        int weight;
        juce::String expectedFamily; // a loaded face's family, or the fallback's name
        const char* expectedStyle;   // nullptr: a fallback font, not a loaded face
        bool expectedBold;
    };

    const auto monospaced = juce::Font::getDefaultMonospacedFontName();

    const Case cases[] = {
        {{"InterMedium_ttf"}, false, 500, "Inter", "Regular", false},
        {{"InterMedium_ttf"}, false, 400, "Inter", "Regular", false},
        {{"InterRegular_ttf"}, false, 500, "Inter", "Medium", false},
        {{"InterRegular_ttf"}, false, 400, "Segoe UI", nullptr, false},
        {{"InterRegular_ttf", "InterMedium_ttf"}, false, 500, "Segoe UI", nullptr, true},
        {{"InterRegular_ttf", "InterMedium_ttf"}, false, 499, "Segoe UI", nullptr, false},
        {{"InterSemiBold_ttf"}, false, 600, "Inter", "Medium", false},
        {{"InterSemiBold_ttf", "InterMedium_ttf"}, false, 600, "Inter", "Regular", false},
        {{"InterMedium_ttf"}, false, 600, "Inter", "SemiBold", false},
        {{"InterRegular_ttf", "InterMedium_ttf", "InterSemiBold_ttf"}, false, 600, "Segoe UI", nullptr, true},
        {{"DMMonoLight_ttf"}, true, 300, "DM Mono", "Regular", false},
        {{"DMMonoRegular_ttf"}, true, 300, "DM Mono", "Light", false},
        {{"DMMonoRegular_ttf"}, true, 301, monospaced, nullptr, false},
        {{"DMMonoLight_ttf", "DMMonoRegular_ttf"}, true, 300, monospaced, nullptr, false},
    };

    for (const auto breakage : {uitest::Breakage::missing, uitest::Breakage::empty, uitest::Breakage::notAFont,
                                uitest::Breakage::truncated})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (uitest::describe (breakage)) + ": " + c.broken.joinIntoString (", ") + (c.mono ? ", getMonoFont " : ", getUIFont ") + juce::String (c.weight));

            uitest::LogCapture log;
            const ledra::LookAndFeel_Quillon laf (uitest::breaking (c.broken, breakage));
            const auto font = c.mono ? laf.getMonoFont (13.0f, c.weight) : laf.getUIFont (13.0f, c.weight);

            if (c.expectedStyle != nullptr)
            {
                EXPECT_TRUE (usesFace (font, c.expectedFamily, c.expectedStyle));
            }
            else
            {
                EXPECT_EQ (font.getTypefaceName(), c.expectedFamily);
            }

            EXPECT_EQ (font.isBold(), c.expectedBold);
            EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        }
    }
}

TEST (LookAndFeelQuillon, ControlFonts)
{
    ledra::LookAndFeel_Quillon laf;

    juce::TextButton plain ("plain"), coloured ("coloured");
    coloured.setColour (juce::TextButton::textColourOffId, juce::Colours::red);

    struct Case
    {
        const char* what;
        juce::Font font;
        float height;
        const char* style;
        float kerning;
    };

    juce::Label boldLabel, plainLabel, regularLabel, mediumLabel, semiBoldLabel;
    boldLabel.setFont (juce::Font (20.0f, juce::Font::bold).withExtraKerningFactor (0.05f));
    plainLabel.setFont (juce::Font (12.0f));
    // Labels given one of our faces are drawn in it: its style does not say "Bold".
    regularLabel.setFont (laf.getUIFont (11.0f, 400));
    mediumLabel.setFont (laf.getUIFont (13.0f, 500).withExtraKerningFactor (0.1f));
    semiBoldLabel.setFont (laf.getUIFont (12.0f, 600).withExtraKerningFactor (0.1f));

    juce::ComboBox box;

    const Case cases[] = {
        {"text button 27 high", laf.getTextButtonFont (plain, 27), 13.0f, "Regular", 0.08f},
        {"text button 28 high", laf.getTextButtonFont (plain, 28), 14.0f, "Regular", 0.08f},
        {"text button with its own text colour", laf.getTextButtonFont (coloured, 27), 13.0f, "Medium", 0.08f},
        {"bold label", laf.getLabelFont (boldLabel), 20.0f, "Medium", 0.05f},
        {"plain label", laf.getLabelFont (plainLabel), 12.0f, "Regular", 0.0f},
        {"label in Inter Regular", laf.getLabelFont (regularLabel), 11.0f, "Regular", 0.0f},
        {"label in Inter Medium", laf.getLabelFont (mediumLabel), 13.0f, "Medium", 0.1f},
        {"label in Inter SemiBold", laf.getLabelFont (semiBoldLabel), 12.0f, "SemiBold", 0.1f},
        {"combo box", laf.getComboBoxFont (box), 15.0f, "Regular", 0.0f},
        {"pop-up menu", laf.getPopupMenuFont(), 15.0f, "Regular", 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (usesFace (c.font, "Inter", c.style));
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning);
        EXPECT_FALSE (c.font.isBold());
    }
}

TEST (LookAndFeelQuillon, ComboBoxTextSitsInsideTheOutlineInTheBoxTextColour)
{
    ledra::LookAndFeel_Quillon laf;
    juce::ComboBox box;
    box.setColour (juce::ComboBox::textColourId, juce::Colours::purple);
    box.setSize (160, 28);

    juce::Label label;
    laf.positionComboBoxText (box, label);

    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 140, 26));
    EXPECT_TRUE (usesFace (label.getFont(), "Inter", "Regular"));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 15.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::purple);
}
