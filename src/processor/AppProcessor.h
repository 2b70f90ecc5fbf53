#pragma once

#include "grid/ButterflyTrail.h"
#include "grid/LedFrame.h"
#include "grid/PendingMidiMessage.h"
#include "processor/LevelMeter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace ledra
{

/** The program's audio processor: holds the user's settings as parameters,
    measures the audio input and encodes the audio picture for the Launchpad,
    and is where the window, the editor and the audio thread meet. */
class AppProcessor : public juce::AudioProcessor
{
public:
    /** Frames the outbox holds before the backlog is dropped for a full frame. */
    static constexpr size_t outboxBound = 16;

    AppProcessor();
    ~AppProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return true; }
    /** The window makes the editor itself, handing it the devices it shows. */
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Copies the parameters into the meter and the caches. */
    void refreshParameters() noexcept;

    /** Draws the audio picture of a style into audioFrame (cleared by the caller). */
    void renderAudioStyle (int style, int channelCount, bool mono) noexcept;

    /** A parameter's raw value truncated to an integer (choices), or 0 if missing. */
    int intParameter (const char* id) const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    LevelMeter meter;
    LedFrame audioFrame;
    ButterflyTrail trail;
    int cachedStyle = -1;
    int cachedOrientation = -1;
    float cachedBoostDb = -1.0f;
    float cachedSensitivity = -1.0f;

    std::atomic<bool> mcuActive {false};
    std::atomic<bool> fullFrameRequested {false};

    std::mutex audioOutboxLock;
    std::vector<PendingMidiMessage> audioOutbox;

    std::array<PadCode, gridCells> dawPreview {};

private:
    std::atomic<float>* modeValue = nullptr;
    std::atomic<float>* styleValue = nullptr;
    std::atomic<float>* monoValue = nullptr;
    std::atomic<float>* orientationValue = nullptr;
    std::atomic<float>* boostValue = nullptr;
    std::atomic<float>* sensitivityValue = nullptr;

    juce::MidiBuffer frameMessages;

    /** The release factor for a block: audio thread only. */
    struct ReleaseFactor
    {
        float coefficient = -1.0f;
        int samples = -1;
        float remaining = 1.0f;
    };
    ReleaseFactor releaseFor;
    std::array<PadCode, gridCells> butterflyScratch {};

    void appendFrameToOutbox();
    void drawFrame (int channelCount, bool mono);

    /** What the bar styles last drew: audio thread only. */
    struct DrawnPicture
    {
        bool valid = false;
        int style = -1, orientation = -1, channelCount = 0;
        std::array<MeterColumn, 2> columns {};

        bool operator== (const DrawnPicture& o) const noexcept
        {
            return valid && o.valid && style == o.style && orientation == o.orientation && channelCount == o.channelCount && columns == o.columns;
        }
    };
    DrawnPicture drawn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppProcessor)
};

} // namespace ledra
