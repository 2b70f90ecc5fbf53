#include "processor/AppProcessor.h"

#include "platform/ProductName.h"
#include "platform/StoredText.h"
#include "processor/ParameterIds.h"
#include "processor/Peak.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ledra
{

namespace
{
    juce::ParameterID pid (const char* id)
    {
        return {id, 1};
    }

    // Bounce (the sensitivity parameter) narrows the display range below its
    // top: 44 dB at its lowest setting, 80, and 0.43 dB less for each step
    // above (35.4 dB at the default 100, 3.15 dB at 175), so quieter sounds
    // drop out and each dB moves the meter further.
    constexpr float rangeTopDb = 12.0f;
    constexpr float lowestBounce = 80.0f;
    constexpr float widestRangeDb = 44.0f;
    constexpr float rangeDbPerBounceStep = 0.43f;

    float rawValue (const std::atomic<float>* value, float fallback) noexcept
    {
        return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
    }

    /** A stored state whose text JUCE's XML reader cannot take safely is ignored. */
    bool holdsValidText (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return false;

        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        const auto available = (int) std::min<juce::int64> (sizeInBytes - 8, length);
        return available > 0 && isStorableText (static_cast<const char*> (data) + 8, (size_t) available);
    }

    /** True when a stored parameter value is a plain finite number. */
    bool parseFiniteNumber (const juce::String& text, double& result)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty())
            return false;

        const auto utf8 = trimmed.toStdString();
        char* end = nullptr;
        result = std::strtod (utf8.c_str(), &end);
        return end == utf8.c_str() + utf8.size() && std::isfinite (result);
    }
} // namespace

AppProcessor::AppProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::discreteChannels (maxInputs), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    meter.sampleRate.store (44100.0);
    meter.releaseCoeff.store (LevelMeter::coefficient (44100.0, LevelMeter::releaseMs));

    audioFrame.reset();
    audioFrame.framesPerSecond = 60.0f;

    modeValue = parameters.getRawParameterValue (ParameterIds::mode);
    styleValue = parameters.getRawParameterValue (ParameterIds::meterStyle);
    monoValue = parameters.getRawParameterValue (ParameterIds::monoSum);
    orientationValue = parameters.getRawParameterValue (ParameterIds::orientation);
    boostValue = parameters.getRawParameterValue (ParameterIds::boostDb);
    sensitivityValue = parameters.getRawParameterValue (ParameterIds::sensitivity);
    peakHoldValue = parameters.getRawParameterValue (ParameterIds::peakHold);

    // Reserved up front so the audio thread never grows them: the window swaps
    // the outbox with a vector of the same capacity.
    audioOutbox.reserve (outboxBound);
    frameMessages.ensureSize (4096);
}

AppProcessor::~AppProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout AppProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        pid (ParameterIds::mode), "Mode", juce::StringArray {"Audio Meter", "DAW Meter"}, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        pid (ParameterIds::meterStyle), "Meter Style",
        juce::StringArray (meterStyleNames.data(), (int) meterStyleNames.size()), centerStyle));
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (ParameterIds::monoSum), "Mono Sum", false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        pid (ParameterIds::orientation), "Orientation",
        juce::StringArray {"Bottom to Top", "Top to Bottom", "Left to Right", "Right to Left"}, 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid (ParameterIds::boostDb), "Boost (dB)", juce::NormalisableRange<float> (0.0f, 48.0f, 0.5f, 1.0f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid (ParameterIds::sensitivity), "Bounce", juce::NormalisableRange<float> (80.0f, 175.0f, 1.0f, 1.0f), 100.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (ParameterIds::peakHold), "Peak Hold", false));

    return layout;
}

const juce::String AppProcessor::getName() const
{
    return product::title;
}

juce::AudioProcessorEditor* AppProcessor::createEditor()
{
    return nullptr;
}

int AppProcessor::intParameter (const char* id) const noexcept
{
    if (auto* value = parameters.getRawParameterValue (id))
        return (int) value->load (std::memory_order_relaxed);

    return 0;
}

void AppProcessor::setIntParameter (const char* id, int value)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
}

bool AppProcessor::isBusesLayoutSupported (const BusesLayout&) const
{
    // The device's own channels are taken as they are: any number of inputs
    // (the first eight metered, none at all said), any output (kept silent).
    return true;
}

void AppProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void AppProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! holdsValidText (data, sizeInBytes))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    // A value that is not a finite number inside its parameter's range is
    // dropped, so that parameter keeps its default instead of garbage.
    for (auto* child : xml->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr || ! child->hasAttribute ("value"))
            continue;

        const auto& range = parameter->getNormalisableRange();
        double value = 0.0;

        if (! parseFiniteNumber (child->getStringAttribute ("value"), value) || value < (double) range.start || value > (double) range.end)
            child->removeAttribute ("value");
    }

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

