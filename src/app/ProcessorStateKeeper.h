#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace ledra
{

/** Keeps the musician's choices: the processor's state is stored in the
    settings whenever a parameter changed (checked about once a second, so a
    crash loses at most that) and once more at quit. */
class ProcessorStateKeeper
{
public:
    ProcessorStateKeeper (juce::AudioProcessor& processor, std::function<void()> storeState);

    /** Stores the state when a parameter's value changed since the last
        store; true when it did. */
    bool check();

    void store();

private:
    juce::AudioProcessor& processor;
    std::function<void()> storeState;
    std::vector<float> storedValues;

    std::vector<float> currentValues() const;
};

} // namespace ledra
