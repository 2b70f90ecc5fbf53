#include "editor/AppEditor.h"

#include "processor/AppProcessor.h"

namespace ledra
{

AppEditor::AppEditor (AppProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      appProcessor (processorToEdit)
{
    setSize (640, 445);
    startTimer (16);
}

AppEditor::~AppEditor()
{
    stopTimer();
}

void AppEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFF5F3EE));
}

void AppEditor::timerCallback()
{
    repaint();
}

} // namespace ledra
