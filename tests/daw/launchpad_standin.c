/* A Launchpad of the Mini MK3 / X / Pro MK3 family on a JACK server: its MIDI
 * port's input takes every message as the device would (launchpad_model.c)
 * and reports each one, so a test script can assert on the mode and the
 * picture; with --out-port the port's output sends what the device sends
 * back: its answer to the device inquiry, and the buttons a script presses
 * by writing "press <LED index>" and "release <LED index>" lines to the
 * stand-in's standard input, or to the named pipe --commands names. SIGINT/SIGTERM print a summary and end the
 * program.
 *
 * Its ports appear on the client once it is running, as a device's do on a
 * bridge (a2jmidid, PipeWire's ALSA bridge) that is already there. With
 * --drop-first N the first N messages reach nobody, as on a connection whose
 * first cycles a peer does not take yet.
 *
 * Lines, times in seconds of the server's frame clock:
 *   ready port=<port> [out=<port>] model=<key> rate=<Hz> mode=live
 *   <time> sent <what> bytes=..
 *   <time> n=<seq> took|ignored <what> [entries=N] mode=<mode> unparsed_total=N [bytes=..] [lit=.. grid=..]
 *   <time> n=<seq> dropped bytes=..                with --drop-first
 *   summary mode=<mode> taken=N unparsed=N live_lighting=N lost=N lit=.. grid=.. [top=.. side=..]
 * lit: 8 rows from the top, '/' between rows, '#' lit, '.' dark.
 * grid: the same pads as tokens of lp_light_format, ',' between pads. */
#include "jack_event_queue.h"
#include "jack_tool.h"
#include "launchpad_model.h"

#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <fcntl.h>
#include <poll.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static jack_client_t* client;
static jack_port_t* input;
static jack_port_t* output;
static jack_event_queue queue;
static jack_ringbuffer_t* outgoing; /* size byte, then the message: main thread to process thread */

/* The ports are registered while the client runs: the process thread reads
   each pointer atomically and takes a port from the cycle it is there. */
static int process (jack_nframes_t frames, void* arg)
{
    (void) arg;
    jack_port_t* const in = __atomic_load_n (&input, __ATOMIC_ACQUIRE);
    jack_port_t* const out = __atomic_load_n (&output, __ATOMIC_ACQUIRE);

    if (in != NULL)
        jeq_push_port (&queue, jack_port_get_buffer (in, frames), jack_last_frame_time (client));

    if (out != NULL)
    {
        void* buffer = jack_port_get_buffer (out, frames);
        jack_midi_clear_buffer (buffer);
        uint8_t size = 0;

        while (jack_ringbuffer_peek (outgoing, (char*) &size, 1) == 1 && jack_ringbuffer_read_space (outgoing) >= 1u + size)
        {
            jack_midi_data_t* room = jack_midi_event_reserve (buffer, 0, size);

            if (room == NULL)
                break; /* the next cycle */

            jack_ringbuffer_read_advance (outgoing, 1);
            jack_ringbuffer_read (outgoing, (char*) room, size);
        }
    }

    return 0;
}

/* What the device sends back goes out on the next cycle, in order. */
static void send_back (const uint8_t* data, size_t size, const char* what, jack_nframes_t rate)
{
    if (output == NULL || size == 0 || size > 255 || jack_ringbuffer_write_space (outgoing) < 1 + size)
        return;

    const uint8_t length = (uint8_t) size;
    jack_ringbuffer_write (outgoing, (const char*) &length, 1);
    jack_ringbuffer_write (outgoing, (const char*) data, size);
    printf ("%.4f sent %s bytes=", (double) jack_frame_time (client) / rate, what);

    for (size_t i = 0; i < size; ++i)
        printf ("%02X", data[i]);

    putchar ('\n');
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
                    unsigned long sequence, int quiet, int answer)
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

    if (device->reply_size > 0 && answer)
        send_back (device->reply, device->reply_size, result == LP_TOOK_INQUIRY ? "inquiry-answer" : result == LP_TOOK_READBACK ? "readback-answer" : "layout-report", rate);
}

/* "press 93" or "release 93" from the script: what the button sends. */
static void button_command (const lp_device* device, const char* line, jack_nframes_t rate)
{
    char verb[16];
    int index = 0;

    if (sscanf (line, "%15s %d", verb, &index) != 2 || (strcmp (verb, "press") != 0 && strcmp (verb, "release") != 0))
    {
        fprintf (stderr, "lp-standin: unknown command: %s", line);
        return;
    }

    uint8_t bytes[3];
    const size_t size = lp_button (device, index, strcmp (verb, "press") == 0, bytes);
    char what[32];
    snprintf (what, sizeof what, "%s:%d", verb, index);

    if (size == 0)
        printf ("%.4f sent nothing for %s\n", (double) jack_frame_time (client) / rate, what);
    else
        send_back (bytes, size, what, rate);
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
             "usage: %s [--name CLIENT] [--port PORT] [--out-port PORT] [--model mini|x|pro] [--bootloader]\n"
             "          [--no-answer] [--drop-first N] [--commands FIFO] [--connect SOURCE] [--quiet]\n"
             "  --name        JACK client name (lp-standin)\n"
             "  --port        name of the MIDI input port (midi_in)\n"
             "  --out-port    also a MIDI output port of this name: answers and buttons\n"
             "  --model       the model it is (mini)\n"
             "  --bootloader  running its bootloader: answers the inquiry, takes nothing else\n"
             "  --no-answer   leaves the device inquiry and the readbacks unanswered\n"
             "  --drop-first  the first N messages reach nobody\n"
             "  --commands    read the button presses from this named pipe, not stdin\n"
             "  --connect     connect this output port to ours once it exists\n"
             "  --quiet       report only ignored messages, mode changes and the summary\n",
             program);
}