void AppProcessor::prepareToPlay (double sampleRate, int)
{
    meter.setSampleRate (sampleRate);
    refreshParameters();
}

void AppProcessor::refreshParameters() noexcept
{
    const int style = (int) rawValue (styleValue, 1.0f);

    if (style != cachedStyle)
    {
        const double fs = meter.sampleRate.load();

        if (fs > 0.0)
            meter.releaseCoeff.store (LevelMeter::coefficient (fs, LevelMeter::releaseMs));

        if (style == butterflyStyle || cachedStyle == butterflyStyle)
            trail.reset();

        cachedStyle = style;
    }

    const int orientation = (int) rawValue (orientationValue, 0.0f);

    if (orientation != cachedOrientation)
    {
        meter.orientation.store (orientation);
        cachedOrientation = orientation;
    }

    cachedBoostDb = rawValue (boostValue, 0.0f);

    const float sensitivity = rawValue (sensitivityValue, 100.0f);

    if (sensitivity != cachedSensitivity)
    {
        meter.floorDb.store (rangeTopDb - (widestRangeDb - (sensitivity - lowestBounce) * rangeDbPerBounceStep));
        meter.topDb.store (rangeTopDb);
        cachedSensitivity = sensitivity;
    }
}

void AppProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    if (dawActive.load())
    {
        buffer.clear();
        midiMessages.clear();
        return;
    }

    refreshParameters();

    const int numSamples = buffer.getNumSamples();
    const int arriving = std::min (buffer.getNumChannels(), getTotalNumInputChannels());
    const int channelCount = std::min (arriving, maxInputs);
    followInputCount (arriving);

    if (cachedBoostDb > 0.0f)
    {
        const float gain = std::pow (10.0f, cachedBoostDb / 20.0f);

        for (int c = 0; c < channelCount; ++c)
            buffer.applyGain (c, 0, numSamples, gain);
    }

    // The mono sum is the two-channel styles' own: "Channels" shows each input.
    const bool mono = rawValue (monoValue, 0.0f) > 0.5f && cachedStyle != channelsStyle;

    if (channelCount >= 2 && mono && numSamples > 0)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        juce::FloatVectorOperations::add (left, right, numSamples);
        juce::FloatVectorOperations::multiply (left, 0.5f, numSamples);
        juce::FloatVectorOperations::copy (right, left, numSamples);
    }

    if (numSamples > 0)
    {
        const float coeff = meter.releaseCoeff.load();

        // n steps of envelope += (p - envelope) * c leave (1 - c)^n of the
        // distance to p; worked out again only when c or n change.
        if (coeff != releaseFor.coefficient || numSamples != releaseFor.samples)
            releaseFor = {coeff, numSamples, (float) std::pow (1.0 - (double) coeff, (double) numSamples)};

        const float remaining = releaseFor.remaining;
        bool nonFinite = false;

        for (int c = 0; c < channelCount; ++c)
        {
            auto& channel = meter.channels[(size_t) c];
            float peak = absolutePeak (buffer.getReadPointer (c), numSamples);

            // A non-finite sample would otherwise stick in the follower for good.
            if (! std::isfinite (peak))
            {
                peak = 0.0f;
                nonFinite = true;
            }

            if (peak > channel.envelope)
                channel.envelope = peak;
            else
                channel.envelope = peak + (channel.envelope - peak) * remaining;

            if (! (channel.envelope > 0.0f))
                channel.envelope = 0.0f;

            channel.level.store (channel.envelope);
        }

        if (nonFinite)
            nonFiniteBlocks.fetch_add (1, std::memory_order_relaxed);
    }

    buffer.clear();

    const double sampleRate = getSampleRate();

    if (sampleRate > 0.0)
        holdClockMs += 1000.0 * numSamples / sampleRate;

    // The columns are worked out only when the trail takes a step.
    if (cachedStyle == butterflyStyle && trail.stepDue (sampleRate, numSamples))
        trail.record (meter.columns());

    if (fullFrameRequested.exchange (false))
    {
        audioFrame.invalidate();
        drawn.valid = false;
    }

    if (audioFrame.admitFrame (sampleRate, numSamples))
        drawFrame (channelCount, mono || channelCount < 2);

    midiMessages.clear();
}

