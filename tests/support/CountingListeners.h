#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace testenv
{

/** A MIDI input callback that counts what it is given, from any thread. */
struct CountingMidiCallback : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override { ++count; }
    std::atomic<int> count {0};
};

/** A change listener that counts the change messages it hears. */
struct CountingChangeListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

} // namespace testenv
