/* Drives and watches a DAW's transport over JACK MIDI with MIDI Machine
 * Control, so a test can roll, stop and locate without a display and align on
 * what the DAW reports instead of sleeping.
 *
 *   daw-transport [options] [command ...]
 * commands, sent in order once connected, one per process cycle:
 *   stop | play | locate=SECONDS (MMC locate, 30 fps timecode)
 *   raw=HEX   any one message, e.g. raw=F0002029020D0E01F7 (to check a stand-in)
 * Without --watch the program ends once the last command went out. With
 * --watch it keeps reporting what the watched ports send until SIGINT/SIGTERM:
 *   <time> mmc stop|play|deferred-play|locate HH:MM:SS:FF|other <hex>
 *   <time> clock start|continue|stop|position <sixteenths>
 *   <time> clock beat N                     the tick that starts beat N (24 ticks a beat)
 *   <time> mtc full HH:MM:SS:FF
 *   <time> connection lost from=<port>       and connected again
 *   summary ...
 * Times are seconds of the server's frame clock. */
#include "jack_event_queue.h"
#include "jack_tool.h"

#include <ctype.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Sends a list of MIDI messages through a JACK output port and prints what arrives on its input
   port. The main thread parses the arguments into a command table, activates the client, waits for
   the named ports, connects them and only then releases the commands. The process callback sends
   the commands and queues incoming events. Back in the main thread, a polling loop reports both
   directions. The threads share the event queue, two progress variables and the table of send
   times, so the table must be complete before activation. */
enum
{
    MAX_COMMANDS = 64,
    MAX_WATCHED = 4,
    MAX_BYTES = 512
};

/* One message ready to send. The text points into argv, which outlives the table, and is kept so
   the report can show the command as it was typed. */
typedef struct
{
    uint8_t bytes[MAX_BYTES];
    size_t size;
    const char* text;
} command;

static jack_client_t* client;
static jack_port_t* input;
static jack_port_t* output;
static jack_event_queue queue;
static command commands[MAX_COMMANDS];
static int command_count;
/* Stays 0 until the ports are connected; before that the callback leaves the commands alone and
   only clears its output. */
static volatile int commands_released; /* main thread: set once connected */
/* Index of the next command to send, and so also the count already sent. Only the callback changes
   it; the main loop compares it with its own count of reported commands. */
static volatile int commands_sent;     /* process thread */
static volatile jack_nframes_t sent_frames[MAX_COMMANDS];

/* Runs once per JACK cycle. Incoming events are queued first, stamped relative to the cycle's
   start frame, and all printing is left to the main thread because this callback has to meet the
   audio deadline. */
static int process (jack_nframes_t frames, void* arg)
{
    (void) arg;
    const jack_nframes_t cycle = jack_last_frame_time (client);
    jeq_push_port (&queue, jack_port_get_buffer (input, frames), cycle);

    void* out = jack_port_get_buffer (output, frames);
    /* JACK requires an output MIDI buffer to be cleared in every cycle before it is written, even
       when nothing is sent. */
    jack_midi_clear_buffer (out);

    /* one command per cycle keeps the DAW from seeing them in one batch */
    if (commands_released && commands_sent < command_count)
    {
        const command* c = &commands[commands_sent];

        /* The event goes at offset 0, so the cycle's start frame is also its send time. If the
           write fails, the index stays put and the same command is tried again next cycle. */
        if (jack_midi_event_write (out, 0, c->bytes, c->size) == 0)
        {
            /* The time is stored before the count goes up, because the main loop reads an entry as
               soon as the count covers it. */
            sent_frames[commands_sent] = cycle;
            ++commands_sent;
        }
    }

    return 0;
}

/* Turns one argument into message bytes and returns 0, or -1 if the text is unknown or malformed.
   The MMC header is written up front for stop, play and locate; raw overwrites it from byte 0, and
   the size keeps any leftover header bytes from being sent. */
