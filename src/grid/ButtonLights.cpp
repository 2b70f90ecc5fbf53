#include "grid/ButtonLights.h"

#include "grid/ButtonMap.h"
#include "grid/LightingMessage.h"

namespace ledra
{

namespace
{
    // Dim enough to tell apart from the meters; a held button at full brightness.
    constexpr int dimBrightness = 4;
    constexpr int heldBrightness = 15;
    constexpr int arrowColour = 11;    // white
    constexpr int audioModeColour = 7; // green: the audio meter's
    constexpr int dawModeColour = 9;   // blue: the DAW's
} // namespace

void ButtonLights::show (const std::bitset<128>& held, bool dawMode) noexcept
{
    for (size_t i = 0; i < ledIndices.size(); ++i)
    {
        const int index = ledIndices[i];
        const bool arrow = index == buttons::up || index == buttons::down || index == buttons::left || index == buttons::right;
        const bool modeSwitch = index == buttons::modeSwitch;
        const int brightness = held[(size_t) index] ? heldBrightness : dimBrightness;

        if (arrow)
            lights[i] = makePadCode (arrowColour, brightness);
        else if (modeSwitch)
            lights[i] = makePadCode (dawMode ? dawModeColour : audioModeColour, brightness);
        else
            lights[i] = 0;
    }
}

int ButtonLights::renderChanges (juce::MidiBuffer& out, const LaunchpadModel& model)
{
    LightingMessageBuilder<(int) ledIndices.size()> builder (out, model);

    for (size_t i = 0; i < ledIndices.size(); ++i)
    {
        if (lights[i] == sent[i])
            continue;

        builder.add (ledIndices[i], padRgb (lights[i]));
        sent[i] = lights[i];
    }

    builder.finish();
    return builder.messagesWritten();
}

} // namespace ledra
