/* A minimal Mackie Control surface on a JACK server, to watch what a DAW
 * sends: it connects to the DAW's Mackie ports, answers the device query as a
 * Mackie Control Universal Pro would, and reports meters, transport LEDs and
 * a summary of all traffic. SIGUSR1 disconnects and reconnects both ports;
 * SIGINT/SIGTERM print the summary and end the program.
 *
 * Lines, times in seconds of the server's frame clock:
 *   ready port_in=<port> port_out=<port> rate=<Hz>
 *   <time> connected | disconnected | connection lost (then it connects again)
 *   <time> no query, connecting again   with --requery
 *   <time> query id=<hex>            the DAW asks who the surface is
 *   <time> answer id=14              our reply went out
 *   <time> meter strip=<0..7> level=<0..13>
 *   <time> overload strip=<0..7> on|off
 *   <time> led <play|stop|record|rewind|forward> on|off|flash
 *   <time> arm strip=<0..7> on|off|flash   the REC/RDY LED of a strip
 *   <time> timecode <display>        with --timecode, on every change
 *   <time> midi <hex>                with --all, every message
 *   summary ...                      see print_summary */
#include "jack_event_queue.h"
#include "jack_tool.h"

#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum
{
    STRIPS = 8,
    DEVICE_ID = 0x14 /* Mackie Control Universal Pro */
};

static const uint8_t query[] = {0xF0, 0x00, 0x00, 0x66, DEVICE_ID, 0x00, 0xF7};
/* serial and challenge are any 7-bit bytes; the host only checks the header and the 01 */
static const uint8_t answer[] = {0xF0, 0x00, 0x00, 0x66, DEVICE_ID, 0x01, 'P', 'R', 'O', 'B', 'E', '0', '1',
                                 0x11, 0x22, 0x33, 0x44, 0xF7};

static jack_client_t* client;
static jack_port_t* input;
static jack_port_t* output;
static jack_event_queue queue;
static volatile int answer_queries = 1;
static volatile int answer_pending;
static volatile unsigned long answers_sent;
static volatile jack_nframes_t last_answer_frame;
static volatile sig_atomic_t reconnect;

static int process (jack_nframes_t frames, void* arg)
{
    (void) arg;
    void* in = jack_port_get_buffer (input, frames);
    const jack_nframes_t cycle = jack_last_frame_time (client);
    jeq_push_port (&queue, in, cycle);

    if (answer_queries)
    {
        const uint32_t count = jack_midi_get_event_count (in);

        for (uint32_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event;

            if (jack_midi_event_get (&event, in, i) == 0 && event.size == sizeof query
                && memcmp (event.buffer, query, sizeof query) == 0)
                answer_pending = 1;
        }
    }

    void* out = jack_port_get_buffer (output, frames);
    jack_midi_clear_buffer (out);

    if (answer_pending && jack_midi_event_write (out, 0, answer, sizeof answer) == 0)
    {
        answer_pending = 0;
        last_answer_frame = cycle;
        ++answers_sent;
    }

    return 0;
}

static void on_reconnect_signal (int signal_number)
{
    (void) signal_number;
    reconnect = 1;
}

typedef struct
{
    unsigned long meters;
    double first, last, gap_sum;
    int level, max_level;
    unsigned long overload_on, overload_off;
} strip_stats;

typedef struct
{
    unsigned long messages, queries, meters, notes, controllers, faders, sysex, other;
    double first_message, last_message, first_meter;
    strip_stats strips[STRIPS];
    char timecode[11];
} traffic;

static void print_hex (const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        printf ("%s%02X", i > 0 ? " " : "", data[i]);
}

static const char* led_name (int note)
{
    switch (note)
    {
        case 0x5B: return "rewind";
        case 0x5C: return "forward";
        case 0x5D: return "stop";
        case 0x5E: return "play";
        case 0x5F: return "record";
        default: return NULL;
    }
}

/* The timecode display: controller 0x40 + i is digit i from the right. */
static int update_timecode (traffic* t, int controller, int value)
{
    const int digit = controller - 0x40;
    int c = value & 0x3F;
    c = c < 0x20 ? c + 0x40 : c;
    const char shown = (char) c;

    if (t->timecode[9 - digit] == shown)
        return 0;

    t->timecode[9 - digit] = shown;
    return 1;
}

static void note_meter (traffic* t, double time, int value, int show)
{
    const int strip = value >> 4, level = value & 0x0F;
    strip_stats* s = &t->strips[strip];

    if (level == 0x0E || level == 0x0F)
    {
        ++*(level == 0x0E ? &s->overload_on : &s->overload_off);

        if (show)
            printf ("%.4f overload strip=%d %s\n", time, strip, level == 0x0E ? "on" : "off");

        return;
    }

    if (t->meters++ == 0)
        t->first_meter = time;

    if (s->meters++ > 0)
        s->gap_sum += time - s->last;
    else
        s->first = time;

    s->last = time;
    s->level = level;
    s->max_level = level > s->max_level ? level : s->max_level;

    if (show)
        printf ("%.4f meter strip=%d level=%d\n", time, strip, level);
}

