#include "ui/SettingsPanel.h"
#include "FakeAudioDevices.h"
#include "UiTestSupport.h"
#include "grid/MeterColumn.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ledra;

namespace
{
/** Every component under root, depth first. */
void collect (juce::Component& root, std::vector<juce::Component*>& into)
{
    for (auto* child : root.getChildren())
    {
        into.push_back (child);
        collect (*child, into);
    }
}

template <typename Type>
std::vector<Type*> visibleUnder (juce::Component& root)
{
    std::vector<juce::Component*> all;
    collect (root, all);
    std::vector<Type*> found;

    for (auto* c : all)
    {
        bool visible = true;

        for (auto* p = c; p != nullptr && p != &root; p = p->getParentComponent())
            visible = visible && p->isVisible();

        if (auto* typed = dynamic_cast<Type*> (c); typed != nullptr && visible)
            found.push_back (typed);
    }

    return found;
}

juce::StringArray labelTexts (juce::Component& root)
{
    juce::StringArray texts;

    for (auto* label : visibleUnder<juce::Label> (root))
        texts.add (label->getText());

    return texts;
}

juce::StringArray itemsOf (juce::ComboBox& box)
{
    juce::StringArray items;

    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));

    return items;
}

juce::StringArray typeNamesOf (juce::AudioDeviceManager& manager)
{
    juce::StringArray typeNames;

    for (auto* type : manager.getAvailableDeviceTypes())
        typeNames.add (type->getTypeName());

    return typeNames;
}

/** The device type list: a combo box offering exactly the manager's type names. */
bool showsTypeList (juce::Component& root, juce::AudioDeviceManager& manager)
{
    const auto typeNames = typeNamesOf (manager);

    for (auto* box : visibleUnder<juce::ComboBox> (root))
        if (itemsOf (*box) == typeNames)
            return true;

    return false;
}

CleanDeviceSelector* selectorOf (SettingsPanel& panel)
{
    return panel.getNumChildComponents() == 1 ? dynamic_cast<CleanDeviceSelector*> (panel.getChildComponent (0)) : nullptr;
}

/** What must never be offered: output channels or devices, a test tone, MIDI. */
void expectNoOutputOrMidiChoices (juce::Component& root)
{
    const auto labels = labelTexts (root);

    for (const char* absent : {"Active output channels:", "Output:", "Active MIDI inputs:", "MIDI Output:"})
        EXPECT_FALSE (labels.contains (absent)) << absent;

    for (auto* button : visibleUnder<juce::TextButton> (root))
        EXPECT_NE (button->getButtonText(), "Test") << "a test tone needs an output";
}
} // namespace

TEST (CleanDeviceSelector, OffersTheAudioInputOnlyAndATypeListWhenThereIsAChoice)
{
    using TypeInfo = uitest::FakeDeviceManager::TypeInfo;

    struct Case
    {
        const char* name;
        std::vector<TypeInfo> types;
        const char* deviceLabel; // the device chooser: "Input:" where inputs and outputs are separate devices
    };

    const Case cases[] = {
        {"one type, separate input and output devices", {{"Fake ALSA", true}}, "Input:"},
        {"one type, one device for both", {{"Fake JACK", false}}, "Device:"},
        {"two types", {{"Fake ALSA", true}, {"Fake JACK", false}}, "Input:"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        uitest::FakeDeviceManager manager (c.types);
        ASSERT_TRUE (manager.start().isEmpty());
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

        SettingsPanel panel (manager, ledra::maxInputs);
        auto* selector = selectorOf (panel);
        ASSERT_NE (selector, nullptr);

        const auto labels = labelTexts (*selector);
        EXPECT_EQ (showsTypeList (*selector, manager), c.types.size() > 1);
        EXPECT_EQ (labels.contains ("Audio device type:"), c.types.size() > 1);

        for (const char* present : {c.deviceLabel, "Active input channels:", "Sample rate:", "Audio buffer size:"})
            EXPECT_TRUE (labels.contains (present)) << present << " in " << labels.joinIntoString (" | ");

        expectNoOutputOrMidiChoices (*selector);

        // The device's two inputs are offered as one stereo pair.
        const auto lists = visibleUnder<juce::ListBox> (*selector);
        ASSERT_EQ (lists.size(), 1u);
        ASSERT_NE (lists[0]->getModel(), nullptr);
        EXPECT_EQ (lists[0]->getModel()->getNumRows(), 1);
    }
}

TEST (CleanDeviceSelector, OnThisMachineTheTypeListFollowsTheNumberOfTypes)
{
    juce::AudioDeviceManager manager;
    manager.initialise (2, 0, nullptr, true);

    const auto typeNames = typeNamesOf (manager);
    SCOPED_TRACE ("device types here: " + typeNames.joinIntoString (", "));
    ASSERT_GE (typeNames.size(), 1);

    SettingsPanel panel (manager, ledra::maxInputs);
    auto* selector = selectorOf (panel);
    ASSERT_NE (selector, nullptr);

    EXPECT_EQ (showsTypeList (*selector, manager), typeNames.size() > 1);
    EXPECT_EQ (labelTexts (*selector).contains ("Audio device type:"), typeNames.size() > 1);
    expectNoOutputOrMidiChoices (*selector);
}

TEST (SettingsPanel, LaysTheSelectorOutBelowTheCaptionWithMargins)
{
    uitest::FakeDeviceManager manager ({{"Fake ALSA", true}});
    ASSERT_TRUE (manager.start().isEmpty());
    SettingsPanel panel (manager, ledra::maxInputs);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 500, 316));

    // JUCE's selector sets its own height to fit its rows whatever it is
    // given, so only its place and width are the panel's; at the panel's
    // sizes the rows must end inside the 14-pixel margin at the bottom.
    struct Case
    {
        int w, h;
        int selectorWidth;
        bool rowsFit;
    };

    for (const auto& c : {Case {500, 316, 472, true}, Case {640, 400, 612, true}, Case {29, 52, 1, false}, Case {28, 51, 0, false}, Case {10, 20, 0, false}})
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        panel.setSize (c.w, c.h);
        auto* selector = selectorOf (panel);
        ASSERT_NE (selector, nullptr);
        EXPECT_EQ (selector->getPosition(), juce::Point<int> (14, 37));
        EXPECT_EQ (selector->getWidth(), c.selectorWidth);

        if (c.rowsFit)
        {
            EXPECT_GT (selector->getHeight(), 100);
            EXPECT_LE (selector->getBottom(), c.h - 14);
        }
    }
}

