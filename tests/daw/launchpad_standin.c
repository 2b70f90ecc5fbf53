/* A Launchpad Mini MK3 on a JACK server: one MIDI input port that takes every
 * message as the device would (launchpad_model.c) and reports each one, so a
 * test script can assert on the mode and the picture. SIGINT/SIGTERM print a
 * summary and end the program.
 *
 * Lines, times in seconds of the server's frame clock:
 *   ready port=<port> rate=<Hz> mode=live
 *   <time> n=<seq> took|ignored <what> [entries=N] mode=<mode> unparsed_total=N [bytes=..] [lit=.. grid=..]
 *   summary mode=<mode> taken=N unparsed=N live_lighting=N lost=N lit=.. grid=.. [top=.. side=..]
 * lit: 8 rows from the top, '/' between rows, '#' lit, '.' dark.
 * grid: the same pads as tokens of lp_light_format, ',' between pads. */
#include "jack_event_queue.h"
#include "jack_tool.h"
#include "launchpad_model.h"

#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>

static jack_client_t* client;
static jack_port_t* input;
static jack_event_queue queue;

static int process (jack_nframes_t frames, void* arg)
{
    (void) arg;
    jeq_push_port (&queue, jack_port_get_buffer (input, frames), jack_last_frame_time (client));
    return 0;
}

static const char* mode_name (const lp_device* device)
{
    return device->mode == LP_MODE_PROGRAMMER ? "programmer" : "live";
}

static void print_tokens (const char* label, const lp_device* device, const int* indices, int count)
{
    printf (" %s=", label);

    for (int i = 0; i < count; ++i)
    {
        char token[16];
        lp_light_format (&device->leds[indices[i]], token, sizeof token);
        printf ("%s%s", i > 0 ? "," : "", token);
    }
}

static void print_picture (const lp_device* device)
{
    if (device->mode != LP_MODE_PROGRAMMER)
    {
        fputs (" lit=live grid=live", stdout);
        return;
    }

    fputs (" lit=", stdout);

    for (int row = 0; row < 8; ++row)
    {
        fputs (row > 0 ? "/" : "", stdout);

        for (int column = 0; column < 8; ++column)
            putchar (lp_light_is_dark (&device->leds[lp_pad_index (row, column)]) ? '.' : '#');
    }

    fputs (" grid=", stdout);

    for (int row = 0; row < 8; ++row)
    {
        fputs (row > 0 ? "/" : "", stdout);

        for (int column = 0; column < 8; ++column)
        {
            char token[16];
            lp_light_format (&device->leds[lp_pad_index (row, column)], token, sizeof token);
            printf ("%s%s", column > 0 ? "," : "", token);
        }
    }
}

static void print_bytes (const uint8_t* data, size_t size)
{
    const size_t shown = size < 32 ? size : 32;
    fputs (" bytes=", stdout);

    for (size_t i = 0; i < shown; ++i)
        printf ("%02X", data[i]);

    fputs (shown < size ? "..." : "", stdout);
}

static void report (lp_device* device, const jeq_header* header, const uint8_t* data, jack_nframes_t rate,
                    unsigned long sequence, int quiet)
{
    const lp_mode before = device->mode;
    int entries = 0;
    const lp_result result = lp_device_take (device, data, header->size, &entries);
    const int ignored = lp_result_is_ignored (result);

    if (quiet && ! ignored && device->mode == before)
        return;

    printf ("%.4f n=%lu %s %s", (double) header->frame / rate, sequence, ignored ? "ignored" : "took",
            lp_result_name (result));

    if (result == LP_TOOK_LIGHTING || result == LP_TOOK_LIGHTING_LIVE)
        printf (" entries=%d", entries);

    printf (" mode=%s unparsed_total=%lu", mode_name (device), device->unparsed);

    if (ignored)
        print_bytes (data, header->size);

    if (result == LP_TOOK_LAYOUT || result == LP_TOOK_LIGHTING)
        print_picture (device);

    putchar ('\n');
}