static void take (traffic* t, const uint8_t* data, size_t size, double time, int all, int show_timecode, int show_meters)
{
    if (t->messages++ == 0)
        t->first_message = time;

    t->last_message = time;

    if (all)
    {
        printf ("%.4f midi ", time);
        print_hex (data, size);
        putchar ('\n');
    }

    if (size == 0)
        return;

    const int status = data[0] & 0xF0;

    if (data[0] == 0xF0)
    {
        ++t->sysex;

        if (size == 7 && data[1] == 0x00 && data[2] == 0x00 && data[3] == 0x66 && data[5] == 0x00 && data[6] == 0xF7)
        {
            ++t->queries;
            printf ("%.4f query id=%02X\n", time, data[4]);
        }
    }
    else if (status == 0xD0 && size >= 2)
    {
        note_meter (t, time, data[1], show_meters);
    }
    else if (status == 0x90 && size >= 3)
    {
        ++t->notes;
        const char* name = led_name (data[1]);

        if (data[1] <= 0x07)
            printf ("%.4f arm strip=%d %s\n", time, data[1], data[2] == 0 ? "off" : data[2] == 1 ? "flash" : "on");
        else if (name != NULL)
            printf ("%.4f led %s %s\n", time, name, data[2] == 0 ? "off" : data[2] == 1 ? "flash" : "on");
    }
    else if (status == 0xB0 && size >= 3)
    {
        ++t->controllers;

        if (data[1] >= 0x40 && data[1] <= 0x49 && update_timecode (t, data[1], data[2]) && show_timecode)
            printf ("%.4f timecode %s\n", time, t->timecode);
    }
    else if (status == 0xE0)
    {
        ++t->faders;
    }
    else
    {
        ++t->other;
    }
}

static void print_summary (const traffic* t)
{
    const double span = t->last_message - t->first_message;
    printf ("summary messages=%lu rate=%.1f/s non_meter_rate=%.1f/s queries=%lu answers=%lu meters=%lu notes=%lu controllers=%lu "
            "faders=%lu sysex=%lu other=%lu lost=%lu",
            t->messages, span > 0 ? (double) (t->messages - 1) / span : 0.0,
            span > 0 ? (double) (t->messages - t->meters) / span : 0.0, t->queries, answers_sent, t->meters,
            t->notes, t->controllers, t->faders, t->sysex, t->other, queue.lost);

    if (t->meters > 0)
        printf (" first_meter=%.4f", t->first_meter);

    putchar ('\n');

    for (int strip = 0; strip < STRIPS; ++strip)
    {
        const strip_stats* s = &t->strips[strip];

        if (s->meters == 0 && s->overload_on == 0 && s->overload_off == 0)
            continue;

        printf ("summary strip=%d meters=%lu mean_gap_ms=%.1f last_level=%d max_level=%d overload_on=%lu "
                "overload_off=%lu\n",
                strip, s->meters, s->meters > 1 ? 1000.0 * s->gap_sum / (double) (s->meters - 1) : 0.0, s->level,
                s->max_level, s->overload_on, s->overload_off);
    }
}

static int connect_ports (const char* daw_out, const char* daw_in, int listen_only)
{
    if (jt_connect (client, daw_out, jack_port_name (input)) != 0)
        return -1;

    return listen_only ? 0 : jt_connect (client, jack_port_name (output), daw_in);
}

static double now (void)
{
    return (double) jack_frame_time (client) / jack_get_sample_rate (client);
}

static void usage (const char* program)
{
    fprintf (stderr,
             "usage: %s [options]\n"
             "  --name NAME      JACK client name (mcu-probe)\n"
             "  --daw-out PORT   the DAW's Mackie output (ardour:mackie control out)\n"
             "  --daw-in PORT    the DAW's Mackie input (ardour:mackie control in)\n"
             "  --no-answer      do not answer the device query\n"
             "  --listen         connect only the DAW's output: watch beside another surface\n"
             "  --wait SECONDS   how long to wait for the DAW's ports (60); exit status 3 past it\n"
             "  --quiet-meters   count meters without a line each\n"
             "  --timecode       report the timecode display on every change\n"
             "  --requery SECONDS  connect again when no query came this long after connecting\n"
             "  --all            report every message in hex\n",
             program);
}

