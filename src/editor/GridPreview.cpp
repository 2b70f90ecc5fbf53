#include "editor/GridPreview.h"

#include "grid/ButtonMap.h"
#include "grid/LaunchpadProtocol.h"
#include "ui/Palette.h"

#include <cmath>

namespace ledra
{

juce::Colour padColour (PadCode code)
{
    if (isDarkPad (code))
        return juce::Colour (0xFF2A2A26);

    const auto entry = paletteColour (padColourIndex (code));
    const float f = std::pow ((float) padBrightness (code) / 15.0f, 0.6f);
    const auto channel = [f] (std::uint8_t value) {
        return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, (float) value / 127.0f * f) * 255.0f);
    };

    return juce::Colour (channel (entry.red), channel (entry.green), channel (entry.blue));
}

PreviewGeometry PreviewGeometry::forEditor (int width, int height)
{
    PreviewGeometry g;
    g.area = {208, 53, std::max (0, width - 224), std::max (0, height - 69)};

    if (g.area.getWidth() < 60)
        return g;

    g.grid = {268, 93, std::max (0, g.area.getWidth() - 120), std::max (0, g.area.getHeight() - 80)};

    if (g.grid.getWidth() < 8 || g.grid.getHeight() < 8)
        return g;

    g.cell = std::min (g.grid.getWidth() / 8, g.grid.getHeight() / 8);
    g.fx = 268.0f + (float) (g.grid.getWidth() - 8 * g.cell) * 0.5f;
    g.fy = 93.0f + (float) (g.grid.getHeight() - 8 * g.cell) * 0.5f;
    g.gx = 268 + (g.grid.getWidth() - 8 * g.cell) / 2;
    g.gy = 93 + (g.grid.getHeight() - 8 * g.cell) / 2;
    g.visible = true;
    return g;
}

const std::array<OrientationSelector, 4>& OrientationSelector::all()
{
    static const std::array<OrientationSelector, 4> selectors {{
        {0, true, {up, down, left, right}},  // above, over columns 0..3
        {3, false, {right, left, up, down}}, // right, beside rows 0..3
        {1, true, {left, right, up, down}},  // below, under columns 4..7
        {2, false, {up, down, right, left}}, // left, beside rows 4..7
    }};

    return selectors;
}

juce::Point<float> OrientationSelector::centre (int j, const PreviewGeometry& geometry)
{
    const float G = (float) geometry.cell;
    const auto& a = geometry.area;
    const auto& b = geometry.grid;

    switch (j)
    {
        case 0:
            return {geometry.fx + 2.0f * G, (float) (a.getY() + b.getY()) * 0.5f};
        case 1:
            return {(float) (b.getRight() + a.getRight()) * 0.5f, geometry.fy + 2.0f * G};
        case 2:
            return {geometry.fx + 6.0f * G, (float) (b.getBottom() + a.getBottom()) * 0.5f};
        default:
            return {(float) (a.getX() + b.getX()) * 0.5f, geometry.fy + 6.0f * G};
    }
}

juce::Rectangle<float> OrientationSelector::hitArea (int j, const PreviewGeometry& geometry)
{
    const auto c = centre (j, geometry);
    const float length = 3.0f * (float) geometry.cell + 9.0f;

    if (all()[(size_t) j].horizontal)
        return {c.x - length / 2.0f - 5.0f, c.y - 13.5f, length + 10.0f, 27.0f};

    return {c.x - 13.5f, c.y - length / 2.0f - 5.0f, 27.0f, length + 10.0f};
}

juce::Path arrowPath (OrientationSelector::Arrow direction, float x, float y)
{
    using P = juce::Point<float>;
    P p1, p2, p3;

    switch (direction)
    {
        case OrientationSelector::up:
            p1 = {x, y - 4.5f};
            p2 = {x - 4.5f, y + 4.5f};
            p3 = {x + 4.5f, y + 4.5f};
            break;
        case OrientationSelector::right:
            p1 = {x + 4.5f, y};
            p2 = {x - 4.5f, y - 4.5f};
            p3 = {x - 4.5f, y + 4.5f};
            break;
        case OrientationSelector::down:
            p1 = {x, y + 4.5f};
            p2 = {x + 4.5f, y - 4.5f};
            p3 = {x - 4.5f, y - 4.5f};
            break;
        case OrientationSelector::left:
            p1 = {x - 4.5f, y};
            p2 = {x + 4.5f, y + 4.5f};
            p3 = {x + 4.5f, y - 4.5f};
            break;
    }

    constexpr float reach = 1.05f;
    const auto towards = [] (P from, P to, float distance) {
        return from + (to - from) * (distance / from.getDistanceFrom (to));
    };

    juce::Path path;
    path.startNewSubPath (towards (p1, p2, reach));

    const P corners[] = {p2, p3, p1};
    const P previous[] = {p1, p2, p3};
    const P next[] = {p3, p1, p2};

    for (int i = 0; i < 3; ++i)
    {
        path.lineTo (towards (corners[i], previous[i], reach));
        path.quadraticTo (corners[i], towards (corners[i], next[i], reach));
    }

    path.closeSubPath();
    return path;
}

juce::Rectangle<float> OrientationSelector::drawnArea (int j, const PreviewGeometry& geometry)
{
    // A slot holds its square (0.85 of a cell) or an arrow 12 pixels across;
    // the outer slots' squares reach past the hit area along the axis.
    const auto c = centre (j, geometry);
    const float G = (float) geometry.cell;
    const float slot = std::max (0.85f * G, 12.0f) + 2.0f;
    const float along = 3.0f * G + slot;
    const float across = slot;

    if (all()[(size_t) j].horizontal)
        return {c.x - along / 2.0f, c.y - across / 2.0f, along, across};

    return {c.x - across / 2.0f, c.y - along / 2.0f, across, along};
}

