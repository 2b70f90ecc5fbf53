// A process that arms the crash report, records a few inbound messages and
// then crashes on purpose, so a test can read the report it leaves.
#include "platform/Log.h"
#include "platform/MidiRing.h"

#include <juce_events/juce_events.h>

#include <csignal>

namespace
{
// Kept out of line so it shows as a frame of its own in the report.
[[gnu::noinline]] void crashOnPurpose (volatile int* target)
{
    *target = 42;
}
} // namespace

// The one argument, if given, is the application data directory to log in.
int main (int argc, char** argv)
{
    if (argc > 1)
        setApplicationDataDirectoryForTests (juce::File (juce::CharPointer_UTF8 (argv[1])));

    juce::ScopedJuceInitialiser_GUI juce;
    TrimmableFileLogger logger (getLogFile(), "=== crash child ===", 131072);
    juce::Logger::setCurrentLogger (&logger);
    juce::SystemStats::setApplicationCrashHandler (onFatalCrash);

    recordInboundMidi (juce::MidiMessage (0xD0, 0x35));
    recordInboundMidi (juce::MidiMessage::noteOn (1, 2, (juce::uint8) 127));
    const juce::uint8 sysex[] = {0x00, 0x00, 0x66, 0x14, 0x12, 0x00};
    recordInboundMidi (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)));

    logLine ("about to crash");
    volatile int* nowhere = nullptr;
    crashOnPurpose (nowhere);
    return 0;
}
