#pragma once

#include "grid/ButterflyTrail.h"
#include "grid/LaunchpadModel.h"
#include "grid/LedFrame.h"
#include "grid/PeakHold.h"
#include "grid/PendingMidiMessage.h"
#include "processor/LevelMeter.h"
#include "processor/MeterSource.h"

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
    measures the audio input and encodes the audio picture for the Launchpad
    on the audio thread, and publishes it for the device engine. */
class AppProcessor : public juce::AudioProcessor,
                     public MeterSource
{
public:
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

    /** The musician's settings, for the window's controls and the state. */
    juce::AudioProcessorValueTreeState& parameterState() noexcept { return parameters; }

    // What the device engine drives (message thread).
    int intParameter (const char* id) const noexcept override;
    void setIntParameter (const char* id, int value) override;
    void setDawActive (bool active) noexcept override;
    void requestFullFrame() noexcept override;
    void setLaunchpadModel (int modelIndex) noexcept override;
    void takeAudioMessages (std::vector<PendingMidiMessage>& messages) override;
    InputReport inputReport() const noexcept override;

    /** The audio picture upright, the channels as they arrive, for the
        window's preview: the same drawing as the Launchpad's. */
    std::array<PadCode, gridCells> uprightPicture() const noexcept;

    /** The level meter, as the audio thread last published it. */
    const LevelMeter& levelMeter() const noexcept { return meter; }

    /** The picture the audio thread last drew for the Launchpad, turned. */
    const LedFrame& audioPicture() const noexcept { return audioFrame; }

    bool isDawActive() const noexcept { return dawActive.load(); }

    /** Counts the audio pictures drawn (a picture unchanged is not drawn). */
    std::uint32_t drawnPictures() const noexcept { return picturesDrawn.load (std::memory_order_relaxed); }
    bool isFullFrameRequested() const noexcept { return fullFrameRequested.load(); }

    /** Messages waiting for the engine, and the room the outbox has. */
    size_t waitingAudioMessages() const;
    size_t outboxCapacity() const;

private:
    /** Draws the audio picture of a style into audioFrame. */
    void renderAudioStyle (const ChannelColumns& live, int channelCount, bool mono) noexcept;

    /** Keeps the input count the block brought, and lets the level of an
        input that no longer arrives fall to nothing at once. */
    void followInputCount (int arriving) noexcept;

    /** The live columns with the held peaks, as the audio thread last drew them. */
    ChannelColumns heldColumns (int channelCount) noexcept;

    juce::AudioProcessorValueTreeState parameters;
    LevelMeter meter;
    LedFrame audioFrame;
    ButterflyTrail trail;
    int cachedStyle = -1;
    int cachedOrientation = -1;
    float cachedBoostDb = -1.0f;
    float cachedSensitivity = -1.0f;

    // The audio thread reads these; the engine sets them.
    std::atomic<bool> dawActive {false};
    std::atomic<bool> fullFrameRequested {false};
    std::atomic<int> launchpadModelIndex {fallbackModelIndex};

    // The one lock of the audio thread: the engine swaps the outbox out under it.
    mutable std::mutex audioOutboxLock;
    std::vector<PendingMidiMessage> audioOutbox;

    std::atomic<float>* modeValue = nullptr;
    std::atomic<float>* styleValue = nullptr;
    std::atomic<float>* monoValue = nullptr;
    std::atomic<float>* orientationValue = nullptr;
    std::atomic<float>* boostValue = nullptr;
    std::atomic<float>* sensitivityValue = nullptr;
    std::atomic<float>* peakHoldValue = nullptr;

    // Audio thread: the peaks held and the audio's own clock for them.
    PeakHold peakHold;
    double holdClockMs = 0.0;

    // Published for the preview and the engine.
    std::array<std::atomic<int>, maxInputs> heldShown {};
    std::atomic<int> arrivingChannels {0};
    std::atomic<int> nonFiniteBlocks {0};
    std::atomic<std::uint32_t> picturesDrawn {0};
    int meteredChannels = 0;

    juce::MidiBuffer frameMessages;

    /** The release factor for a block: audio thread only. */
    struct ReleaseFactor
    {
        float coefficient = -1.0f;
        int samples = -1;
        float remaining = 1.0f;
    };
    ReleaseFactor releaseFor;

    void appendFrameToOutbox();
    void drawFrame (int channelCount, bool mono);

    /** What the bar styles last drew: audio thread only. */
    struct DrawnPicture
    {
        bool valid = false;
        int style = -1, orientation = -1, channelCount = 0;
        ChannelColumns columns {};

        bool operator== (const DrawnPicture& o) const noexcept
        {
            return valid && o.valid && style == o.style && orientation == o.orientation && channelCount == o.channelCount && columns == o.columns;
        }
    };
    DrawnPicture drawn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppProcessor)
};

} // namespace ledra