juce::Rectangle<int> padArea (const PreviewGeometry& geometry, int row, int column)
{
    const int cell = geometry.cell;
    return {geometry.gx + column * cell - 1, geometry.gy + row * cell - 1, cell + 2, cell + 2};
}

PreviewPresses PreviewPresses::of (const std::bitset<128>& held, int orientation)
{
    PreviewPresses presses;

    if (held.none())
        return presses;

    // A pad on the device is the cell of the upright picture turned onto it.
    for (int position = 0; position < gridSize; ++position)
        for (int item = 0; item < gridSize; ++item)
            if (const int index = padIndexOf (position, item, orientation); index > 0 && held[(size_t) index])
                presses.pads.set ((size_t) (item * gridSize + position));

    for (size_t k = 0; k < 4; ++k)
        presses.arrows.set (k, held[(size_t) buttons::up + k]);

    return presses;
}

bool ShownPreview::show (const std::array<PadCode, gridCells>& codes,
                         int orientation,
                         const PreviewGeometry& geometry,
                         juce::Component& owner,
                         const PreviewPresses& presses)
{
    if (orientation != shownOrientation)
    {
        shownOrientation = orientation;
        shownCodes = codes;
        shownPresses = presses;
        owner.repaint (geometry.area);
        return true;
    }

    bool changed = presses != shownPresses;

    if (presses.arrows != shownPresses.arrows && geometry.visible)
        for (int j = 0; j < 4; ++j)
            if (OrientationSelector::all()[(size_t) j].orientation == orientation)
                owner.repaint (OrientationSelector::drawnArea (j, geometry).getSmallestIntegerContainer());

    const auto padsBefore = shownPresses.pads;
    shownPresses = presses;

    for (int row = 0; row < gridSize; ++row)
    {
        for (int column = 0; column < gridSize; ++column)
        {
            const auto cell = (size_t) (row * gridSize + column);
            auto& shown = shownCodes[cell];
            const auto code = codes[cell];

            if (code == shown && padsBefore[cell] == presses.pads[cell])
                continue;

            shown = code;
            changed = true;

            if (geometry.visible)
                owner.repaint (padArea (geometry, row, column));
        }
    }

    return changed;
}

void paintGridPreview (juce::Graphics& g,
                       const PreviewGeometry& geometry,
                       int currentOrientation,
                       const std::array<PadCode, gridCells>& codes,
                       const PreviewPresses& presses)
{
    if (! geometry.visible)
        return;

    const float G = (float) geometry.cell;

    for (int j = 0; j < 4; ++j)
    {
        if (! g.clipRegionIntersects (OrientationSelector::drawnArea (j, geometry).getSmallestIntegerContainer()))
            continue;

        const auto& selector = OrientationSelector::all()[(size_t) j];
        const auto c = OrientationSelector::centre (j, geometry);
        const bool chosen = currentOrientation == selector.orientation;
        const float side = 0.85f * G;

        for (int k = 0; k < 4; ++k)
        {
            const float offset = ((float) k - 1.5f) * G;
            const auto slot = selector.horizontal ? c.translated (offset, 0.0f) : c.translated (0.0f, offset);

            if (chosen)
            {
                // The device's arrow held down: its slot in ink while held.
                g.setColour (presses.arrows[(size_t) k] ? Palette::ink : Palette::accent);
                g.fillRoundedRectangle (slot.x - side / 2.0f, slot.y - side / 2.0f, side, side, 0.085f * side);
            }

            const auto arrow = selector.arrows[(size_t) k];
            auto centre = slot;

            switch (arrow)
            {
                case OrientationSelector::up:
                    centre.y -= 1.5f;
                    break;
                case OrientationSelector::down:
                    centre.y += 1.5f;
                    break;
                case OrientationSelector::left:
                    centre.x -= 1.5f;
                    break;
                case OrientationSelector::right:
                    centre.x += 1.5f;
                    break;
            }

            g.setColour (chosen ? Palette::paper : Palette::rule);
            g.fillPath (arrowPath (arrow, centre.x, centre.y));
        }
    }

    g.setColour (Palette::ink);
    g.fillRoundedRectangle ((float) geometry.gx - 2.0f, (float) geometry.gy - 2.0f, 8.0f * G + 4.0f, 8.0f * G + 4.0f, 5.0f);

    // Each pad: its colour in a rounded square one pixel inside the cell and,
    // when the code is not zero, a faint glow of the same colour reaching one
    // pixel beyond it. Drawn, not pictured, so it is sharp at any scale; only
    // the pads in the repainted area are drawn.
    for (int row = 0; row < gridSize; ++row)
    {
        for (int column = 0; column < gridSize; ++column)
        {
            const auto area = padArea (geometry, row, column);

            if (! g.clipRegionIntersects (area))
                continue;

            const auto code = codes[(size_t) (row * gridSize + column)];
            const auto colour = padColour (code);
            const auto x = (float) area.getX(), y = (float) area.getY();
            g.setColour (colour);
            g.fillRoundedRectangle (x + 2.0f, y + 2.0f, G - 2.0f, G - 2.0f, 2.0f);

            if (code != 0)
            {
                g.setColour (colour.withAlpha ((juce::uint8) 0x26));
                g.fillRoundedRectangle (x, y, G + 2.0f, G + 2.0f, 3.0f);
            }

            // A pad held down on the device: a paper ring inside it while held.
            if (presses.pads[(size_t) (row * gridSize + column)])
            {
                g.setColour (Palette::paper);
                g.drawRoundedRectangle (x + 4.0f, y + 4.0f, G - 6.0f, G - 6.0f, 2.0f, 2.0f);
            }
        }
    }
}

} // namespace ledra
