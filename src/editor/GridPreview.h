#pragma once

#include "grid/PadCode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <bitset>

namespace ledra
{

/** On-screen colour of a pad code: the palette colour with a 0.6 brightness
    curve (the device itself gets a linear scale); dark codes are warm grey. */
juce::Colour padColour (PadCode code);

/** The preview's place in an editor of a given size: the region right of the
    controls column, the grid inside it and the cell size. */
struct PreviewGeometry
{
    juce::Rectangle<int> area; // where the selectors and the grid live
    juce::Rectangle<int> grid; // where the grid is centred
    int cell = 0;
    float fx = 0, fy = 0; // grid origin for the selectors
    int gx = 0, gy = 0;   // grid origin for the pads

    /** False when the editor is too small to draw a preview at all. */
    bool visible = false;

    static PreviewGeometry forEditor (int width, int height);
};

/** The four orientation selectors around the grid. Each pictures the
    device's row of arrow buttons as it lies when turned with that row on
    that side, and sets the orientation that matches. */
struct OrientationSelector
{
    enum Arrow
    {
        up,
        down,
        left,
        right
    };

    int orientation; // the value this selector sets
    bool horizontal;
    std::array<Arrow, 4> arrows; // slots 0..3 along the axis

    static const std::array<OrientationSelector, 4>& all();

    /** Centre of selector j for a geometry. */
    static juce::Point<float> centre (int j, const PreviewGeometry& geometry);

    /** Hit area of selector j. */
    static juce::Rectangle<float> hitArea (int j, const PreviewGeometry& geometry);

    /** Where selector j draws: its chosen squares and arrows. */
    static juce::Rectangle<float> drawnArea (int j, const PreviewGeometry& geometry);
};

/** A small triangle with rounded corners pointing one way, centred on (x, y). */
juce::Path arrowPath (OrientationSelector::Arrow direction, float x, float y);

/** A pad's area with its glow: the cell and one pixel around it. */
juce::Rectangle<int> padArea (const PreviewGeometry& geometry, int row, int column);

/** The Launchpad's buttons held down, as the preview shows them: pads by
    their upright cell, and the four arrows of the top row (up, down, left,
    right) in the chosen orientation's selector, which pictures that row. */
struct PreviewPresses
{
    std::bitset<gridCells> pads;
    std::bitset<4> arrows;

    /** From the LED indices held on the device, turned as the Launchpad is. */
    static PreviewPresses of (const std::bitset<128>& held, int orientation);

    bool operator== (const PreviewPresses& o) const noexcept { return pads == o.pads && arrows == o.arrows; }
    bool operator!= (const PreviewPresses& o) const noexcept { return ! operator== (o); }
};

/** What the preview shows, as of the editor's last tick: the editor paints
    from it, and it asks the editor to repaint only what changed. */
class ShownPreview
{
public:
    /** Takes the codes and orientation to show: repaints in owner the pads
        whose code changed, or the whole preview when the orientation did.
        True when anything changed. */
    bool show (const std::array<PadCode, gridCells>& codes,
               int orientation,
               const PreviewGeometry& geometry,
               juce::Component& owner,
               const PreviewPresses& presses = {});

    const std::array<PadCode, gridCells>& codes() const noexcept { return shownCodes; }
    int orientation() const noexcept { return shownOrientation; }
    const PreviewPresses& presses() const noexcept { return shownPresses; }

private:
    std::array<PadCode, gridCells> shownCodes {};
    int shownOrientation = -1;
    PreviewPresses shownPresses;
};

/** Draws the selectors (the chosen one filled) and the grid of pads, each
    only where it meets the clip region. Nothing is drawn when the geometry
    is not visible. */
void paintGridPreview (juce::Graphics& g,
                       const PreviewGeometry& geometry,
                       int currentOrientation,
                       const std::array<PadCode, gridCells>& codes,
                       const PreviewPresses& presses = {});

} // namespace ledra