static int parse_command (const char* text, command* c)
{
    static const uint8_t head[] = {0xF0, 0x7F, 0x7F, 0x06};
    memcpy (c->bytes, head, sizeof head);
    c->text = text;

    if (strcmp (text, "stop") == 0 || strcmp (text, "play") == 0)
    {
        c->bytes[4] = strcmp (text, "stop") == 0 ? 0x01 : 0x02;
        c->bytes[5] = 0xF7;
        c->size = 6;
        return 0;
    }

    if (strncmp (text, "locate=", 7) == 0)
    {
        char* end = NULL;
        const double seconds = strtod (text + 7, &end);

        /* Rejects an empty number, trailing characters, and times outside one day, since the hour
           field holds a time of day. */
        if (end == text + 7 || *end != 0 || seconds < 0 || seconds >= 24 * 3600)
            return -1;

        /* Rounds to the nearest frame: 1.99 s gives 59.7 frames and becomes 60, which is 2 s
           exactly, where plain truncation would give 59. */
        const long frames = (long) (seconds * 30.0 + 0.5);
        /* For example, locate=3661.5 is 109845 frames, which splits into 1 h, 1 min, 1 s and 15
           frames. The hour byte also carries the frame rate code in bits 5 and 6, so it becomes
           0x61. */
        const uint8_t locate[] = {0x44, 0x06, 0x01,
                                  (uint8_t) ((3 << 5) | (frames / (30 * 3600))), /* 30 fps, hours */
                                  (uint8_t) (frames / (30 * 60) % 60),
                                  (uint8_t) (frames / 30 % 60),
                                  (uint8_t) (frames % 30),
                                  0x00,
                                  0xF7};
        memcpy (c->bytes + 4, locate, sizeof locate);
        c->size = 4 + sizeof locate;
        return 0;
    }

    if (strncmp (text, "raw=", 4) == 0)
    {
        const char* hex = text + 4;
        const size_t digits = strlen (hex);

        /* Two digits make a byte, so an odd count is refused, and the length is checked before
           anything is written to the fixed array. */
        if (digits == 0 || digits % 2 != 0 || digits / 2 > MAX_BYTES)
            return -1;

        for (size_t i = 0; i < digits / 2; ++i)
        {
            const char pair[3] = {hex[2 * i], hex[2 * i + 1], 0};

            /* strtoul would accept a sign or a space, so both characters are checked as hex digits
               first. */
            if (! isxdigit ((unsigned char) pair[0]) || ! isxdigit ((unsigned char) pair[1]))
                return -1;

            c->bytes[i] = (uint8_t) strtoul (pair, NULL, 16);
        }

        c->size = digits / 2;
        return 0;
    }

    return -1;
}

/* Running totals for the summary plus the clock state needed to number beats. */
typedef struct
{
    unsigned long messages, mmc, clock_ticks, quarter_frames;
    long position; /* in clock ticks (24 a beat) while rolling, -1 when stopped */
    long sixteenths; /* last song position */
} traffic;

/* Classifies one received message, prints it if it is of interest and updates the totals. Clock
   ticks and quarter frames are only counted, apart from ticks that begin a beat, as they arrive
   too often to print. */