int main (int argc, char** argv)
{
    const char* name = "lp-standin";
    const char* port_name = "midi_in";
    const char* out_port_name = NULL;
    const char* source = NULL;
    lp_model model = LP_MINI_MK3;
    int quiet = 0, bootloader = 0, answer = 1, drop_first = 0;
    const char* commands_path = NULL;

    static const struct option options[] = {{"name", required_argument, 0, 'n'},
                                            {"port", required_argument, 0, 'p'},
                                            {"out-port", required_argument, 0, 'o'},
                                            {"model", required_argument, 0, 'm'},
                                            {"bootloader", no_argument, 0, 'b'},
                                            {"no-answer", no_argument, 0, 'a'},
                                            {"drop-first", required_argument, 0, 'd'},
                                            {"commands", required_argument, 0, 'C'},
                                            {"connect", required_argument, 0, 'c'},
                                            {"quiet", no_argument, 0, 'q'},
                                            {"help", no_argument, 0, 'h'},
                                            {0, 0, 0, 0}};

    for (int option; (option = getopt_long (argc, argv, "n:p:o:m:bad:C:c:qh", options, NULL)) != -1;)
    {
        switch (option)
        {
            case 'n': name = optarg; break;
            case 'p': port_name = optarg; break;
            case 'o': out_port_name = optarg; break;
            case 'm':
                if (! lp_model_by_key (optarg, &model))
                {
                    fprintf (stderr, "lp-standin: no model '%s' (mini, x or pro)\n", optarg);
                    return 2;
                }
                break;
            case 'b': bootloader = 1; break;
            case 'a': answer = 0; break;
            case 'd': drop_first = atoi (optarg); break;
            case 'C': commands_path = optarg; break;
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

    if (jt_activate (client, process) != 0)
    {
        fprintf (stderr, "lp-standin: cannot activate the client\n");
        return 1;
    }

    /* The answering side first: a program that sees the input takes the
       device over and looks for its way back at once. */
    if (out_port_name != NULL)
    {
        outgoing = jack_ringbuffer_create (1 << 16);
        jack_port_t* const port = jack_port_register (client, out_port_name, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput | JackPortIsTerminal, 0);

        if (outgoing == NULL || port == NULL)
        {
            fprintf (stderr, "lp-standin: cannot register port '%s'\n", out_port_name);
            return 1;
        }

        __atomic_store_n (&output, port, __ATOMIC_RELEASE);
    }

    jack_port_t* const port = jack_port_register (client, port_name, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal, 0);

    if (port == NULL)
    {
        fprintf (stderr, "lp-standin: cannot register port '%s'\n", port_name);
        return 1;
    }

    __atomic_store_n (&input, port, __ATOMIC_RELEASE);

    jt_handle_quit_signals();

    const jack_nframes_t rate = jack_get_sample_rate (client);
    lp_device device;
    lp_device_init_as (&device, model, bootloader);
    printf ("ready port=%s%s%s model=%s rate=%u mode=%s\n", jack_port_name (input), output != NULL ? " out=" : "",
            output != NULL ? jack_port_name (output) : "", lp_facts (model)->key, rate, mode_name (&device));

    /* the script's button presses, read without waiting (poll: stdin may be shared) */
    int commands_open = 1;
    int commands_fd = STDIN_FILENO;
    char command[128];

    /* read-write, so opening the pipe waits for no writer and it never ends */
    if (commands_path != NULL && (commands_fd = open (commands_path, O_RDWR)) < 0)
    {
        fprintf (stderr, "lp-standin: cannot open %s\n", commands_path);
        return 1;
    }
    size_t command_length = 0;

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
            if (drop_first > 0)
            {
                --drop_first;
                printf ("%.4f n=%lu dropped", (double) header.frame / rate, ++sequence);
                print_bytes (data, header.size);
                putchar ('\n');
                continue;
            }

            report (&device, &header, data, rate, ++sequence, quiet, answer);
            continue;
        }

        char c;
        struct pollfd pending = {commands_fd, POLLIN, 0};

        if (commands_open && poll (&pending, 1, 0) == 1 && (commands_open = read (commands_fd, &c, 1) == 1))
        {
            if (command_length < sizeof command - 1)
                command[command_length++] = c;

            if (c == '\n')
            {
                command[command_length] = '\0';
                button_command (&device, command, rate);
                command_length = 0;
            }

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
        report (&device, &header, data, rate, ++sequence, quiet, 0);

    summary (&device);

    if (! server_gone)
        jack_client_close (client);

    return server_gone ? 1 : 0;
}
