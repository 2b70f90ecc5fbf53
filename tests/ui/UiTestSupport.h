#pragma once

#include "ui/LookAndFeel_Quillon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <functional>

namespace uitest
{

/** Paints a component and its children onto a paper-coloured image of its size,
    as it would appear in the editor. */
inline juce::Image render (juce::Component& component, juce::Colour background = ledra::Palette::paper)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

/** An image of the given size painted by a drawing call, on a background. */
inline juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                         juce::Colour background = ledra::Palette::paper)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    paint (g);
    return image;
}

/** Within a few steps per channel: antialiasing and premultiplication round. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** A pixel that shows some of the green accent: no other palette colour has
    green clearly above red and blue, and ink or grey edges never do. */
inline bool isAccentTinted (juce::Colour c)
{
    return c.getGreen() - c.getRed() >= 30 && c.getGreen() - c.getBlue() >= 12;
}

/** Any mark on the page: further from paper than antialiasing rounds. */
inline bool isNotPaper (juce::Colour c)
{
    return ! near (c, ledra::Palette::paper, 6);
}

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;

    return count;
}

/** Bounding box of the pixels that pass the test; empty if none. */
inline juce::Rectangle<int> pixelBounds (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    area = area.getIntersection (image.getBounds());
    int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                right = juce::jmax (right, x + 1);
                bottom = juce::jmax (bottom, y + 1);
            }

    return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

/** The darkest pixel of an area by brightness; paper if none is darker. */
inline juce::Colour darkestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    auto darkest = ledra::Palette::paper;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < darkest.getBrightness())
                darkest = image.getPixelAt (x, y);

    return darkest;
}

/** A mouse event at a position in the component, as the main mouse source
    would deliver it. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys buttons = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, buttons,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

/** Collects everything written to the JUCE logger while it is alive. */
class LogCapture : public juce::Logger
{
public:
    LogCapture()
        : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines;

protected:
    void logMessage (const juce::String& message) override { lines.add (message); }

private:
    juce::Logger* previous;
};

/** How a resource can be unusable. */
enum class Breakage
{
    missing,  // not found: null, size 0
    empty,    // found, but 0 bytes
    notAFont, // some other file's bytes
    truncated // the start of the real font only
};

inline const char* describe (Breakage breakage)
{
    switch (breakage)
    {
        case Breakage::missing:
            return "missing";
        case Breakage::empty:
            return "empty";
        case Breakage::notAFont:
            return "not a font";
        case Breakage::truncated:
            return "truncated";
    }

    return "?";
}

/** The program's resources, with the named ones broken in the given way. */
inline ledra::ResourceLookup breaking (const juce::StringArray& broken, Breakage breakage)
{
    return [broken, breakage] (const char* name) -> ledra::Resource
    {
        const auto real = ledra::findResource (name);

        if (! broken.contains (name))
            return real;

        switch (breakage)
        {
            case Breakage::missing:
                return {};
            case Breakage::empty:
                return {real.data, 0};
            case Breakage::notAFont:
                return ledra::findResource ("LICENSE_txt");
            case Breakage::truncated:
                return {real.data, juce::jmin<size_t> (real.size, 4096)};
        }

        return {};
    };
}

} // namespace uitest
