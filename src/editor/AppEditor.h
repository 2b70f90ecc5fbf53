#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ledra
{

class AppProcessor;

class AppEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit AppEditor (AppProcessor& processor);
    ~AppEditor() override;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    AppProcessor& appProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppEditor)
};

} // namespace ledra
