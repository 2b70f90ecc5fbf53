#pragma once

#include "editor/DeviceStatus.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

class LookAndFeel_Quillon;

/** One short line that says what state the devices are in: each phrase in the
    colour of its tone (accent when working, ink when it needs attention,
    muted when nothing is chosen), centred. It repaints only when the status
    it is given differs from the one it shows. */
class StatusLine : public juce::Component
{
public:
    /** laf must outlive the line; it only provides the font. */
    explicit StatusLine (const LookAndFeel_Quillon& laf);

    /** True when the words changed (and the line is repainted). */
    bool show (const DeviceStatus& status);

    /** The text shown; empty before the first status. */
    juce::String getText() const;

    juce::Font getFont() const;

    void paint (juce::Graphics& g) override;

private:
    std::vector<DeviceStatus::Phrase> shownPhrases() const;

    const LookAndFeel_Quillon* lookAndFeel;
    DeviceStatus shown;
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLine)
};

} // namespace ledra
