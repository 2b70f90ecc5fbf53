/* Watches audio ports on a JACK server and reports, to the sample, where sound
 * starts and stops on each, with its peak: the event a test aligns on when a
 * DAW plays a known recording.
 *
 *   audio-watch [--name NAME] [--threshold DBFS] [--wait SECONDS] PORT...
 *   input <i> port=<name>                  once the port exists and is connected
 *   ready inputs=N rate=<Hz>
 *   <time> sound input=<i>                 first sample above the threshold
 *   <time> silence input=<i> peak_dbfs=<peak of the sound that ended>
 *   <time> connection lost input=<i>       and connected again
 *   summary input=<i> peak_dbfs=<whole run>
 * Times are seconds of the server's frame clock; silence is reported after
 * a tenth of a second below the threshold, stamped at its first quiet sample. */
#include "jack_tool.h"

#include <jack/ringbuffer.h>

#include <getopt.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

enum
{
    MAX_INPUTS = 8
};

typedef struct
{
    jack_nframes_t frame;
    int input;
    int sound; /* 1 sound started, 0 silence started */
    float peak;
} change;

typedef struct
{
    jack_port_t* port;
    int sounding;
    jack_nframes_t quiet_since; /* first quiet sample while sounding */
    jack_nframes_t quiet_run;
    float peak;       /* of the current sound */
    float run_peak;   /* of the whole run */
} input_state;

static jack_client_t* client;
static input_state inputs[MAX_INPUTS];
static int input_count;
static float threshold = 0.001f; /* -60 dBFS */
static jack_nframes_t quiet_needed;
static jack_ringbuffer_t* changes;

static void report (int input, jack_nframes_t frame, int sound, float peak)
{
    const change c = {frame, input, sound, peak};

    if (jack_ringbuffer_write_space (changes) >= sizeof c)
        jack_ringbuffer_write (changes, (const char*) &c, sizeof c);
}

static int process (jack_nframes_t frames, void* arg)
{
    (void) arg;
    const jack_nframes_t cycle = jack_last_frame_time (client);

    for (int i = 0; i < input_count; ++i)
    {
        input_state* in = &inputs[i];
        const float* samples = (const float*) jack_port_get_buffer (in->port, frames);

        for (jack_nframes_t n = 0; n < frames; ++n)
        {
            const float level = fabsf (samples[n]);

            if (level > in->run_peak)
                in->run_peak = level;

            if (level > threshold)
            {
                if (! in->sounding)
                {
                    in->sounding = 1;
                    in->peak = 0.0f;
                    report (i, cycle + n, 1, 0.0f);
                }

                in->peak = level > in->peak ? level : in->peak;
                in->quiet_run = 0;
            }
            else if (in->sounding)
            {
                if (in->quiet_run++ == 0)
                    in->quiet_since = cycle + n;

                /* a sine crosses zero: only a long quiet stretch is silence */
                if (in->quiet_run >= quiet_needed)
                {
                    in->sounding = 0;
                    report (i, in->quiet_since, 0, in->peak);
                }
            }
        }
    }

    return 0;
}

static double dbfs (float level)
{
    return level > 0.0f ? 20.0 * log10 (level) : -INFINITY;
}

static void print_changes (jack_nframes_t rate)
{
    change c;

    while (jack_ringbuffer_read_space (changes) >= sizeof c)
    {
        jack_ringbuffer_read (changes, (char*) &c, sizeof c);

        if (c.sound)
            printf ("%.4f sound input=%d\n", (double) c.frame / rate, c.input);
        else
            printf ("%.4f silence input=%d peak_dbfs=%.2f\n", (double) c.frame / rate, c.input, dbfs (c.peak));
    }
}

int main (int argc, char** argv)
{
    const char* name = "audio-watch";
    double wait_seconds = 30.0;
    static const struct option options[] = {{"name", required_argument, 0, 'n'},
                                            {"threshold", required_argument, 0, 't'},
                                            {"wait", required_argument, 0, 'w'},
                                            {"help", no_argument, 0, 'h'},
                                            {0, 0, 0, 0}};

    for (int option; (option = getopt_long (argc, argv, "n:t:w:h", options, NULL)) != -1;)
    {
        switch (option)
        {
            case 'n': name = optarg; break;
            case 't': threshold = powf (10.0f, (float) atof (optarg) / 20.0f); break;
            case 'w': wait_seconds = atof (optarg); break;
            default:
                fprintf (stderr, "usage: %s [--name NAME] [--threshold DBFS] [--wait SECONDS] PORT...\n", argv[0]);
                return option == 'h' ? 0 : 2;
        }
    }

    input_count = argc - optind;

    if (input_count < 1 || input_count > MAX_INPUTS)
    {
        fprintf (stderr, "audio-watch: give 1 to %d ports\n", MAX_INPUTS);
        return 2;
    }

    changes = jack_ringbuffer_create (1 << 16);

    if (changes == NULL)
    {
        fprintf (stderr, "audio-watch: no memory for the change queue\n");
        return 1;
    }

    client = jt_open ("audio-watch", name, JackUseExactName);

    if (client == NULL)
        return 1;

    for (int i = 0; i < input_count; ++i)
    {
        char port_name[16];
        snprintf (port_name, sizeof port_name, "in_%d", i + 1);
        inputs[i].port = jack_port_register (client, port_name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

        if (inputs[i].port == NULL)
            return 1;
    }

    const jack_nframes_t rate = jack_get_sample_rate (client);
    quiet_needed = rate / 10;

    if (jt_activate (client, process) != 0)
        return 1;

    for (int i = 0; i < input_count; ++i)
    {
        const char* source = argv[optind + i];

        for (int waited = 0; jack_port_by_name (client, source) == NULL; ++waited)
        {
            if (waited * 0.02 > wait_seconds || server_gone)
            {
                fprintf (stderr, "audio-watch: no port %s\n", source);
                return 3;
            }

            jt_pause_ms (20);
        }

        if (jt_connect (client, source, jack_port_name (inputs[i].port)) != 0)
        {
            fprintf (stderr, "audio-watch: cannot connect %s\n", source);
            return 1;
        }

        printf ("input %d port=%s\n", i, source);
    }

    jt_handle_quit_signals();
    printf ("ready inputs=%d rate=%u\n", input_count, rate);

    while (! quit && ! server_gone)
    {
        print_changes (rate);

        /* a DAW may reset its ports' connections while it loads a session */
        for (int i = 0; i < input_count; ++i)
        {
            const char* source = argv[optind + i];

            if (! jack_port_connected_to (inputs[i].port, source) && jack_port_by_name (client, source) != NULL)
            {
                printf ("%.4f connection lost input=%d\n", (double) jack_frame_time (client) / rate, i);
                jack_connect (client, source, jack_port_name (inputs[i].port));
            }
        }

        jt_pause_ms (5);
    }

    if (! server_gone)
        jack_deactivate (client);

    print_changes (rate);

    for (int i = 0; i < input_count; ++i)
        printf ("summary input=%d peak_dbfs=%.2f\n", i, dbfs (inputs[i].run_peak));

    if (! server_gone)
        jack_client_close (client);

    return server_gone ? 1 : 0;
}
