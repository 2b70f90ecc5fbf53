// Arbitrary bytes as a saved processor state: both as they are (the binary
// form the host stores) and read as XML text wrapped in that form, so the
// value checks are reached. Whatever comes in, every parameter stays a
// finite value inside its range.
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>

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
        const float raw = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();
        check (std::isfinite (raw));
        check (raw >= range.start && raw <= range.end);
    }

    check (processor.intParameter (ledra::ParameterIds::mode) >= 0 && processor.intParameter (ledra::ParameterIds::mode) <= 1);
    check (processor.intParameter (ledra::ParameterIds::meterStyle) >= 0 && processor.intParameter (ledra::ParameterIds::meterStyle) <= 4);
    check (processor.intParameter (ledra::ParameterIds::orientation) >= 0 && processor.intParameter (ledra::ParameterIds::orientation) <= 3);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static ledra::AppProcessor processor;

    processor.setStateInformation (data, (int) size);
    checkParameters (processor);

    if (auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) data, (int) size)))
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        checkParameters (processor);
    }

    return 0;
}
