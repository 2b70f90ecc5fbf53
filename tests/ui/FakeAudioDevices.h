#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace uitest
{

/** An audio device that opens without hardware: two inputs, two outputs, a
    few rates and buffer sizes. It never calls back; the settings dialog only
    needs it to open, report its setup and close. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& deviceName, const juce::String& deviceTypeName)
        : juce::AudioIODevice (deviceName, deviceTypeName) {}

    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {"Out 1", "Out 2"}; }
    juce::StringArray getInputChannelNames() override { return {"In 1", "In 2"}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {256, 512}; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override
    {
        activeInputs = inputChannels;
        activeOutputs = outputChannels;
        rate = sampleRate > 0 ? sampleRate : 44100.0;
        bufferSize = bufferSizeSamples > 0 ? bufferSizeSamples : 512;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr && callback == nullptr)
        {
            newCallback->audioDeviceAboutToStart (this);
            callback = newCallback;
        }
    }

    void stop() override
    {
        if (auto* previous = std::exchange (callback, nullptr))
            previous->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger activeInputs, activeOutputs;
    double rate = 44100.0;
    int bufferSize = 512;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type offering two fake devices. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (const juce::String& deviceTypeName, bool separateInputsAndOutputs)
        : juce::AudioIODeviceType (deviceTypeName),
          separate (separateInputsAndOutputs) {}

    void scanForDevices() override {}

    juce::StringArray getDeviceNames (bool) const override
    {
        return {getTypeName() + " Device A", getTypeName() + " Device B"};
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device == nullptr ? -1 : getDeviceNames (true).indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return separate; }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override
    {
        const auto name = inputDeviceName.isNotEmpty() ? inputDeviceName : outputDeviceName;
        return getDeviceNames (true).contains (name) ? new FakeAudioDevice (name, getTypeName()) : nullptr;
    }

private:
    bool separate;
};

/** A device manager that sees only fake device types, so the dialog's
    behaviour does not depend on the sound hardware of the machine. */
class FakeDeviceManager : public juce::AudioDeviceManager
{
public:
    struct TypeInfo
    {
        juce::String name;
        bool separateInputsAndOutputs;
    };

    explicit FakeDeviceManager (std::vector<TypeInfo> typesToOffer)
        : offeredTypes (std::move (typesToOffer)) {}

    /** Opens the first type's default device with two inputs and no outputs. */
    juce::String start() { return initialise (2, 0, nullptr, true); }

protected:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        for (const auto& type : offeredTypes)
            types.add (new FakeAudioDeviceType (type.name, type.separateInputsAndOutputs));
    }

private:
    std::vector<TypeInfo> offeredTypes;
};

} // namespace uitest
