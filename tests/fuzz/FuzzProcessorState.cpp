// Arbitrary bytes as a saved processor state: both as they are (the binary
// form the host stores) and read as XML text wrapped in that form, so the
// value checks are reached. Whatever comes in, every parameter stays a
// finite value inside its range.
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>

using namespace ledra;

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

void checkParameters (ledra::AppProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        check (ranged != nullptr);
        const auto& range = ranged->getNormalisableRange();
        const float raw = processor.parameterState().getRawParameterValue (ranged->getParameterID())->load();
        check (std::isfinite (raw));
        check (raw >= range.start && raw <= range.end);
    }

    check (processor.intParameter (ledra::ParameterIds::mode) >= 0 && processor.intParameter (ledra::ParameterIds::mode) <= 1);
    check (processor.intParameter (ledra::ParameterIds::meterStyle) >= 0 && processor.intParameter (ledra::ParameterIds::meterStyle) < (int) ledra::meterStyleNames.size());
    check (processor.intParameter (ledra::ParameterIds::orientation) >= 0 && processor.intParameter (ledra::ParameterIds::orientation) <= 3);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Made once and never destroyed: JUCE's own statics may go first at exit.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new ledra::AppProcessor();
    juce::ignoreUnused (initialiser);

    processor.setStateInformation (data, (int) size);
    checkParameters (processor);

    // The same bytes as the text of a stored state: the stored form's header
    // (magic number and length), the text, and its terminating NUL.
    juce::MemoryOutputStream stored;
    stored.writeInt (0x21324356);
    stored.writeInt ((int) size + 1);
    stored.write (data, size);
    stored.writeByte (0);
    processor.setStateInformation (stored.getData(), (int) stored.getDataSize());
    checkParameters (processor);

    return 0;
}