void AppProcessor::followInputCount (int arriving) noexcept
{
    arrivingChannels.store (arriving, std::memory_order_relaxed);
    const int metered = std::min (arriving, maxInputs);

    // An input that went away leaves no column behind, now or when it returns.
    for (int c = metered; c < meteredChannels; ++c)
    {
        meter.channels[(size_t) c].envelope = 0.0f;
        meter.channels[(size_t) c].level.store (0.0f);
    }

    meteredChannels = metered;
}

ChannelColumns AppProcessor::heldColumns (int channelCount) noexcept
{
    auto live = meter.columns();
    const bool hold = peakHold.follow (rawValue (peakHoldValue, 0.0f) > 0.5f);

    for (int c = 0; c < maxInputs; ++c)
    {
        int held = 0;

        if (hold && c < channelCount)
        {
            peakHold.follow (c, meter.litRows (c), holdClockMs);
            peakHold.apply (c, live[(size_t) c]);
            held = peakHold.heldRows (c);
        }

        heldShown[(size_t) c].store (held, std::memory_order_relaxed);
    }

    return live;
}

void AppProcessor::appendFrameToOutbox()
{
    frameMessages.clear();

    if (audioFrame.renderChanges (frameMessages, launchpadModel (launchpadModelIndex.load (std::memory_order_relaxed))) == 0)
        return;

    const std::lock_guard<std::mutex> lock (audioOutboxLock);

    for (const auto event : frameMessages)
    {
        if (audioOutbox.size() >= outboxBound)
        {
            // Nobody has drained the outbox for a while (no Launchpad, or the
            // DAW path owns it). Drop the backlog and send a whole frame once
            // draining resumes, so the device never keeps a stale pad.
            audioOutbox.clear();
            fullFrameRequested.store (true);
            return;
        }

        audioOutbox.emplace_back();
        audioOutbox.back().store (event.data, event.numBytes);
    }
}

void AppProcessor::drawFrame (int channelCount, bool mono)
{
    const auto live = heldColumns (channelCount);

    // The bar styles change only when a column does: a picture already sent
    // is not drawn and encoded again (the butterfly's trail moves by itself).
    if (cachedStyle != butterflyStyle)
    {
        DrawnPicture picture {true, cachedStyle, cachedOrientation, channelCount, {}};

        for (int c = 0; c < channelCount; ++c)
            picture.columns[(size_t) c] = live[(size_t) c];

        if (picture == drawn)
            return;

        drawn = picture;
    }

    renderAudioStyle (live, channelCount, mono);
    picturesDrawn.fetch_add (1, std::memory_order_relaxed);
    appendFrameToOutbox();
}

void AppProcessor::renderAudioStyle (const ChannelColumns& live, int channelCount, bool mono) noexcept
{
    drawAudioStyle (audioFrame.pads.data(), cachedStyle, live, trail, channelCount, mono, meter.orientation.load());
}

std::array<PadCode, gridCells> AppProcessor::uprightPicture() const noexcept
{
    // Upright, and the channels whatever the mono sum: the window shows what arrives.
    auto live = meter.columns();
    const int channelCount = std::min (arrivingChannels.load (std::memory_order_relaxed), maxInputs);

    for (int c = 0; c < channelCount; ++c)
        PeakHold::light (live[(size_t) c], heldShown[(size_t) c].load (std::memory_order_relaxed));

    std::array<PadCode, gridCells> codes {};
    drawAudioStyle (codes.data(), intParameter (ParameterIds::meterStyle), live, trail, channelCount, false, bottomToTop);
    return codes;
}

MeterSource::InputReport AppProcessor::inputReport() const noexcept
{
    return {arrivingChannels.load (std::memory_order_relaxed), nonFiniteBlocks.load (std::memory_order_relaxed)};
}

void AppProcessor::setDawActive (bool active) noexcept
{
    dawActive.store (active);
}

void AppProcessor::requestFullFrame() noexcept
{
    fullFrameRequested.store (true);
}

void AppProcessor::setLaunchpadModel (int modelIndex) noexcept
{
    launchpadModelIndex.store (modelIndex);
}

void AppProcessor::takeAudioMessages (std::vector<PendingMidiMessage>& messages)
{
    const std::lock_guard<std::mutex> lock (audioOutboxLock);
    audioOutbox.swap (messages);
}

size_t AppProcessor::waitingAudioMessages() const
{
    const std::lock_guard<std::mutex> lock (audioOutboxLock);
    return audioOutbox.size();
}

size_t AppProcessor::outboxCapacity() const
{
    const std::lock_guard<std::mutex> lock (audioOutboxLock);
    return audioOutbox.capacity();
}

} // namespace ledra

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ledra::AppProcessor();
}
