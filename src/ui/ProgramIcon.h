#pragma once

#include "ui/Resources.h"

#include <juce_graphics/juce_graphics.h>

namespace ledra
{

/** The program's icon (the Launchpad's pads lit as eight meters) at 128 x 128,
    for the window: decoded from the PNG compiled into the program, which the
    build draws from resources/icon/ledra-icon.sh. An invalid image when the
    resource is missing or does not decode. */
juce::Image programIcon (const ResourceLookup& lookup = findResource);

} // namespace ledra