TEST (SettingsPanel, PaintsAMutedCaptionOverAFullWidthRule)
{
    uitest::FakeDeviceManager manager ({{"Fake ALSA", true}});
    SettingsPanel panel (manager, ledra::maxInputs); // no device: nothing but the caption, the rule and an empty selector

    const ledra::LookAndFeel_Quillon laf;
    const auto captionFont = laf.getUIFont (12.0f, 400).withExtraKerningFactor (0.1f);
    const float captionWidth = ledra::textWidth (captionFont, "AUDIO SETTINGS");

#if JUCE_WINDOWS
    // GDI's hinted Inter sets the caption narrower (87 px): 120 would fit it.
    const int narrow = 100;
#else
    const int narrow = 120;
#endif

    for (const int w : {500, narrow})
    {
        SCOPED_TRACE ("width " + juce::String (w));
        panel.setSize (w, 316);
        const auto image = uitest::render (panel);

        for (int x = 0; x < w; ++x)
            ASSERT_TRUE (uitest::near (image.getPixelAt (x, 36), ledra::Palette::rule)) << "rule at x " << x;

        EXPECT_TRUE (uitest::near (image.getPixelAt (w / 2, 35), ledra::Palette::paper));

        const auto caption = uitest::pixelBounds (image, {0, 0, w, 36}, uitest::isNotPaper);
        ASSERT_FALSE (caption.isEmpty());
        EXPECT_GE (caption.getX(), 14);
        EXPECT_LE (caption.getX(), 16);
        EXPECT_NEAR (caption.getCentreY(), 18, 2);
        EXPECT_LE (caption.getRight(), w - 14);

        if (w == 500)
        {
            EXPECT_NEAR (caption.getWidth(), captionWidth, 2.0f) << "12-unit Inter spaced out by a tenth";
        }
        else
        {
            EXPECT_LT (caption.getWidth(), captionWidth - 10.0f) << "cut short with an ellipsis";
        }

        const auto darkest = uitest::darkestPixel (image, caption);
        EXPECT_TRUE (uitest::near (darkest, ledra::Palette::muted, 24)) << darkest.toDisplayString (false);
    }
}

TEST (SettingsPanel, SelectorDrawsWithThePanelsOwnLook)
{
    uitest::FakeDeviceManager manager ({{"Fake ALSA", true}, {"Fake JACK", false}});
    ASSERT_TRUE (manager.start().isEmpty());
    SettingsPanel first (manager, ledra::maxInputs);
    SettingsPanel second (manager, ledra::maxInputs);

    auto* look = dynamic_cast<ledra::LookAndFeel_Quillon*> (&first.getLookAndFeel());
    ASSERT_NE (look, nullptr);
    EXPECT_NE (look, &second.getLookAndFeel()) << "each panel owns its look";
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (look));

    const auto boxes = visibleUnder<juce::ComboBox> (first);
    ASSERT_FALSE (boxes.empty());

    for (auto* box : boxes)
        EXPECT_EQ (&box->getLookAndFeel(), static_cast<juce::LookAndFeel*> (look));

    // On the page: a paper box with a rule outline, not the default dark one.
    const auto image = uitest::render (first);
    const auto box = first.getLocalArea (boxes[0], boxes[0]->getLocalBounds());
    EXPECT_TRUE (uitest::near (image.getPixelAt (box.getX() + 3, box.getCentreY()), ledra::Palette::paper));
    EXPECT_TRUE (uitest::near (image.getPixelAt (box.getCentreX(), box.getY()), ledra::Palette::rule, 12));
}
