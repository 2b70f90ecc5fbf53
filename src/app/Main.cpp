#include "app/LaunchpadMeterApp.h"

START_JUCE_APPLICATION (ledra::LaunchpadMeterApp)