static void summary (const lp_device* device)
{
    printf ("summary mode=%s taken=%lu unparsed=%lu live_lighting=%lu lost=%lu", mode_name (device), device->taken,
            device->unparsed, device->live_lighting, queue.lost);
    print_picture (device);

    if (device->mode == LP_MODE_PROGRAMMER)
    {
        const int top[] = {91, 92, 93, 94, 95, 96, 97, 98, 99};
        const int side[] = {89, 79, 69, 59, 49, 39, 29, 19};
        print_tokens ("top", device, top, 9);
        print_tokens ("side", device, side, 8);
    }

    putchar ('\n');
}

static void usage (const char* program)
{
    fprintf (stderr,
             "usage: %s [--name CLIENT] [--port PORT] [--connect SOURCE] [--quiet]\n"
             "  --name     JACK client name (lp-standin)\n"
             "  --port     name of the MIDI input port (midi_in)\n"
             "  --connect  connect this output port to ours once it exists\n"
             "  --quiet    report only ignored messages, mode changes and the summary\n",
             program);
}

int main (int argc, char** argv)
{
    const char* name = "lp-standin";
    const char* port_name = "midi_in";
    const char* source = NULL;
    int quiet = 0;

    static const struct option options[] = {{"name", required_argument, 0, 'n'},
                                            {"port", required_argument, 0, 'p'},
                                            {"connect", required_argument, 0, 'c'},
                                            {"quiet", no_argument, 0, 'q'},
                                            {"help", no_argument, 0, 'h'},
                                            {0, 0, 0, 0}};

    for (int option; (option = getopt_long (argc, argv, "n:p:c:qh", options, NULL)) != -1;)
    {
        switch (option)
        {
            case 'n': name = optarg; break;
            case 'p': port_name = optarg; break;
            case 'c': source = optarg; break;
            case 'q': quiet = 1; break;
            default: usage (argv[0]); return option == 'h' ? 0 : 2;
        }
    }

    if (jeq_init (&queue, 1 << 20) != 0)
    {
        fprintf (stderr, "lp-standin: no memory for the event queue\n");
        return 1;
    }

    client = jt_open ("lp-standin", name, JackUseExactName);

    if (client == NULL)
        return 1;

    input = jack_port_register (client, port_name, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal, 0);

    if (input == NULL)
    {
        fprintf (stderr, "lp-standin: cannot register port '%s'\n", port_name);
        return 1;
    }

    if (jt_activate (client, process) != 0)
    {
        fprintf (stderr, "lp-standin: cannot activate the client\n");
        return 1;
    }

    jt_handle_quit_signals();

    const jack_nframes_t rate = jack_get_sample_rate (client);
    lp_device device;
    lp_device_init (&device);
    printf ("ready port=%s rate=%u mode=%s\n", jack_port_name (input), rate, mode_name (&device));

    int connected = source == NULL;
    static uint8_t data[JEQ_MAX_EVENT];
    unsigned long sequence = 0;
    jeq_header header;

    while (! quit && ! server_gone)
    {
        if (! connected && jack_port_by_name (client, source) != NULL)
        {
            if (jt_connect (client, source, jack_port_name (input)) != 0)
            {
                fprintf (stderr, "lp-standin: cannot connect %s\n", source);
                return 1;
            }

            connected = 1;
            printf ("connected from=%s\n", source);
        }

        if (jeq_pop (&queue, &header, data))
        {
            report (&device, &header, data, rate, ++sequence, quiet);
            continue;
        }

        jt_pause_ms (2);
    }

    if (server_gone)
        fprintf (stderr, "lp-standin: the JACK server went away\n");
    else
        jack_deactivate (client);

    /* what arrived before the end still counts */
    while (jeq_pop (&queue, &header, data))
        report (&device, &header, data, rate, ++sequence, quiet);

    summary (&device);

    if (! server_gone)
        jack_client_close (client);

    return server_gone ? 1 : 0;
}
