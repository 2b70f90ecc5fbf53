#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
float raw (AppProcessor& p, const char* id)
{
    return p.parameterState().getRawParameterValue (id)->load();
}

void setRaw (AppProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateWith (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace

TEST (AppProcessorState, FreshProcessorHasTheDefaults)
{
    AppProcessor p;
    EXPECT_EQ (raw (p, ParameterIds::mode), 0.0f);
    EXPECT_EQ (raw (p, ParameterIds::meterStyle), 1.0f);
    EXPECT_EQ (raw (p, ParameterIds::monoSum), 0.0f);
    EXPECT_EQ (raw (p, ParameterIds::orientation), 0.0f);
    EXPECT_EQ (raw (p, ParameterIds::boostDb), 0.0f);
    EXPECT_EQ (raw (p, ParameterIds::sensitivity), 100.0f);
    EXPECT_EQ (p.parameterState().state.getType().toString(), "Parameters");
}

TEST (AppProcessorState, ParametersAreNamedAndRangedForTheHost)
{
    AppProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 7);

    const char* names[] = {"Mode", "Meter Style", "Mono Sum", "Orientation", "Boost (dB)", "Bounce", "Peak Hold"};

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (params[i]->getName (100), names[i]);

    auto* boost = p.parameterState().getParameter (ParameterIds::boostDb);
    EXPECT_EQ (boost->getNormalisableRange().start, 0.0f);
    EXPECT_EQ (boost->getNormalisableRange().end, 48.0f);
    EXPECT_EQ (boost->getNormalisableRange().interval, 0.5f);
    auto* bounce = p.parameterState().getParameter (ParameterIds::sensitivity);
    EXPECT_EQ (bounce->getNormalisableRange().start, 80.0f);
    EXPECT_EQ (bounce->getNormalisableRange().end, 175.0f);
    EXPECT_EQ (bounce->getNormalisableRange().interval, 1.0f);

    auto* style = dynamic_cast<juce::AudioParameterChoice*> (p.parameterState().getParameter (ParameterIds::meterStyle));
    ASSERT_NE (style, nullptr);
    EXPECT_EQ (style->choices, juce::StringArray ({"Left", "Center", "Right", "Wide", "Butterfly", "Channels"}));
    auto* orientation = dynamic_cast<juce::AudioParameterChoice*> (p.parameterState().getParameter (ParameterIds::orientation));
    ASSERT_NE (orientation, nullptr);
    EXPECT_EQ (orientation->choices, juce::StringArray ({"Bottom to Top", "Top to Bottom", "Left to Right", "Right to Left"}));
}

TEST (AppProcessorState, FixedProperties)
{
    AppProcessor p;
    EXPECT_EQ (p.getName(), "Ledra: Launchpad Mini MK3");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.hasEditor()) << "the window makes the editor, with the devices it shows";
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getTotalNumInputChannels(), 8) << "as many inputs as the meter shows, until a device says otherwise";
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (AppProcessorState, SaveAndRestoreReproducesAllSixValues)
{
    AppProcessor source;
    setRaw (source, ParameterIds::mode, 1);
    setRaw (source, ParameterIds::meterStyle, 4);
    setRaw (source, ParameterIds::monoSum, 1);
    setRaw (source, ParameterIds::orientation, 3);
    setRaw (source, ParameterIds::boostDb, 12.5f);
    setRaw (source, ParameterIds::sensitivity, 150);

    juce::MemoryBlock state;
    source.getStateInformation (state);

    AppProcessor target;
    target.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (raw (target, ParameterIds::mode), 1.0f);
    EXPECT_EQ (raw (target, ParameterIds::meterStyle), 4.0f);
    EXPECT_EQ (raw (target, ParameterIds::monoSum), 1.0f);
    EXPECT_EQ (raw (target, ParameterIds::orientation), 3.0f);
    EXPECT_EQ (raw (target, ParameterIds::boostDb), 12.5f);
    EXPECT_EQ (raw (target, ParameterIds::sensitivity), 150.0f);
}

