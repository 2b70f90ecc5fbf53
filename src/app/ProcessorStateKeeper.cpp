#include "app/ProcessorStateKeeper.h"

namespace ledra
{

ProcessorStateKeeper::ProcessorStateKeeper (juce::AudioProcessor& processorToKeep, std::function<void()> store)
    : processor (processorToKeep),
      storeState (std::move (store)),
      storedValues (currentValues()) {}

std::vector<float> ProcessorStateKeeper::currentValues() const
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

bool ProcessorStateKeeper::check()
{
    const auto& parameters = processor.getParameters();
    bool changed = (size_t) parameters.size() != storedValues.size();

    for (size_t i = 0; ! changed && i < storedValues.size(); ++i)
        changed = parameters.getUnchecked ((int) i)->getValue() != storedValues[i];

    if (changed)
        store();

    return changed;
}

void ProcessorStateKeeper::store()
{
    storeState();
    storedValues = currentValues();
}

} // namespace ledra
