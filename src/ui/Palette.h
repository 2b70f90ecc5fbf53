#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ledra
{

/** The program's fixed colours: dark ink on warm paper with one green accent. */
namespace Palette
{
    inline const juce::Colour paper {0xFFF5F3EEu};    // window, panel and control backgrounds
    inline const juce::Colour ink {0xFF1A1A18u};      // primary text, focused outlines, knob pointer
    inline const juce::Colour rule {0xFFD4D2C8u};     // outlines, tracks, 1-pixel rules
    inline const juce::Colour muted {0xFF8A8A82u};    // secondary text, captions, arrows
    inline const juce::Colour hover {0xFFE8E6DEu};    // hovered, pressed and "on" fills, menu highlight
    inline const juce::Colour accent {0xFF1A6E4Au};   // value arcs, selection, ticks, emphasised keywords
    inline const juce::Colour link {0xFF4488EEu};     // clickable text links
    inline const juce::Colour knobFace {0xFFEDE9E2u}; // the knob's face disc
} // namespace Palette

} // namespace ledra
