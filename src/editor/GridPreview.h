#pragma once

#include "grid/PadCode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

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
};

/** A small triangle with rounded corners pointing one way, centred on (x, y). */
juce::Path arrowPath (OrientationSelector::Arrow direction, float x, float y);

/** Pictures of single pads, with their glow, for one cell size: the preview
    is drawn 60 times a second and a picture is far cheaper to draw than the
    two rounded rectangles it holds. */
class PadImages
{
public:
    /** The pad of a code drawn in a (cell + 2)-pixel square whose top left
        corner goes one pixel above and left of the cell. */
    const juce::Image& get (PadCode code, int cell);

private:
    int cellSize = 0;
    std::array<juce::Image, 256> images;
};

/** Draws the selectors (the chosen one filled) and the grid of pads; returns
    the selectors' hit areas. Nothing is drawn when the geometry is not visible. */
void paintGridPreview (juce::Graphics& g,
                       const PreviewGeometry& geometry,
                       int currentOrientation,
                       const std::array<PadCode, gridCells>& codes,
                       std::array<juce::Rectangle<float>, 4>& hitAreas,
                       PadImages& padImages);

} // namespace ledra
