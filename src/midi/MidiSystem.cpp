#include "midi/MidiSystem.h"

#include "midi/JackMidiDevices.h"
#include "midi/JuceMidiDevices.h"

namespace ledra
{

MidiSystem MidiSystem::choose()
{
    MidiSystem system;

#if JUCE_LINUX || JUCE_BSD
    if (auto jack = JackMidiDevices::connect ("Ledra MIDI"))
    {
        system.devices = std::move (jack);
        system.description = "MIDI: JACK MIDI ports (a JACK server is running)";
        return system;
    }
#endif

    system.juceMidi = JuceMidi::createSystem();
    system.devices = std::make_unique<JuceMidiDevices> (*system.juceMidi);
    system.description = "MIDI: the system's MIDI devices (no JACK server running)";
    return system;
}

} // namespace ledra
