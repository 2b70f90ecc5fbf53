#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ledra
{

/** Opens content in a modal dialog and returns at once: the given title, a
    paper background, the native title bar, a fixed size, Escape closes it,
    centred as JUCE places dialogs that have no component to centre around.
    The dialog owns content and deletes it with itself when it is closed.
    The content keeps the size it has. */
void launchPaperDialog (const juce::String& title, std::unique_ptr<juce::Component> content);

} // namespace ledra