static void take (traffic* t, const uint8_t* d, size_t size, double time)
{
    ++t->messages;

    /* Byte 2 is the device id and is not compared, so commands to any device are reported. */
    if (size >= 6 && d[0] == 0xF0 && d[1] == 0x7F && d[3] == 0x06)
    {
        ++t->mmc;

        if (d[4] == 0x01 || d[4] == 0x02 || d[4] == 0x03)
            printf ("%.4f mmc %s\n", time, d[4] == 0x01 ? "stop" : d[4] == 0x02 ? "play" : "deferred-play");
        else if (d[4] == 0x44 && size >= 12)
            printf ("%.4f mmc locate %02d:%02d:%02d:%02d\n", time, d[7] & 0x1F, d[8], d[9], d[10]);
        else
            printf ("%.4f mmc other %02X\n", time, d[4]);

        return;
    }

    if (size == 10 && d[0] == 0xF0 && d[1] == 0x7F && d[3] == 0x01 && d[4] == 0x01)
    {
        printf ("%.4f mtc full %02d:%02d:%02d:%02d\n", time, d[5] & 0x1F, d[6], d[7], d[8]);
        return;
    }

    switch (d[0])
    {
        case 0xFA:
        case 0xFB:
            printf ("%.4f clock %s\n", time, d[0] == 0xFA ? "start" : "continue");
            /* Start counts from zero, while continue resumes from the last song position received.
               A sixteenth is 6 ticks, so position 8 resumes at tick 48, the start of beat 2. */
            t->position = d[0] == 0xFA ? 0 : 6 * t->sixteenths;
            break;
        case 0xFC:
            printf ("%.4f clock stop\n", time);
            t->position = -1;
            break;
        case 0xF2:
            if (size >= 3)
            {
                /* Song position is 14 bits, low seven first: bytes 0x10 and 0x02 give 16 + 256 =
                   272 sixteenths. */
                t->sixteenths = d[1] | (d[2] << 7);
                printf ("%.4f clock position %ld\n", time, t->sixteenths);
            }
            break;
        case 0xF8:
            ++t->clock_ticks;

            /* a tick on a beat marks where the transport is, in the DAW's own time */
            if (t->position >= 0 && t->position++ % 24 == 0)
                printf ("%.4f clock beat %ld\n", time, (t->position - 1) / 24);
            break;
        case 0xF1: ++t->quarter_frames; break;
        default: break;
    }
}

static void usage (const char* program)
{
    fprintf (stderr,
             "usage: %s [options] [stop|play|locate=SECONDS|raw=HEX ...]\n"
             "  --name NAME    JACK client name (daw-transport)\n"
             "  --to PORT      where the commands go (ardour:MMC in)\n"
             "  --from PORT    a port to watch; repeatable (ardour:MMC out)\n"
             "  --watch        keep reporting what the watched ports send\n"
             "  --wait SECONDS how long to wait for the ports (30); exit status 3 past it\n",
             program);
}

