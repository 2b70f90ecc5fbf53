/* A DAW's side of a Mackie Control connection that asks the surface who it
 * is on every process cycle (F0 00 00 66 14 00 F7, about 94 times a second
 * at 512 frames and 48 kHz), as a host stuck in its handshake does. Ports:
 * CLIENT:mackie control out (host to surface) and CLIENT:mackie control in;
 * the surface connects them.
 *
 *   query-flood [--name CLIENT] [--seconds N]
 *
 * Lines: "ready port_out=<port> port_in=<port>", then "flooding" once the
 * surface is connected, then after N seconds of asking (default 10)
 * "summary asked=<n> answered=<n>" and the program ends. */
#include "jack_tool.h"

#include <jack/midiport.h>

#include <getopt.h>
#include <stdatomic.h>
#include <stdlib.h>

static const jack_midi_data_t query[] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7};

static jack_client_t* client;
static jack_port_t* out_port;
static jack_port_t* in_port;
static atomic_int asking;
static atomic_ulong asked, answered;

static int process (jack_nframes_t frames, void* arg)
{
    (void) arg;
    void* out = jack_port_get_buffer (out_port, frames);
    jack_midi_clear_buffer (out);

    if (atomic_load (&asking) && jack_midi_event_write (out, 0, query, sizeof query) == 0)
        atomic_fetch_add (&asked, 1);

    void* in = jack_port_get_buffer (in_port, frames);
    const jack_nframes_t count = jack_midi_get_event_count (in);

    for (jack_nframes_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event;

        /* the reply: F0 00 00 66 14 01 ... */
        if (jack_midi_event_get (&event, in, i) == 0 && event.size > 6 && event.buffer[0] == 0xF0 && event.buffer[5] == 0x01)
            atomic_fetch_add (&answered, 1);
    }

    return 0;
}

int main (int argc, char** argv)
{
    const char* name = "query-flood";
    double seconds = 10.0;
    static const struct option options[] = {{"name", required_argument, NULL, 'n'}, {"seconds", required_argument, NULL, 's'}, {0, 0, 0, 0}};

    for (int c; (c = getopt_long (argc, argv, "", options, NULL)) != -1;)
    {
        if (c == 'n')
            name = optarg;
        else if (c == 's')
            seconds = atof (optarg);
        else
        {
            fprintf (stderr, "usage: %s [--name CLIENT] [--seconds N]\n", argv[0]);
            return 2;
        }
    }

    jt_handle_quit_signals();

    if ((client = jt_open (argv[0], name, JackNullOption)) == NULL)
        return 1;

    out_port = jack_port_register (client, "mackie control out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    in_port = jack_port_register (client, "mackie control in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);

    if (out_port == NULL || in_port == NULL || jt_activate (client, process) != 0)
    {
        fprintf (stderr, "%s: cannot register or activate\n", argv[0]);
        return 1;
    }

    printf ("ready port_out=%s port_in=%s\n", jack_port_name (out_port), jack_port_name (in_port));

    /* The surface connects both ports; the flood starts once it has. */
    while (! quit && ! server_gone && (jack_port_connected (out_port) == 0 || jack_port_connected (in_port) == 0))
        jt_pause_ms (20);

    printf ("flooding\n");
    atomic_store (&asking, 1);
    struct timespec start;
    clock_gettime (CLOCK_MONOTONIC, &start);

    while (! quit && ! server_gone && jt_seconds_since (&start) < seconds)
        jt_pause_ms (50);

    atomic_store (&asking, 0);
    jt_pause_ms (200); /* the last answers */
    printf ("summary asked=%lu answered=%lu\n", atomic_load (&asked), atomic_load (&answered));
    jack_client_close (client);
    return 0;
}
