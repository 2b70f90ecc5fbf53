#include "midi/JackLibrary.h"

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>

namespace ledra
{

namespace
{
    const JackLibrary* load()
    {
        void* handle = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);

        if (handle == nullptr)
            return nullptr;

        static JackLibrary library;
        bool complete = true;

        const auto bind = [&] (auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (handle, name));
            complete = complete && function != nullptr;
        };

        bind (library.client_open, "jack_client_open");
        bind (library.client_close, "jack_client_close");
        bind (library.activate, "jack_activate");
        bind (library.deactivate, "jack_deactivate");
        bind (library.set_process_callback, "jack_set_process_callback");
        bind (library.set_port_registration_callback, "jack_set_port_registration_callback");
        bind (library.on_shutdown, "jack_on_shutdown");
        bind (library.port_register, "jack_port_register");
        bind (library.port_get_buffer, "jack_port_get_buffer");
        bind (library.port_name, "jack_port_name");
        bind (library.port_uuid, "jack_port_uuid");
        bind (library.port_by_name, "jack_port_by_name");
        bind (library.port_by_id, "jack_port_by_id");
        bind (library.port_disconnect, "jack_port_disconnect");
        bind (library.port_is_mine, "jack_port_is_mine");
        bind (library.port_connected_to, "jack_port_connected_to");
        bind (library.port_connected, "jack_port_connected");
        bind (library.get_client_name, "jack_get_client_name");
        bind (library.get_ports, "jack_get_ports");
        bind (library.free, "jack_free");
        bind (library.connect, "jack_connect");
        bind (library.midi_get_event_count, "jack_midi_get_event_count");
        bind (library.midi_event_get, "jack_midi_event_get");
        bind (library.midi_clear_buffer, "jack_midi_clear_buffer");
        bind (library.midi_event_write, "jack_midi_event_write");
        bind (library.set_error_function, "jack_set_error_function");
        bind (library.set_info_function, "jack_set_info_function");

        return complete ? &library : nullptr;
    }
} // namespace

const JackLibrary* JackLibrary::get()
{
    static const JackLibrary* library = load();
    return library;
}

} // namespace ledra
#endif
