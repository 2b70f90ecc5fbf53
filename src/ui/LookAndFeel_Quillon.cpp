#include "ui/LookAndFeel_Quillon.h"

#include <cstdint>

namespace ledra
{

namespace
{
    std::uint32_t readBigEndian32 (const unsigned char* bytes)
    {
        std::uint32_t value = 0;

        for (int i = 0; i < 4; ++i)
            value = (value << 8) | bytes[i];

        return value;
    }

    constexpr std::uint32_t tag (const char (&name)[5])
    {
        std::uint32_t value = 0;

        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char> (name[i]);

        return value;
    }

    /** A single TrueType or OpenType font whose table directory lies within the
        data and names the tables every usable font has. JUCE's FreeType loader
        dereferences a face that failed to open, so anything less is never handed
        to it. */
    bool looksLikeFontFile (const Resource& resource)
    {
        const auto* bytes = static_cast<const unsigned char*> (resource.data);
        const size_t headerSize = 12, recordSize = 16;

        if (bytes == nullptr || resource.size < headerSize)
            return false;

        const auto version = readBigEndian32 (bytes);

        if (version != 0x00010000u && version != tag ("true") && version != tag ("OTTO"))
            return false;

        const size_t numTables = (size_t (bytes[4]) << 8) | size_t (bytes[5]);

        if (numTables == 0 || headerSize + numTables * recordSize > resource.size)
            return false;

        int requiredFound = 0;

        for (size_t i = 0; i < numTables; ++i)
        {
            const auto* record = bytes + headerSize + i * recordSize;
            const auto tableTag = readBigEndian32 (record);
            const auto offset = std::uint64_t (readBigEndian32 (record + 8));
            const auto length = std::uint64_t (readBigEndian32 (record + 12));

            if (offset + length > resource.size)
                return false;

            if (tableTag == tag ("cmap") || tableTag == tag ("head") || tableTag == tag ("hhea") || tableTag == tag ("maxp"))
                ++requiredFound;
        }

        return requiredFound == 4;
    }

