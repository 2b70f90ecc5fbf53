#include "app/ProcessorStateKeeper.h"
#include "processor/AppProcessor.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
/** Another value the parameter can take: one step of its range away. */
float anotherValue (juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const auto current = parameter.convertFrom0to1 (parameter.getValue());
    const auto step = range.interval > 0.0f ? range.interval : (range.end - range.start) / 100.0f;
    return current + step <= range.end ? current + step : current - step;
}
} // namespace

// Every parameter the processor has, the last as much as the first: a change
// of any one alone is stored at the next check, and a check with nothing
// changed stores nothing.
TEST (ProcessorStateKeeper, StoresAChangeOfEachParameterAlone)
{
    ledra::AppProcessor processor;
    int stores = 0;
    ProcessorStateKeeper keeper (processor, [&] { ++stores; });

    keeper.check();
    EXPECT_EQ (stores, 0) << "nothing changed yet";

    const auto& parameters = processor.getParameters();
    ASSERT_GT (parameters.size(), 1);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (parameter->getName (100).toStdString());

        const auto before = stores;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (anotherValue (*parameter)));
        keeper.check();
        EXPECT_EQ (stores, before + 1) << "parameter " << i << " of " << parameters.size();

        keeper.check();
        EXPECT_EQ (stores, before + 1) << "stored again without a change";
    }
}