TEST (AppProcessorState, ForeignOrBrokenStateChangesNothing)
{
    AppProcessor p;
    setRaw (p, ParameterIds::meterStyle, 3);

    const auto foreign = stateWith ("<Other><PARAM id=\"meterStyle\" value=\"0\"/></Other>");
    p.setStateInformation (foreign.getData(), (int) foreign.getSize());
    EXPECT_EQ (raw (p, ParameterIds::meterStyle), 3.0f);

    const char garbage[] = "not a state at all";
    p.setStateInformation (garbage, (int) sizeof (garbage));
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (raw (p, ParameterIds::meterStyle), 3.0f);
}

TEST (AppProcessorState, StoredTextThatIsNotUtf8IsIgnored)
{
    AppProcessor p;
    setRaw (p, ParameterIds::meterStyle, 3.0f);

    // The stored form with its header, but text the XML reader cannot take.
    juce::MemoryBlock block;
    const auto valid = stateWith ("<Parameters><PARAM id=\"meterStyle\" value=\"0\"/></Parameters>");
    block.append (valid.getData(), 8);
    const char text[] = "<?xml version=\"1.0\"\xff\xff\xff\xfe<Parameters><PARAM id=\"meterStyle\" value=\"0\"/></Parameters>";
    block.append (text, sizeof (text) - 1);
    const auto length = (juce::uint32) (sizeof (text) - 1);
    block.copyFrom (&length, 4, 4);

    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (raw (p, ParameterIds::meterStyle), 3.0f);
}

TEST (AppProcessorState, NonsenseValuesGiveTheDefaults)
{
    AppProcessor p;
    const auto state = stateWith ("<Parameters>"
                                  "<PARAM id=\"mode\" value=\"abc\"/>"
                                  "<PARAM id=\"meterStyle\" value=\"nan\"/>"
                                  "<PARAM id=\"orientation\" value=\"57\"/>"
                                  "<PARAM id=\"boostDb\" value=\"-1e30\"/>"
                                  "<PARAM id=\"sensitivity\" value=\"inf\"/>"
                                  "<PARAM id=\"monoSum\" value=\"1\"/>"
                                  "</Parameters>");
    p.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (raw (p, ParameterIds::mode), 0.0f);
    EXPECT_EQ (raw (p, ParameterIds::meterStyle), 1.0f);
    EXPECT_EQ (raw (p, ParameterIds::orientation), 0.0f);
    EXPECT_EQ (raw (p, ParameterIds::boostDb), 0.0f);
    EXPECT_EQ (raw (p, ParameterIds::sensitivity), 100.0f);
    EXPECT_EQ (raw (p, ParameterIds::monoSum), 1.0f); // the sound value is kept
}

TEST (AppProcessorState, ValuesOutsideTheirRangeGiveTheDefaultNotTheNearestEnd)
{
    // Each default lies inside its range, so clamping would give another value.
    AppProcessor p;
    const auto state = stateWith ("<Parameters>"
                                  "<PARAM id=\"meterStyle\" value=\"-1\"/>"
                                  "<PARAM id=\"sensitivity\" value=\"79\"/>"
                                  "<PARAM id=\"boostDb\" value=\"48.5\"/>"
                                  "</Parameters>");
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (raw (p, ParameterIds::meterStyle), 1.0f);
    EXPECT_EQ (raw (p, ParameterIds::sensitivity), 100.0f);
    EXPECT_EQ (raw (p, ParameterIds::boostDb), 0.0f);

    const auto above = stateWith ("<Parameters><PARAM id=\"sensitivity\" value=\"176\"/></Parameters>");
    p.setStateInformation (above.getData(), (int) above.getSize());
    EXPECT_EQ (raw (p, ParameterIds::sensitivity), 100.0f);
}

TEST (AppProcessorState, BusLayouts)
{
    AppProcessor p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };

    // The device's channels are taken as they come: a mono microphone, a
    // stereo pair, eight inputs, more than the meter shows, none at all.
    for (const auto& c : {Case {mono, mono, true},
                          Case {stereo, stereo, true},
                          Case {mono, stereo, true},
                          Case {stereo, mono, true},
                          Case {juce::AudioChannelSet::discreteChannels (8), stereo, true},
                          Case {juce::AudioChannelSet::discreteChannels (12), stereo, true},
                          Case {none, stereo, true}})
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}