int main (int argc, char** argv)
{
    const char* name = "daw-transport";
    const char* to = "ardour:MMC in";
    const char* from[MAX_WATCHED];
    int watched = 0, watch = 0;
    double wait_seconds = 30.0;

    static const struct option options[] = {{"name", required_argument, 0, 'n'},
                                            {"to", required_argument, 0, 't'},
                                            {"from", required_argument, 0, 'f'},
                                            {"watch", no_argument, 0, 'W'},
                                            {"wait", required_argument, 0, 'w'},
                                            {"help", no_argument, 0, 'h'},
                                            {0, 0, 0, 0}};

    for (int option; (option = getopt_long (argc, argv, "n:t:f:Ww:h", options, NULL)) != -1;)
    {
        switch (option)
        {
            case 'n': name = optarg; break;
            case 't': to = optarg; break;
            case 'f':
                if (watched == MAX_WATCHED)
                {
                    fprintf (stderr, "daw-transport: at most %d --from ports\n", MAX_WATCHED);
                    return 2;
                }
                from[watched++] = optarg;
                break;
            case 'W': watch = 1; break;
            case 'w': wait_seconds = atof (optarg); break;
            default: usage (argv[0]); return option == 'h' ? 0 : 2;
        }
    }

    if (watch && watched == 0)
        from[watched++] = "ardour:MMC out";

    /* Past this check, a run without --watch has at least one command, which the exit test in the
       main loop relies on when it indexes the last send time. */
    if (! watch && optind == argc)
    {
        usage (argv[0]);
        return 2;
    }

    /* Commands are parsed before JACK is opened, so a mistyped one ends the program with status 2
       and sends nothing. */
    for (int i = optind; i < argc; ++i)
    {
        if (command_count == MAX_COMMANDS || parse_command (argv[i], &commands[command_count]) != 0)
        {
            fprintf (stderr, "daw-transport: cannot take command '%s'\n", argv[i]);
            return 2;
        }

        ++command_count;
    }

    if (jeq_init (&queue, 1 << 18) != 0)
        return 1;

    client = jt_open ("daw-transport", name, JackNullOption);

    if (client == NULL)
        return 1;

    input = jack_port_register (client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    output = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);

    if (input == NULL || output == NULL)
        return 1;

    /* From here the callback may run, so the queue, the client and both ports have to be set up
       already. */
    if (jt_activate (client, process) != 0)
        return 1;

    jt_handle_quit_signals();

    const jack_nframes_t rate = jack_get_sample_rate (client);
    struct timespec started;
    clock_gettime (CLOCK_MONOTONIC, &started);

    /* every port must exist before anything is sent, or a command could go nowhere */
    for (;;)
    {
        /* The destination only matters when there is something to send; a run that just watches
           does not wait for it. */
        int missing = command_count > 0 && jack_port_by_name (client, to) == NULL;

        for (int i = 0; i < watched; ++i)
            missing |= jack_port_by_name (client, from[i]) == NULL;

        if (! missing)
            break;

        if (quit || server_gone || jt_seconds_since (&started) > wait_seconds)
        {
            fprintf (stderr, "daw-transport: ports not there after %.0f s\n", wait_seconds);
            return 3;
        }

        jt_pause_ms (20);
    }

    for (int i = 0; i < watched; ++i)
    {
        if (jt_connect (client, from[i], jack_port_name (input)) != 0)
        {
            fprintf (stderr, "daw-transport: cannot connect %s\n", from[i]);
            return 1;
        }
    }

    if (command_count > 0 && jt_connect (client, jack_port_name (output), to) != 0)
    {
        fprintf (stderr, "daw-transport: cannot connect to %s\n", to);
        return 1;
    }

    printf ("%.4f connected\n", (double) jack_frame_time (client) / rate);
    /* Released only after connecting, since a write to an unconnected port still succeeds and
       would count as sent. */
    commands_released = 1;

    traffic t;
    memset (&t, 0, sizeof t);
    t.position = -1;
    static uint8_t data[JEQ_MAX_EVENT];
    jeq_header header;
    int reported = 0;

    while (! quit && ! server_gone)
    {
        while (reported < commands_sent)
        {
            printf ("%.4f sent %s\n", (double) sent_frames[reported] / rate, commands[reported].text);
            ++reported;
        }

        /* the cycle after the last write has delivered it */
        if (! watch && reported == command_count
            && jack_frame_time (client) > sent_frames[command_count - 1] + 2 * jack_get_buffer_size (client))
            break;

        /* a DAW may reset its ports' connections while it loads a session */
        for (int i = 0; i < watched; ++i)
        {
            /* A port that has disappeared is passed over quietly until it exists again, then
               reported and reconnected. */
            if (! jack_port_connected_to (input, from[i]) && jack_port_by_name (client, from[i]) != NULL)
            {
                printf ("%.4f connection lost from=%s\n", (double) jack_frame_time (client) / rate, from[i]);
                jack_connect (client, from[i], jack_port_name (input));
            }
        }

        while (jeq_pop (&queue, &header, data))
            take (&t, data, header.size, (double) header.frame / rate);

        jt_pause_ms (2);
    }

    if (server_gone)
    {
        fprintf (stderr, "daw-transport: the JACK server went away\n");
        return 1;
    }

    /* Stops the callback first, so the drain below picks up everything still queued and the
       summary totals no longer change. */
    jack_deactivate (client);

    while (jeq_pop (&queue, &header, data))
        take (&t, data, header.size, (double) header.frame / rate);

    if (watch)
        printf ("summary messages=%lu mmc=%lu clock_ticks=%lu quarter_frames=%lu lost=%lu\n", t.messages, t.mmc,
                t.clock_ticks, t.quarter_frames, queue.lost);

    jack_client_close (client);
    return 0;
}
