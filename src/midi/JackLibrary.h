#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
#include <jack/jack.h>
#include <jack/midiport.h>

namespace ledra
{

/** libjack's functions, loaded when the program starts using JACK MIDI, so
    that Ledra runs (with the system's MIDI) where JACK is not installed. */
struct JackLibrary
{
    /** The loaded library, or null when libjack is not on this system. */
    static const JackLibrary* get();

    decltype (&::jack_client_open) client_open;
    decltype (&::jack_client_close) client_close;
    decltype (&::jack_activate) activate;
    decltype (&::jack_deactivate) deactivate;
    decltype (&::jack_set_process_callback) set_process_callback;
    decltype (&::jack_set_port_registration_callback) set_port_registration_callback;
    decltype (&::jack_on_shutdown) on_shutdown;
    decltype (&::jack_port_register) port_register;
    decltype (&::jack_port_get_buffer) port_get_buffer;
    decltype (&::jack_port_name) port_name;
    decltype (&::jack_port_uuid) port_uuid;
    decltype (&::jack_port_by_name) port_by_name;
    decltype (&::jack_port_by_id) port_by_id;
    decltype (&::jack_port_disconnect) port_disconnect;
    decltype (&::jack_port_is_mine) port_is_mine;
    decltype (&::jack_port_connected_to) port_connected_to;
    decltype (&::jack_port_connected) port_connected;
    decltype (&::jack_get_client_name) get_client_name;
    decltype (&::jack_get_ports) get_ports;
    decltype (&::jack_free) free;
    decltype (&::jack_connect) connect;
    decltype (&::jack_midi_get_event_count) midi_get_event_count;
    decltype (&::jack_midi_event_get) midi_event_get;
    decltype (&::jack_midi_clear_buffer) midi_clear_buffer;
    decltype (&::jack_midi_event_write) midi_event_write;
    decltype (&::jack_set_error_function) set_error_function;
    decltype (&::jack_set_info_function) set_info_function;
};

} // namespace ledra
#endif