    juce::Typeface::Ptr loadTypeface (const ResourceLookup& lookup, const char* name)
    {
        const auto resource = lookup != nullptr ? lookup (name) : Resource {};

        if (resource.data == nullptr || resource.size == 0 || ! looksLikeFontFile (resource))
            return nullptr;

        auto typeface = juce::Typeface::createSystemTypefaceFor (resource.data, resource.size);

        if (typeface == nullptr || typeface->getName().isEmpty())
            return nullptr;

        return typeface;
    }
} // namespace

LookAndFeel_Quillon::LookAndFeel_Quillon (const ResourceLookup& lookup)
    : interRegular (loadTypeface (lookup, "InterRegular_ttf")),
      interMedium (loadTypeface (lookup, "InterMedium_ttf")),
      interSemiBold (loadTypeface (lookup, "InterSemiBold_ttf")),
      dmMonoLight (loadTypeface (lookup, "DMMonoLight_ttf")),
      dmMonoRegular (loadTypeface (lookup, "DMMonoRegular_ttf"))
{
    const auto transparent = juce::Colour (0x00000000u);

    const std::pair<int, juce::Colour> colourTable[] = {
        {juce::ResizableWindow::backgroundColourId, Palette::paper},
        {juce::Label::textColourId, Palette::ink},
        {juce::Label::backgroundColourId, transparent},
        {juce::Label::outlineColourId, transparent},
        {juce::ComboBox::backgroundColourId, Palette::paper},
        {juce::ComboBox::outlineColourId, Palette::rule},
        {juce::ComboBox::textColourId, Palette::ink},
        {juce::ComboBox::arrowColourId, Palette::muted},
        {juce::ComboBox::buttonColourId, Palette::paper},
        {juce::ComboBox::focusedOutlineColourId, Palette::ink},
        {juce::PopupMenu::backgroundColourId, Palette::paper},
        {juce::PopupMenu::textColourId, Palette::ink},
        {juce::PopupMenu::headerTextColourId, Palette::muted},
        {juce::PopupMenu::highlightedBackgroundColourId, Palette::hover},
        {juce::PopupMenu::highlightedTextColourId, Palette::ink},
        {juce::TextButton::buttonColourId, Palette::paper},
        {juce::TextButton::buttonOnColourId, Palette::hover},
        {juce::TextButton::textColourOffId, Palette::muted},
        {juce::TextButton::textColourOnId, Palette::ink},
        {juce::Slider::backgroundColourId, Palette::paper},
        {juce::Slider::trackColourId, Palette::rule},
        {juce::Slider::thumbColourId, Palette::ink},
        {juce::Slider::textBoxTextColourId, Palette::ink},
        {juce::Slider::textBoxBackgroundColourId, Palette::paper},
        {juce::Slider::textBoxOutlineColourId, Palette::rule},
        {juce::Slider::textBoxHighlightColourId, Palette::accent},
        {juce::TextEditor::backgroundColourId, Palette::paper},
        {juce::TextEditor::textColourId, Palette::ink},
        {juce::TextEditor::highlightColourId, Palette::accent},
        {juce::TextEditor::highlightedTextColourId, Palette::paper},
        {juce::TextEditor::outlineColourId, Palette::rule},
        {juce::TextEditor::focusedOutlineColourId, Palette::ink},
        {juce::ScrollBar::backgroundColourId, Palette::paper},
        {juce::ScrollBar::thumbColourId, Palette::rule},
        {juce::ScrollBar::trackColourId, Palette::paper},
        {juce::ToggleButton::textColourId, Palette::ink},
        {juce::ToggleButton::tickColourId, Palette::accent},
        {juce::ToggleButton::tickDisabledColourId, Palette::rule},
        {juce::ListBox::backgroundColourId, Palette::paper},
        {juce::ListBox::outlineColourId, Palette::rule},
        {juce::ListBox::textColourId, Palette::ink},
    };

    for (const auto& [id, colour] : colourTable)
        setColour (id, colour);
}

LookAndFeel_Quillon::~LookAndFeel_Quillon() = default;

juce::Font LookAndFeel_Quillon::getUIFont (float height, int weight) const
{
    // The heaviest loaded face that the weight reaches; never a synthetic bold.
    const auto& typeface = (weight >= 600 && interSemiBold != nullptr) ? interSemiBold
                           : (weight >= 500 && interMedium != nullptr) ? interMedium
                                                                       : interRegular;

    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    return juce::Font ("Segoe UI", height, weight >= 500 ? juce::Font::bold : juce::Font::plain);
}

juce::Font LookAndFeel_Quillon::getMonoFont (float height, int weight) const
{
    const auto& typeface = (weight <= 300 && dmMonoLight != nullptr) ? dmMonoLight : dmMonoRegular;

    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
}

juce::Font LookAndFeel_Quillon::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // A button given its own text colour is one the owner wants to stand out.
    const int weight = button.isColourSpecified (juce::TextButton::textColourOffId) ? 500 : 400;
    auto font = getUIFont (buttonHeight < 28 ? 13.0f : 14.0f, weight);
    font.setExtraKerningFactor (0.08f);
    return font;
}

void LookAndFeel_Quillon::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::Colour fill, outline;

    if (button.getToggleState())
    {
        fill = button.findColour (juce::TextButton::buttonOnColourId);
        outline = Palette::muted;
    }
    else if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        fill = Palette::hover;
        outline = Palette::muted;
    }
    else
    {
        fill = button.findColour (juce::TextButton::buttonColourId);
        outline = button.isColourSpecified (juce::TextButton::textColourOffId)
                      ? button.findColour (juce::TextButton::textColourOffId)
                      : Palette::rule;
    }

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    g.setColour (outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 2.0f, 1.0f);
}

