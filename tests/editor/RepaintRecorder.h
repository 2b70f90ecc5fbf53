#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The screen as a window that repaints only what was marked dirty sees it:
    installed as a component's cached image, it records every area the
    component and its children ask to repaint, and paints only those areas,
    at a display scale, into the picture it keeps. Compare the picture with
    a whole paint to know that nothing changed without a repaint.

    One difference is JUCE's own: its edge tables clamp a shape that runs past
    the right edge of the clip to 255/256 of a pixel in the clip's last column,
    so a shape cut there by a repainted area may come out one step lighter or
    darker in that column than in a whole paint. seams() holds those columns. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    RepaintRecorder (juce::Component& c, float displayScale)
        : owner (c),
          scale (displayScale) {}

    /** Installs a recorder on the component, which owns it from then on. */
    static RepaintRecorder& installOn (juce::Component& component, float scale)
    {
        auto* recorder = new RepaintRecorder (component, scale);
        component.setCachedComponentImage (recorder);
        return *recorder;
    }

    /** Paints the areas marked dirty since the last catch-up, as the window would. */
    const juce::Image& catchUp()
    {
        const auto bounds = owner.getLocalBounds();
        const auto physical = (bounds.toFloat() * scale).getSmallestIntegerContainer();

        if (picture.getBounds() != physical.withZeroOrigin())
        {
            picture = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, physical.getWidth(), physical.getHeight(), true);
            valid.clear();
        }

        if (! valid.containsRectangle (bounds))
        {
            if (valid.isEmpty())
                seamColumns.clear(); // a whole paint leaves no seams
            else
                for (const auto& r : pendingSeams)
                    seamColumns.add ((juce::Rectangle<float> ((float) r.getRight() - 1.0f / scale, (float) r.getY(), 1.0f / scale, (float) r.getHeight()) * scale).getSmallestIntegerContainer());

            pendingSeams.clear();
            juce::Graphics g (picture);
            g.addTransform (juce::AffineTransform::scale (scale));

            for (const auto& r : valid)
                g.excludeClipRegion (r);

            owner.paintEntireComponent (g, true);
            valid = bounds;
        }

        return picture;
    }

    /** In the picture's pixels: the last column of each area repainted on its
        own since the last whole paint. */
    const juce::RectangleList<int>& seams() const noexcept { return seamColumns; }

    /** What was marked dirty since the last call, and forgets it. */
    juce::RectangleList<int> takeRepainted()
    {
        auto taken = repainted;
        repainted.clear();
        return taken;
    }

    void paint (juce::Graphics& g) override
    {
        catchUp();
        g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
    }

    bool invalidateAll() override
    {
        valid.clear();
        repainted.add (owner.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        valid.subtract (area);
        repainted.add (area.getIntersection (owner.getLocalBounds()));
        pendingSeams.add (area.getIntersection (owner.getLocalBounds()));
        return true;
    }

    void releaseResources() override { picture = {}; }

private:
    juce::Component& owner;
    float scale;
    juce::Image picture;
    juce::RectangleList<int> valid, repainted, pendingSeams, seamColumns;
};

/** The first pixel where two pictures differ, as text; empty when they are
    equal. In the seams, pixels may differ by one step per channel. */
inline juce::String firstDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {},
                                     const juce::RectangleList<int>& seams = {})
{
    if (a.getBounds() != b.getBounds())
        return "sizes differ: " + a.getBounds().toString() + " and " + b.getBounds().toString();

    if (area.isEmpty())
        area = a.getBounds();

    const auto oneStep = [] (juce::Colour p, juce::Colour q)
    {
        return std::abs (p.getRed() - q.getRed()) <= 1 && std::abs (p.getGreen() - q.getGreen()) <= 1 && std::abs (p.getBlue() - q.getBlue()) <= 1;
    };

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y) && ! (seams.containsPoint ({x, y}) && oneStep (a.getPixelAt (x, y), b.getPixelAt (x, y))))
                return "at " + juce::String (x) + ", " + juce::String (y) + ": " + a.getPixelAt (x, y).toDisplayString (true) + " and " + b.getPixelAt (x, y).toDisplayString (true);

    return {};
}