int main (int argc, char** argv)
{
    const char* name = "mcu-probe";
    const char* daw_out = "ardour:mackie control out";
    const char* daw_in = "ardour:mackie control in";
    int listen_only = 0, all = 0, show_timecode = 0, show_meters = 1;
    double wait_seconds = 60.0, requery = 0.0;

    static const struct option options[] = {{"name", required_argument, 0, 'n'},
                                            {"daw-out", required_argument, 0, 'o'},
                                            {"daw-in", required_argument, 0, 'i'},
                                            {"no-answer", no_argument, 0, 'N'},
                                            {"listen", no_argument, 0, 'l'},
                                            {"wait", required_argument, 0, 'w'},
                                            {"quiet-meters", no_argument, 0, 'q'},
                                            {"timecode", no_argument, 0, 't'},
                                            {"all", no_argument, 0, 'a'},
                                            {"requery", required_argument, 0, 'r'},
                                            {"help", no_argument, 0, 'h'},
                                            {0, 0, 0, 0}};

    for (int option; (option = getopt_long (argc, argv, "n:o:i:Nlw:qtar:h", options, NULL)) != -1;)
    {
        switch (option)
        {
            case 'n': name = optarg; break;
            case 'o': daw_out = optarg; break;
            case 'i': daw_in = optarg; break;
            case 'N': answer_queries = 0; break;
            case 'l': listen_only = 1; answer_queries = 0; break;
            case 'w': wait_seconds = atof (optarg); break;
            case 'q': show_meters = 0; break;
            case 't': show_timecode = 1; break;
            case 'a': all = 1; break;
            case 'r': requery = atof (optarg); break;
            default: usage (argv[0]); return option == 'h' ? 0 : 2;
        }
    }

    if (jeq_init (&queue, 1 << 20) != 0)
    {
        fprintf (stderr, "mcu-probe: no memory for the event queue\n");
        return 1;
    }

    client = jt_open ("mcu-probe", name, JackUseExactName);

    if (client == NULL)
        return 1;

    input = jack_port_register (client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    output = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);

    if (input == NULL || output == NULL)
    {
        fprintf (stderr, "mcu-probe: cannot register ports\n");
        return 1;
    }

    if (jt_activate (client, process) != 0)
    {
        fprintf (stderr, "mcu-probe: cannot activate the client\n");
        return 1;
    }

    jt_handle_quit_signals();
    jt_handle_signal (SIGUSR1, on_reconnect_signal);

    const jack_nframes_t rate = jack_get_sample_rate (client);
    printf ("ready port_in=%s port_out=%s rate=%u\n", jack_port_name (input), jack_port_name (output), rate);

    struct timespec started;
    clock_gettime (CLOCK_MONOTONIC, &started);
    int connected = 0;
    double connected_time = 0.0;
    unsigned long queries_at_connect = 0;
    unsigned long answers_reported = 0;
    traffic t;
    memset (&t, 0, sizeof t);
    memset (t.timecode, ' ', 10);
    static uint8_t data[JEQ_MAX_EVENT];
    jeq_header header;
    int status_code = 0;

    while (! quit && ! server_gone)
    {
        if (! connected)
        {
            if (jack_port_by_name (client, daw_out) != NULL
                && (listen_only || jack_port_by_name (client, daw_in) != NULL))
            {
                if (connect_ports (daw_out, daw_in, listen_only) != 0)
                {
                    fprintf (stderr, "mcu-probe: cannot connect to %s / %s\n", daw_out, daw_in);
                    status_code = 1;
                    break;
                }

                connected = 1;
                connected_time = now();
                queries_at_connect = t.queries;
                printf ("%.4f connected\n", connected_time);
            }
            else
            {
                if (jt_seconds_since (&started) > wait_seconds)
                {
                    fprintf (stderr, "mcu-probe: no ports %s / %s after %.0f s\n", daw_out, daw_in, wait_seconds);
                    status_code = 3;
                    break;
                }
            }
        }

        /* Ardour may miss a connection made while it loads a session and then
           never asks; a new connection makes it ask */
        if (requery > 0 && connected && ! listen_only && t.queries == queries_at_connect
            && now() - connected_time > requery)
        {
            printf ("%.4f no query, connecting again\n", now());
            reconnect = 1;
        }

        if (reconnect && connected)
        {
            reconnect = 0;
            jack_disconnect (client, daw_out, jack_port_name (input));

            if (! listen_only)
                jack_disconnect (client, jack_port_name (output), daw_in);

            connected = 0;
            printf ("%.4f disconnected\n", now());
            jt_pause_ms (500);
            continue;
        }

        /* a DAW may reset its ports' connections while it loads a session (Ardour
           does so for its tracks); nothing tells a client that it was cut off */
        if (connected && (! jack_port_connected_to (input, daw_out)
                          || (! listen_only && ! jack_port_connected_to (output, daw_in))))
        {
            connected = 0;
            printf ("%.4f connection lost\n", now());
            continue;
        }

        int idle = 1;

        while (jeq_pop (&queue, &header, data))
        {
            take (&t, data, header.size, (double) header.frame / rate, all, show_timecode, show_meters);
            idle = 0;
        }

        if (answers_sent != answers_reported)
        {
            answers_reported = answers_sent;
            printf ("%.4f answer id=%02X\n", (double) last_answer_frame / rate, DEVICE_ID);
        }

        if (idle)
        {
            jt_pause_ms (2);
        }
    }

    if (server_gone)
    {
        fprintf (stderr, "mcu-probe: the JACK server went away\n");
        status_code = 1;
    }
    else
    {
        jack_deactivate (client);
    }

    while (jeq_pop (&queue, &header, data))
        take (&t, data, header.size, (double) header.frame / rate, all, show_timecode, show_meters);

    print_summary (&t);

    if (! server_gone)
        jack_client_close (client);

    return status_code;
}