void LookAndFeel_Quillon::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));

    const int w = button.getWidth();
    const int h = button.getHeight();

    g.drawFittedText (button.getButtonText(), 8, 0, juce::jmax (0, w - 16), juce::jmax (0, h),
                      juce::Justification::centred, 1, 0.0f);
}

void LookAndFeel_Quillon::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted, bool, bool,
                                             const juce::String& text, const juce::String&,
                                             const juce::Drawable*, const juce::Colour* textColour)
{
    // Menus here are plain lists of choices: no ticks, arrows, shortcuts or icons.
    if (isSeparator)
    {
        const int h = area.getHeight();
        const int skip = juce::jmin (h, juce::roundToInt ((float) h / 2.0f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 76));
        g.fillRect (area.getX() + 5, area.getY() + skip, juce::jmax (0, area.getWidth() - 10), juce::jmin (1, h - skip));
        return;
    }

    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    const auto inner = area.reduced (1);

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (inner);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    g.setFont (getPopupMenuFont());
    g.drawFittedText (text, inner.reduced (8, 0), juce::Justification::centred, 1, 0.0f);
}

juce::Font LookAndFeel_Quillon::getPopupMenuFont()
{
    return getUIFont (15.0f, 400);
}

void LookAndFeel_Quillon::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    // The text label is a child of the box and takes the focus while editing.
    g.setColour (box.hasKeyboardFocus (true) ? Palette::ink : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 2.0f, 1.0f);

    juce::Path arrow;
    arrow.addTriangle (w - 13.0f, h / 2.0f - 2.0f, w - 5.0f, h / 2.0f - 2.0f, w - 9.0f, h / 2.0f + 2.8f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

juce::Font LookAndFeel_Quillon::getComboBoxFont (juce::ComboBox&)
{
    return getUIFont (15.0f, 400);
}

void LookAndFeel_Quillon::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (8, 1, box.getWidth() - 20, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
}

int LookAndFeel_Quillon::weightOf (const juce::Font& font) const
{
    // JUCE calls a font bold only when its style says "Bold", so a label given
    // one of our Inter faces keeps that face's weight rather than falling to 400.
    const std::pair<const juce::Typeface::Ptr*, int> faces[] = {{&interSemiBold, 600}, {&interMedium, 500}, {&interRegular, 400}};

    for (const auto& [face, weight] : faces)
        if (*face != nullptr && font.getTypefaceName() == (*face)->getName() && font.getTypefaceStyle() == (*face)->getStyle())
            return weight;

    return font.isBold() ? 500 : 400;
}

juce::Font LookAndFeel_Quillon::getLabelFont (juce::Label& label)
{
    const auto own = label.getFont();
    const float height = own.getHeight() > 0.0f ? own.getHeight() : 15.0f;

    return getUIFont (height, weightOf (own)).withExtraKerningFactor (own.getExtraKerningFactor());
}

void LookAndFeel_Quillon::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (dynamic_cast<juce::ComboBox*> (label.getParentComponent()) == nullptr || label.isBeingEdited())
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    g.setFont (font);
    g.drawText (elideInTheMiddle (font, label.getText(), (float) area.getWidth()), area, label.getJustificationType(), false);
}

void LookAndFeel_Quillon::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto left = (float) x;
    const auto trackY = (float) y + (float) height / 2.0f - 1.0f;

    g.setColour (Palette::rule);
    g.fillRoundedRectangle (left, trackY, (float) width, 2.0f, 1.0f);

    if (sliderPos > left)
    {
        g.setColour (Palette::accent);
        g.fillRoundedRectangle (left, trackY, sliderPos - left, 2.0f, 1.0f);
    }

    g.setColour (Palette::ink);
    g.fillEllipse (sliderPos - 5.0f, trackY + 1.0f - 5.0f, 10.0f, 10.0f);
}

} // namespace ledra
