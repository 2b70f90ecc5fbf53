/* One DAW's side of a Mackie Control (or, for Pro Tools, HUI) connection on a
 * JACK server, so a surface can be tried against each host's habits without
 * the host: its questions and how often it repeats them, its start-up
 * messages, how it decides to send a channel meter, record-arm notes and some
 * display noise.
 * Each profile follows that host's own surface code (see NOTES.md, "Host
 * models"); where the code does not say (a host's meter scale or ballistics)
 * the choice is written beside it.
 *
 *   daw-host --profile ardour|ardour-mc|reaper|live|bitwig|fl|cakewalk|protools
 *            [--name CLIENT] [--tracks N] [--scenario 'STEP;STEP;...'] [--all]
 *            [--ask-every MS]
 *
 * --ask-every makes the host a bad one: besides its own questions it asks
 * its question (device query, version or serial) again every MS ms for the
 * whole session, answered or not.
 *
 * Ports: CLIENT:mackie control out (host to surface) and CLIENT:mackie control
 * in (surface to host), for protools CLIENT:HUI out and CLIENT:HUI in; the
 * surface connects them. The host starts its session once both have a
 * connection, as a DAW does when the user switches the surface on with the
 * surface already there.
 *
 * The protools profile speaks HUI (the protocol notes, not Mackie Control):
 * it pings 90 00 00 once a second and takes the surface as online while it
 * answers 90 00 7F (an echo of the ping does not count), offline when a ping
 * went a second unanswered; meters A0 <strip> <side << 4 | level> for both
 * sides, on every look while not 0, then one 0; level 1-C at -60, -50, -40, -30, -20,
 * -14, -10, -8, -6, -4, -2 and 0 dBFS (C the clip); LEDs by zone and port
 * (B0 0C <zone>, B0 2C <port | 40 on>), a strip's port 7 its rec/rdy; and
 * reads the surface's switches (B0 0F <zone>, B0 2F <port | 40 pressed>):
 * zone 0A ports 0-3 channel left, bank left, channel right, bank right, and
 * port 7 of a strip's zone its rec/rdy.
 *
 * Scenario steps, run in order from the session start (levels in dBFS, -inf
 * for no signal; a track keeps its signal until told otherwise; STRIP is a
 * track, 0..N-1, whichever strip its bank puts it on):
 *   wait:SECONDS            let time pass
 *   level:STRIP:DB          set a strip's signal
 *   steady:STRIP:DB:SECONDS signal for SECONDS, then silence
 *   burst:STRIP:DB          one peak that the host's next meter reading sees,
 *                           then silence
 *   arm:STRIP:on|off        record-arm the strip's track
 *   play | stop             transport
 *   record:on|off           recording (FL flashes armed strips)
 *   await:answer[:SECONDS]  until the host has what it asks for (default 10 s)
 *   await:go[:SECONDS]      until SIGUSR1 (default 60 s): a test lets the
 *                           scenario start once the surface is ready
 *
 * Lines, times in seconds of the server's frame clock:
 *   ready profile=<p> port_out=<port> port_in=<port> rate=<Hz>
 *   <t> connected | disconnected
 *   <t> session start
 *   <t> asked <question> [expects=none] at=<ms since the session start> bytes=<hex>
 *   <t> answered <question> after <ms> ms bytes=<hex>
 *   <t> answered-again <question> bytes=<hex>      a reply no request was waiting for
 *   <t> sent meter strip=S level=L [side=0|1]      side: HUI's left or right
 *   <t> sent overload strip=S on|off
 *   <t> sent arm strip=S on|off|flash
 *   <t> sent <kind> bytes=<hex>                    everything else, with --all
 *   <t> received <hex>                             a button, fader, V-Pot or jog message it reads
 *   <t> bank first=T                               BANK or CHANNEL moved the strips to tracks T..T+7
 *   <t> armed track=T on|off                       a strip's REC/RDY armed or disarmed its track
 *   <t> unparsed <hex>                             a surface message the host would not understand
 *   <t> sent ping                                  protools: the keep-alive, once a second
 *   <t> surface online | surface offline          protools: the pings answered, or one not
 *   <t> alive after <ms> ms                        protools: the answer to the last ping
 *   <t> step N <text> | await done after <ms> ms | await timed out | scenario done
 *   summary ...                                    on SIGINT/SIGTERM, see print_summary */
#include "jack_event_queue.h"
#include "jack_tool.h"

#include <getopt.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum
{
    STRIPS = 8,
    MAX_TRACKS = 64,
    MAX_STEPS = 256,
    MAX_MESSAGE = 512,
    MAX_PENDING = 4096
};

#define SILENCE_DB (-150.0) /* what REAPER's VAL2DB gives for 0 */

typedef enum
{
    ARDOUR,
    ARDOUR_MC,
    REAPER,
    LIVE,
    BITWIG,
    FL,
    CAKEWALK,
    PROTOOLS
} profile_id;

static const struct
{
    const char* name;
    double tick_ms; /* how often the host looks at its meters */
} profiles[] = {
    [ARDOUR] = {"ardour", 100.0},       /* surface.cc periodic meter update, ~100 ms (NOTES: 99-100 ms measured) */
    [ARDOUR_MC] = {"ardour-mc", 100.0}, /* the "Mackie Control" device profile: no answer needed */
    [REAPER] = {"reaper", 1000.0 / 15}, /* Run(): 1000/csurf_rate ms; 15 Hz taken as the rate */
    [LIVE] = {"live", 100.0},           /* update_display: Live calls it every 100 ms */
    [BITWIG] = {"bitwig", 50.0},        /* flush(): Bitwig's call rate taken as 20 Hz */
    [FL] = {"fl", 48.0},                /* OnIdle: the script counts its own ticks as 48 ms */
    [CAKEWALK] = {"cakewalk", 75.0},    /* RefreshSurface at Cakewalk's 75 ms surface refresh */
    [PROTOOLS] = {"protools", 50.0},    /* HUI meters: a look every 50 ms taken */
};

#define HUI (profile == PROTOOLS)

static profile_id profile;
static int tracks = STRIPS;
static int show_all;

/* ---- JACK side: the process thread only moves bytes ---- */

static jack_client_t* client;
static jack_port_t* out_port;
static jack_port_t* in_port;
static jack_event_queue in_queue;
static jack_ringbuffer_t* out_ring;
static jack_nframes_t rate;
static volatile unsigned long cycles; /* process cycles run, written by the process thread */

static int process (jack_nframes_t frames, void* arg)
{
    (void) arg;
    ++cycles;
    jeq_push_port (&in_queue, jack_port_get_buffer (in_port, frames), jack_last_frame_time (client));

    void* out = jack_port_get_buffer (out_port, frames);
    jack_midi_clear_buffer (out);

    for (;;)
    {
        uint16_t size;

        if (jack_ringbuffer_read_space (out_ring) < sizeof size)
            break;

        jack_ringbuffer_peek (out_ring, (char*) &size, sizeof size);

        if (jack_ringbuffer_read_space (out_ring) < sizeof size + size)
            break;

        jack_midi_data_t* slot = jack_midi_event_reserve (out, 0, size);

        if (slot == NULL)
            break; /* the port buffer is full: the rest goes out next cycle */

        jack_ringbuffer_read_advance (out_ring, sizeof size);
        jack_ringbuffer_read (out_ring, (char*) slot, size);
    }

    return 0;
}

static double now (void)
{
    return (double) jack_frame_time (client) / rate;
}

static double clock_ms (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return 1000.0 * (double) t.tv_sec + 1e-6 * (double) t.tv_nsec;
}

static void print_hex (const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        printf ("%s%02X", i > 0 ? " " : "", data[i]);
}

/* ---- what went out, counted by kind ---- */

typedef enum
{
    K_METER,
    K_OVERLOAD,
    K_ARM,
    K_QUESTION,
    K_METER_MODE,
    K_LCD,
    K_TIMECODE,
    K_LED,
    K_FADER,
    K_VPOT,
    K_PING,
    K_OTHER,
    KINDS
} kind;

static const char* const kind_names[KINDS] = {"meter", "overload", "arm",  "question", "meter-mode", "lcd",
                                              "timecode", "led", "fader", "vpot",     "ping",       "other"};
static unsigned long sent_count[KINDS];
static unsigned long lost_out;

/* Into the process thread's queue; false (and counted lost) when full. */
static int put_bytes (const uint8_t* data, size_t size)
{
    const uint16_t n = (uint16_t) size;

    if (jack_ringbuffer_write_space (out_ring) < sizeof n + size)
    {
        ++lost_out;
        return 0;
    }

    jack_ringbuffer_write (out_ring, (const char*) &n, sizeof n);
    jack_ringbuffer_write (out_ring, (const char*) data, size);
    return 1;
}

static void send_bytes (kind k, const uint8_t* data, size_t size)
{
    if (! put_bytes (data, size))
        return;

    ++sent_count[k];

    if (k == K_METER && size == 3 && data[0] == 0xA0)
    {
        printf ("%.4f sent meter strip=%d level=%d side=%d\n", now(), data[1], data[2] & 0x0F, data[2] >> 4);
    }
    else if (k == K_ARM && data[0] == 0xB0)
    {
        /* a HUI LED's port: its line comes from hui_led, which knows the zone */
    }
    else if (k == K_PING)
    {
        printf ("%.4f sent ping\n", now());
    }
    else if (k == K_METER || k == K_OVERLOAD || k == K_ARM)
    {
        const int strip = k == K_ARM ? data[1] : data[1] >> 4;
        const int value = k == K_ARM ? data[2] : data[1] & 0x0F;

        if (k == K_METER)
            printf ("%.4f sent meter strip=%d level=%d\n", now(), strip, value);
        else if (k == K_OVERLOAD)
            printf ("%.4f sent overload strip=%d %s\n", now(), strip, value == 0x0E ? "on" : "off");
        else
            printf ("%.4f sent arm strip=%d %s\n", now(), strip, value == 0 ? "off" : value == 1 ? "flash" : "on");
    }
    else if (show_all && k != K_QUESTION)
    {
        printf ("%.4f sent %s bytes=", now(), kind_names[k]);
        print_hex (data, size);
        putchar ('\n');
    }
}

static void send3 (kind k, int status, int d1, int d2)
{
    const uint8_t m[3] = {(uint8_t) status, (uint8_t) (d1 & 0x7F), (uint8_t) (d2 & 0x7F)};
    send_bytes (k, m, 3);
}

/* A HUI LED: its zone, then its port with 40 when lit. */
static void hui_led (kind k, int zone, int port, int on)
{
    const uint8_t select[3] = {0xB0, 0x0C, (uint8_t) (zone & 0x7F)};
    put_bytes (select, 3); /* the pair is one LED, counted once */
    send3 (k, 0xB0, 0x2C, port | (on ? 0x40 : 0x00));

    if (k == K_ARM)
        printf ("%.4f sent arm strip=%d %s\n", now(), zone, on ? "on" : "off");
}

/* HUI's meter segments, level 1 to C (the clip) */
static int hui_level (double db)
{
    static const double segment_db[] = {-60, -50, -40, -30, -20, -14, -10, -8, -6, -4, -2, 0};
    int level = 0;

    for (int i = 0; i < 12; ++i)
        if (db >= segment_db[i])
            level = i + 1;

    return level;
}

static void send_hui_meter (int strip, int side, int level)
{
    send3 (K_METER, 0xA0, strip, side << 4 | level);
}

static void send_meter (int strip, int value)
{
    if (HUI)
    {
        send_hui_meter (strip, 0, value);
        send_hui_meter (strip, 1, value);
        return;
    }

    const uint8_t m[2] = {0xD0, (uint8_t) (strip << 4 | (value & 0x0F))};
    send_bytes (value >= 0x0E ? K_OVERLOAD : K_METER, m, 2);
}

/* F0 00 00 66 <device> <body...> F7 */
static void send_sysex (kind k, int device, const uint8_t* body, size_t size)
{
    uint8_t m[MAX_MESSAGE];

    if (size + 6 > sizeof m)
        return;

    const uint8_t head[] = {0xF0, 0x00, 0x00, 0x66, (uint8_t) device};
    memcpy (m, head, sizeof head);
    memcpy (m + 5, body, size);
    m[5 + size] = 0xF7;
    send_bytes (k, m, size + 6);
}

static void send_meter_mode (int strip, int mode)
{
    const uint8_t body[] = {0x20, (uint8_t) strip, (uint8_t) mode};
    send_sysex (K_METER_MODE, 0x14, body, sizeof body);
}

static void send_lcd (int offset, const char* text)
{
    uint8_t body[2 + 112];
    const size_t length = strlen (text) < 112 ? strlen (text) : 112;
    body[0] = 0x12;
    body[1] = (uint8_t) offset;
    memcpy (body + 2, text, length);
    send_sysex (K_LCD, 0x14, body, 2 + length);
}

/* ---- questions the host asks, and the replies it takes ---- */

static double session_ms; /* clock_ms at the session start */

typedef struct
{
    const char* name;
    uint8_t id; /* the command byte after the header */
    int expects_answer;
    unsigned long asked, answered, again;
    double pending[MAX_PENDING]; /* clock_ms of unanswered requests, oldest first */
    int pending_count;
} question;

static question questions[6];
static int question_count;

static question* add_question (const char* name, uint8_t id, int expects_answer)
{
    question* q = &questions[question_count++];
    memset (q, 0, sizeof *q);
    q->name = name;
    q->id = id;
    q->expects_answer = expects_answer;
    return q;
}

static void ask (question* q, int device)
{
    /* the device query is the bare command; version and serial requests carry a 00 */
    const uint8_t m[] = {0xF0, 0x00, 0x00, 0x66, (uint8_t) device, q->id, 0x00, 0xF7};
    const size_t size = q->id == 0x00 ? 7 : 8;
    uint8_t bytes[8];
    memcpy (bytes, m, size - 1);
    bytes[size - 1] = 0xF7;
    send_bytes (K_QUESTION, bytes, size);
    ++q->asked;

    if (q->expects_answer && q->pending_count < MAX_PENDING)
        q->pending[q->pending_count++] = clock_ms();

    /* at= is the host's own clock: a busy JACK server's frame clock can run behind */
    printf ("%.4f asked %s%s at=%.0f bytes=", now(), q->name, q->expects_answer ? "" : " expects=none",
            clock_ms() - session_ms);
    print_hex (bytes, size);
    putchar ('\n');
}

/* Each reply answers the oldest request still waiting; one with none waiting
   is a second answer to a request already answered. */
static void take_answer (question* q, const uint8_t* data, size_t size)
{
    if (q->pending_count > 0)
    {
        const double waited = clock_ms() - q->pending[0];
        memmove (q->pending, q->pending + 1, (size_t) (q->pending_count - 1) * sizeof q->pending[0]);
        --q->pending_count;
        ++q->answered;
        printf ("%.4f answered %s after %.0f ms bytes=", now(), q->name, waited);
    }
    else
    {
        ++q->again;
        printf ("%.4f answered-again %s bytes=", now(), q->name);
    }

    print_hex (data, size);
    putchar ('\n');
}

/* ---- the model's state ---- */

static int session_started;
static int active; /* the host has what it needs and sends its traffic */
static double next_tick_ms;
static int rolling, recording;
static int armed[MAX_TRACKS];

static double signal_db[MAX_TRACKS];
static double burst_db[MAX_TRACKS]; /* a peak the next meter reading sees once */

/* The surface's strips show a bank of the tracks: strip s is track
   bank_first + s. Each host moves it with the surface's BANK (8 tracks) and
   CHANNEL (one track) buttons, and keeps a bank that has a track on its
   first strip. */
static int bank_first;

static int track_on (int strip)
{
    return bank_first + strip;
}

static int has_track (int strip)
{
    return strip >= 0 && strip < STRIPS && bank_first + strip < tracks;
}

/* per-host meter state */
static double host_db[MAX_TRACKS]; /* the host's own meter value (Ardour's falls by itself) */
static int last_sent[STRIPS];      /* Ardour overload flag, Bitwig's last value, Live's last byte */
static double live_last[STRIPS];   /* Live compares the float it last sent */
static double reaper_pos[STRIPS];  /* REAPER's picture of what the surface shows, in dB */
static double reaper_last_run;
static int ardour_overload[STRIPS];
static int fl_zero_sent[STRIPS];
static int fl_vertical;
static double ask_every_ms; /* 0: the host asks only as its code does */
static int live_pro, live_refresh_countdown;
static int have_serial, have_version;
static unsigned long unparsed_count, ignored_count, understood_count;

/* protools: the pings and the surface's answers, and what each strip's
   sides last showed */
static double next_ping_ms, ping_sent_ms, max_answer_ms;
static int ping_answered = 1, surface_online, hui_zone = -1;
static unsigned long pings_sent, alive_count, offline_count;
static int hui_sent[STRIPS][2];

static question* q_device;  /* Ardour: 14 00 */
static question* q_other_device; /* Ardour: 15, 10, 11 00, for extenders and Logic Control units */
static question* q_version; /* Live: 14 13 00 */
static question* q_serial;  /* Cakewalk: 14 1A 00 */

static double reading_db (int track)
{
    double db = signal_db[track];

    if (burst_db[track] > db)
        db = burst_db[track];

    burst_db[track] = SILENCE_DB;
    return db;
}

static double clamp01 (double x)
{
    return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x;
}

/* ---- start-up traffic ---- */

static void timecode_digits (int force)
{
    static char shown[10];
    char digits[11];
    const double t = rolling ? (clock_ms() - session_ms) / 1000.0 : 0.0;
    const unsigned s = (unsigned) t % 360000u;
    snprintf (digits, sizeof digits, "%03u%02u%02u%03u", s / 3600u % 1000u, s / 60u % 60u, s % 60u,
              (unsigned) (t * 1000.0) % 1000u);

    /* controller 0x40 + i is digit i from the right */
    for (int i = 0; i < 10; ++i)
    {
        const char c = digits[9 - i];

        if (force || shown[i] != c)
        {
            send3 (K_TIMECODE, 0xB0, 0x40 + i, c);
            shown[i] = c;
        }
    }
}

static void track_names (void)
{
    if (HUI)
    {
        /* four characters a strip: F0 00 00 66 05 00 10 <strip> c c c c F7 */
        for (int s = 0; s < STRIPS; ++s)
        {
            char name[8];
            snprintf (name, sizeof name, has_track (s) ? "T%-3d" : "    ", track_on (s) + 1);
            const uint8_t body[] = {0x00, 0x10, (uint8_t) s, (uint8_t) name[0], (uint8_t) name[1], (uint8_t) name[2], (uint8_t) name[3]};
            send_sysex (K_LCD, 0x05, body, sizeof body);
        }

        return;
    }

    char line[57];
    memset (line, ' ', 56);
    line[56] = 0;

    for (int s = 0; has_track (s); ++s)
    {
        char name[16];
        snprintf (name, sizeof name, "Trk %d", track_on (s) + 1);
        memcpy (line + 7 * s, name, strlen (name));
    }

    send_lcd (0, line);
}

static void strip_leds_and_faders (void)
{
    for (int s = 0; s < STRIPS; ++s)
    {
        send3 (K_LED, 0x90, 0x18 + s, 0x00); /* select */
        send3 (K_LED, 0x90, 0x08 + s, 0x00); /* solo */
        send3 (K_LED, 0x90, 0x10 + s, 0x00); /* mute */
        send3 (K_ARM, 0x90, 0x00 + s, has_track (s) && armed[track_on (s)] ? 0x7F : 0x00);
        send3 (K_FADER, 0xE0 + s, 0x00, has_track (s) ? 0x60 : 0x00);
        send3 (K_VPOT, 0xB0, 0x30 + s, 0x16);
    }
}

static void ardour_connection_burst (void)
{
    /* Ardour resets every LED, then draws its state (NOTES: ~500 messages in 0.6 s) */
    for (int note = 0; note <= 0x73; ++note)
        send3 (note <= 7 ? K_ARM : K_LED, 0x90, note, 0x00);

    track_names();
    send_lcd (56, "  -inf  -inf  -inf  -inf  -inf  -inf  -inf  -inf");
    const uint8_t second_lcd[] = {0xF0, 0x00, 0x00, 0x67, 0x15, 0x13, 0x00, ' ', ' ', 0xF7};
    send_bytes (K_LCD, second_lcd, sizeof second_lcd);

    for (int s = 0; s <= 8; ++s)
        send3 (K_FADER, 0xE0 + s, 0x00, has_track (s) ? 0x60 : 0x00);

    for (int s = 0; s < STRIPS; ++s)
        send3 (K_VPOT, 0xB0, 0x30 + s, 0x16);

    timecode_digits (1);
    send3 (K_OTHER, 0xB0, 0x4A, '1');
    send3 (K_OTHER, 0xB0, 0x4B, ' ');

    for (int s = 0; s < STRIPS; ++s)
    {
        if (has_track (s))
        {
            send_meter_mode (s, rolling ? 0x07 : 0x00);
        }
        else
        {
            for (int i = 0; i < 4; ++i) /* strips without a track: a few zeros, then nothing */
                send_meter (s, 0);
        }
    }

    send3 (K_LED, 0x90, rolling ? 0x5E : 0x5D, 0x7F);
}

/* csurf_mcu.cpp MCUReset(): LEDs, assignment digits, the splash, then each
   strip's meter mode 5 ms apart and every overload cleared */
static void reaper_reset (void)
{
    send3 (K_LED, 0x90, 0x32, 0x00);
    send3 (K_LED, 0x90, 0x33, 0x00);
    send3 (K_LED, 0x90, 0x64, 0x00);
    send3 (K_LED, 0x90, 0x65, 0x00);
    send3 (K_OTHER, 0xB0, 0x4B, '0');
    send3 (K_OTHER, 0xB0, 0x4A, '1');

    char splash[113];
    memset (splash, ' ', 112);
    splash[112] = 0;
    memcpy (splash, "REAPER! Initializing... Please wait...", 38);
    jt_pause_ms (5);
    send_lcd (0, splash);

    for (int s = 0; s < STRIPS; ++s)
    {
        jt_pause_ms (5);
        send_meter_mode (s, 0x03);
    }

    jt_pause_ms (5);

    for (int s = 0; s < STRIPS; ++s)
        send_meter (s, 0x0F);

    /* TrackList_UpdateAllExternalSurfaces: names, faders, buttons */
    track_names();
    strip_leds_and_faders();

    for (int s = 0; s < STRIPS; ++s)
        reaper_pos[s] = -100000.0;

    reaper_last_run = 0.0;
}

/* ChannelStrip.__init__/refresh_state: meter mode 1 (signal LED; the LCD
   meter only when meters are switched on) for strips with a track, 0 without */
static void live_refresh_strips (void)
{
    for (int s = 0; s < STRIPS; ++s)
    {
        send3 (K_LED, 0x90, 0x18 + s, 0x00);
        send3 (K_LED, 0x90, 0x08 + s, 0x00);
        send3 (K_LED, 0x90, 0x10 + s, 0x00);
        send3 (K_ARM, 0x90, 0x00 + s, has_track (s) && armed[track_on (s)] ? 0x7F : 0x00);

        if (has_track (s))
        {
            send_meter_mode (s, 0x01);
            live_last[s] = -1.0;
        }
        else
        {
            send3 (K_FADER, 0xE0 + s, 0x00, 0x00);
            send3 (K_VPOT, 0xB0, 0x30 + s, 0x20);
        }
    }
}

/* MCUControlSurface.switchVuMode(VUMODE_LED): horizontal LCD meters, then
   each strip cleared and its meter mode set to "signal LED" */
static void bitwig_start (void)
{
    const uint8_t horizontal[] = {0x21, 0x00};
    send_sysex (K_METER_MODE, 0x14, horizontal, sizeof horizontal);

    for (int s = 0; s < STRIPS; ++s)
    {
        send_meter (s, 0);
        send_meter_mode (s, 0x01);
    }

    for (int s = 0; s < STRIPS; ++s)
        last_sent[s] = -1;

    track_names();
    send3 (K_OTHER, 0xB0, 0x4B, 'P');
    send3 (K_OTHER, 0xB0, 0x4A, 'N');
}

/* device_MackieCU.py OnInit(): touchless faders, backlight, click, then
   UpdateMeterMode(): overloads cleared, meters off, global mode, meters on */
static void fl_start (void)
{
    const uint8_t touchless[] = {0x0C, 0x01}, backlight[] = {0x0B, 0x02}, click[] = {0x0A, 0x01};
    send_sysex (K_OTHER, 0x14, touchless, sizeof touchless);
    send_sysex (K_OTHER, 0x14, backlight, sizeof backlight);
    send_sysex (K_OTHER, 0x14, click, sizeof click);

    for (int s = 0; s < STRIPS; ++s)
        send_meter (s, 0x0F);

    for (int s = 0; s < STRIPS; ++s)
        send_meter_mode (s, 0x00);

    const uint8_t global[] = {0x21, (uint8_t) (fl_vertical ? 1 : 0)};
    send_sysex (K_METER_MODE, 0x14, global, sizeof global);

    for (int s = 0; s < STRIPS; ++s)
        send_meter_mode (s, 0x03);

    track_names();
    strip_leds_and_faders();
}

/* OnReceivedSerialNumber plus the forced refresh that follows */
static void cakewalk_connected (void)
{
    for (int s = 0; s < STRIPS; ++s)
        send_meter_mode (s, 0x01);

    track_names();
    strip_leds_and_faders();
    timecode_digits (1);
}

/* A strip's rec/rdy LED in the host's protocol. */
static void strip_arm_led (int strip, int on)
{
    if (HUI)
        hui_led (K_ARM, strip, 7, on);
    else
        send3 (K_ARM, 0x90, strip, on ? 0x7F : 0x00);
}

/* protools on a new surface: names, each strip's LEDs (mute port 2, solo
   port 3, rec/rdy port 7) and fader (B0 0s then B0 2s), both meters at 0 */
static void protools_start (void)
{
    track_names();

    for (int s = 0; s < STRIPS; ++s)
    {
        hui_led (K_LED, s, 2, 0);
        hui_led (K_LED, s, 3, 0);
        strip_arm_led (s, has_track (s) && armed[track_on (s)]);
        send3 (K_FADER, 0xB0, 0x00 + s, has_track (s) ? 0x60 : 0x00);
        send3 (K_FADER, 0xB0, 0x20 + s, 0x00);

        for (int side = 0; side < 2; ++side)
        {
            send_hui_meter (s, side, 0);
            hui_sent[s][side] = 0;
        }
    }
}

static void go_active (void)
{
    if (active)
        return;

    active = 1;

    if (profile == ARDOUR || profile == ARDOUR_MC)
        ardour_connection_burst();
    else if (profile == CAKEWALK)
        cakewalk_connected();
}

static void start_session (void)
{
    session_started = 1;
    session_ms = clock_ms();
    next_tick_ms = session_ms + profiles[profile].tick_ms;
    printf ("%.4f session start\n", now());

    for (int t = 0; t < MAX_TRACKS; ++t)
        host_db[t] = SILENCE_DB;

    for (int s = 0; s < STRIPS; ++s)
    {
        last_sent[s] = -1;
        live_last[s] = -1.0;
        ardour_overload[s] = 0;
        fl_zero_sent[s] = 0;
    }

    switch (profile)
    {
        case ARDOUR:
        case ARDOUR_MC:
            /* mackie_control_protocol.cc: 100 ms after both ports connect, one
               question per device type it knows; only 14 is ours to answer */
            jt_pause_ms (100);
            ask (q_device, 0x14);
            {
                static const uint8_t others[] = {0x15, 0x10, 0x11};

                for (size_t i = 0; i < sizeof others; ++i)
                    ask (q_other_device, others[i]);
            }

            if (profile == ARDOUR_MC)
                go_active();

            break;

        case REAPER:
            reaper_reset();
            active = 1;
            break;

        case LIVE:
            live_refresh_strips();
            track_names();
            ask (q_version, 0x14); /* refresh_state(): request_firmware_version() */
            live_refresh_countdown = 30;
            active = 1;
            break;

        case BITWIG:
            bitwig_start();
            active = 1;
            break;

        case FL:
            fl_start();
            active = 1;
            break;

        case CAKEWALK:
            break; /* the first refresh asks */

        case PROTOOLS:
            protools_start();
            next_ping_ms = session_ms;
            active = 1;
            break;
    }
}

/* ---- one look at the meters, per host ---- */

static double ardour_deflection (double db)
{
    if (db < -70.0) return 0.0;
    if (db < -60.0) return (db + 70.0) * 0.25;
    if (db < -50.0) return (db + 60.0) * 0.5 + 2.5;
    if (db < -40.0) return (db + 50.0) * 0.75 + 7.5;
    if (db < -30.0) return (db + 40.0) * 1.5 + 15.0;
    if (db < -20.0) return (db + 30.0) * 2.0 + 30.0;
    if (db < 6.0) return (db + 20.0) * 2.5 + 50.0;
    return 115.0;
}

static void tick_ardour (double dt)
{
    /* the route's peak meter falls at Ardour's meter falloff, 13.3 dB/s
       (NOTES: the measured fall from -18 dBFS) */
    for (int track = 0; track < tracks; ++track)
    {
        const double db = reading_db (track);
        const double fallen = host_db[track] - 13.3 * dt;
        host_db[track] = db > fallen ? db : fallen;

        if (host_db[track] < SILENCE_DB)
            host_db[track] = SILENCE_DB;
    }

    for (int s = 0; has_track (s); ++s)
    {
        const double def = ardour_deflection (host_db[track_on (s)]);
        const int over = def > 100.0;

        if (over != ardour_overload[s])
        {
            ardour_overload[s] = over;
            send_meter (s, over ? 0x0E : 0x0F);
        }

        /* meter.cc send_update(): every time, changed or not */
        send_meter (s, (int) lrint (def / 115.0 * 13.0));
    }

    if (rolling)
        timecode_digits (0);
}

static void tick_reaper (double now_ms)
{
    timecode_digits (0);

    /* RunOutput(): its own model of the surface's meter falls 70 dB in
       1.4 s; a reading below that model is not sent */
    const double decay = reaper_last_run > 0.0 ? 70.0 * (now_ms - reaper_last_run) / 1400.0 : 0.0;
    reaper_last_run = now_ms;

    for (int s = 0; has_track (s); ++s)
    {
        const double pp = reading_db (track_on (s));

        if (reaper_pos[s] > -140.0)
            reaper_pos[s] -= decay;

        if (pp < reaper_pos[s])
            continue;

        reaper_pos[s] = pp;
        int v = 0x0D;

        if (pp < 0.0)
            v = pp < -70.0 ? 0 : (int) ((pp + 70.0) * 13.0 / 70.0);

        send_meter (s, v);
    }
}

static void tick_live (void)
{
    if (live_refresh_countdown > 0 && --live_refresh_countdown == 0)
    {
        /* three seconds after refresh_state(): the components again, and the
           version request once more if nothing came */
        live_refresh_strips();

        if (! have_version)
            ask (q_version, 0x14);
    }

    for (int s = 0; s < STRIPS; ++s)
    {
        if (live_pro)
            break; /* a Pro version turns meters off until the user turns them on */

        /* output_meter_level in 0..1; its dB scale is not in the script:
           taken as (dB + 70) / 76, Live's meter span of -70..+6 dB */
        const double v = has_track (s) ? clamp01 ((reading_db (track_on (s)) + 70.0) / 76.0) : 0.0;

        if (live_last[s] != v || v != 0.0)
        {
            live_last[s] = v;
            send_meter (s, (int) (v * 12.0));
        }
    }

    if (rolling)
        timecode_digits (0);
}

static void tick_bitwig (void)
{
    /* updateVUMeters(): only a changed VU value goes out, scaled to 0..13;
       Bitwig's VU scale taken as linear in dB over -60..0 */
    for (int s = 0; s < STRIPS; ++s)
    {
        const double db = has_track (s) ? reading_db (track_on (s)) : SILENCE_DB;
        const int vu = (int) lrint (clamp01 ((db + 60.0) / 60.0) * 16241.0);

        if (vu != last_sent[s])
        {
            last_sent[s] = vu;
            send_meter (s, (int) lrint (vu / 16241.0 * 13.0));
        }
    }

    if (rolling)
        timecode_digits (0);
}

static void tick_fl (void)
{
    const int meter_max = 0x0D + (fl_vertical ? 1 : 0);

    /* OnUpdateMeters() then OnIdle(): the peak since the last idle, as a
       linear peak (getTrackPeaks, 1.0 = 0 dBFS) times MeterMax; a zero is
       sent once, then no more zeros until a level came */
    for (int s = 0; s < STRIPS; ++s)
    {
        const double db = has_track (s) ? reading_db (track_on (s)) : SILENCE_DB;
        int tag = (int) lrint (pow (10.0, db / 20.0) * meter_max);
        tag = tag < 0 ? 0 : tag > meter_max ? meter_max : tag;

        if (tag == 0)
        {
            if (fl_zero_sent[s])
                continue;

            fl_zero_sent[s] = 1;
        }
        else
        {
            fl_zero_sent[s] = 0;
        }

        send_meter (s, tag);
    }

    timecode_digits (0);
}

static void tick_cakewalk (void)
{
    /* RefreshSurface(): no serial number yet, so ask again, and nothing else */
    if (! have_serial)
    {
        ask (q_serial, 0x14);
        return;
    }

    /* UpdateLevelMeters(): every strip on every refresh, 0..13; the meter
       value's scale taken as linear in dB over -60..0 */
    for (int s = 0; s < STRIPS; ++s)
    {
        const double f = has_track (s) ? clamp01 ((reading_db (track_on (s)) + 60.0) / 60.0) : 0.0;
        send_meter (s, (int) (f * 13.0));
    }

    timecode_digits (0);
}

static void tick_protools (void)
{
    /* both sides of a track's meter on every look while not 0, then one 0
       (the protocol notes do not say how often Pro Tools sends: taken) */
    for (int s = 0; s < STRIPS; ++s)
    {
        const int level = has_track (s) ? hui_level (reading_db (track_on (s))) : 0;

        for (int side = 0; side < 2; ++side)
        {
            if (level != 0 || hui_sent[s][side] != 0)
            {
                hui_sent[s][side] = level;
                send_hui_meter (s, side, level);
            }
        }
    }
}

/* A ping a second; a ping that went a second without its answer takes the
   surface offline. */
static void ping_surface (double now_ms)
{
    if (now_ms < next_ping_ms)
        return;

    if (! ping_answered && surface_online)
    {
        surface_online = 0;
        ++offline_count;
        printf ("%.4f surface offline\n", now());
    }

    send3 (K_PING, 0x90, 0x00, 0x00);
    ++pings_sent;
    ping_sent_ms = now_ms;
    ping_answered = 0;
    next_ping_ms += 1000.0;

    if (next_ping_ms < now_ms)
        next_ping_ms = now_ms + 1000.0;
}

static void host_tick (double now_ms)
{
    const double dt = profiles[profile].tick_ms / 1000.0;

    switch (profile)
    {
        case ARDOUR:
        case ARDOUR_MC:
            if (active)
                tick_ardour (dt);
            break;
        case REAPER: tick_reaper (now_ms); break;
        case LIVE: tick_live(); break;
        case BITWIG: tick_bitwig(); break;
        case FL: tick_fl(); break;
        case CAKEWALK: tick_cakewalk(); break;
        case PROTOOLS: tick_protools(); break;
    }

    /* a peak the host did not look at in time is gone */
    for (int track = 0; track < MAX_TRACKS; ++track)
        burst_db[track] = SILENCE_DB;
}

/* ---- what the surface sends back ---- */

static void send_arm (int track);

/* The surface's bank, channel and record-ready buttons, pressed: the bank
   moves, or the strip's track is armed or disarmed; the strips then show the
   tracks of the new bank, whose meters follow from the next look. */
static void surface_button (int note)
{
    int first = bank_first;

    switch (note)
    {
        case 0x2E: first -= STRIPS; break; /* BANK left */
        case 0x2F: first += STRIPS; break; /* BANK right */
        case 0x30: first -= 1; break;      /* CHANNEL left */
        case 0x31: first += 1; break;      /* CHANNEL right */
        default:
            if (note >= 0x00 && note < STRIPS && has_track (note))
            {
                const int track = track_on (note);
                armed[track] = ! armed[track];
                printf ("%.4f armed track=%d %s\n", now(), track, armed[track] ? "on" : "off");
                send_arm (track);
            }
            return;
    }

    const int last_first = tracks > STRIPS ? tracks - STRIPS : 0;
    first = first < 0 ? 0 : first > last_first ? last_first : first;

    if (first == bank_first)
        return;

    bank_first = first;
    printf ("%.4f bank first=%d\n", now(), bank_first);

    /* the strips now show other tracks: what each host last sent them is no guide */
    for (int s = 0; s < STRIPS; ++s)
    {
        last_sent[s] = -1;
        live_last[s] = -1.0;
        reaper_pos[s] = -100000.0;
        fl_zero_sent[s] = 0;
        ardour_overload[s] = 0;
        hui_sent[s][0] = hui_sent[s][1] = -1;
        strip_arm_led (s, has_track (s) && armed[track_on (s)]);

        if (! has_track (s))
            send_meter (s, 0);
    }

    track_names();
}

static int is_mackie_sysex (const uint8_t* d, size_t n)
{
    return n >= 7 && d[0] == 0xF0 && d[1] == 0x00 && d[2] == 0x00 && d[3] == 0x66 && d[n - 1] == 0xF7;
}

/* Buttons, faders, V-Pots and the jog wheel are what every host reads from a
   surface; anything else is left to the profile. */
static int is_surface_control (const uint8_t* d, size_t n)
{
    const int status = d[0] & 0xF0;
    return (status == 0x90 && n == 3) || (status == 0x80 && n == 3) || (status == 0xE0 && n == 3)
           || (status == 0xB0 && n == 3);
}

static void unparsed (const uint8_t* d, size_t n)
{
    ++unparsed_count;
    printf ("%.4f unparsed ", now());
    print_hex (d, n);
    putchar ('\n');
}

/* What a HUI host reads from its surface: the ping's answer, and switches
   as a zone then a port. Anything else (an echo of the ping, a port with no
   zone before it, Mackie Control) it cannot read. */
static void take_hui (const uint8_t* d, size_t n)
{
    const int zone = hui_zone;
    hui_zone = -1;

    if (n == 3 && d[0] == 0x90 && d[1] == 0x00 && d[2] == 0x7F)
    {
        ++understood_count;
        ++alive_count;

        if (! ping_answered)
        {
            ping_answered = 1;
            const double waited = clock_ms() - ping_sent_ms;
            max_answer_ms = waited > max_answer_ms ? waited : max_answer_ms;
            printf ("%.4f alive after %.0f ms\n", now(), waited);
        }

        if (! surface_online)
        {
            surface_online = 1;
            printf ("%.4f surface online\n", now());
        }

        return;
    }

    const int zone_select = n == 3 && d[0] == 0xB0 && d[1] == 0x0F;
    const int port_message = n == 3 && d[0] == 0xB0 && d[1] == 0x2F;

    if (! zone_select && ! (port_message && zone >= 0))
    {
        unparsed (d, n);
        return;
    }

    ++understood_count;
    printf ("%.4f received ", now());
    print_hex (d, n);
    putchar ('\n');

    if (zone_select)
    {
        hui_zone = d[2];
        return;
    }

    const int port = d[2] & 0x0F;

    if (! active || (d[2] & 0x40) == 0)
        return; /* a release */

    /* the Mackie Control's notes for the same buttons, which surface_button moves by */
    static const int moves[4] = {0x30, 0x2E, 0x31, 0x2F};

    if (zone == 0x0A && port <= 3)
        surface_button (moves[port]);
    else if (zone < STRIPS && port == 7)
        surface_button (zone);
}

static void take_from_surface (const uint8_t* d, size_t n)
{
    if (n == 0)
        return;

    const int mackie = is_mackie_sysex (d, n);

    if (HUI)
    {
        take_hui (d, n);
        return;
    }

    switch (profile)
    {
        case ARDOUR:
        case ARDOUR_MC:
            /* surface.cc handle_midi_sysex(): 01 from an MCU turns the surface
               on; other SysEx is "MCP: unknown sysex" */
            if (mackie && d[4] == 0x14 && d[5] == 0x01)
            {
                take_answer (q_device, d, n);
                go_active();
                return;
            }
            break;

        case REAPER:
            /* OnMCUReset(): the power-on message with serial "XYZ..." resets */
            if (mackie && n >= 9 && d[4] == 0x14 && d[5] == 0x01 && d[6] == 0x58 && d[7] == 0x59 && d[8] == 0x5A)
            {
                ++understood_count;
                printf ("%.4f surface reset\n", now());
                reaper_reset();
                return;
            }
            break;

        case LIVE:
            /* MackieControl.receive_midi(): 12 bytes with 14 at [5]; the second
               version byte above '2' means a Pro unit */
            if (mackie && n == 12 && d[5] == 0x14)
            {
                take_answer (q_version, d, n);
                have_version = 1;
                live_pro = d[7] > 50;

                if (live_pro)
                    printf ("%.4f version says pro: meters off\n", now());

                return;
            }
            break;

        case CAKEWALK:
            /* MackieControlBase.cpp MidiInLongMsg(): 1B at [5], device type at
               [4], seven serial bytes from [6]; a wake-up (01) forgets it */
            if (mackie && d[5] == 0x1B)
            {
                take_answer (q_serial, d, n);
                have_serial = 1;
                go_active();
                return;
            }

            if (mackie && d[5] == 0x01)
            {
                ++understood_count;
                printf ("%.4f surface woke up: asking again\n", now());
                have_serial = 0;
                active = 0;
                return;
            }

            /* MidiInShortMsg(): nothing counts before the serial number */
            if (! active && is_surface_control (d, n))
            {
                ++ignored_count;
                return;
            }
            break;

        case BITWIG:
        case FL:
        case PROTOOLS:
            break;
    }

    if (is_surface_control (d, n))
    {
        ++understood_count;
        printf ("%.4f received ", now());
        print_hex (d, n);
        putchar ('\n');

        if (active && n == 3 && d[0] == 0x90 && d[2] == 0x7F)
            surface_button (d[1]);

        return;
    }

    unparsed (d, n);
}

/* ---- scenario ---- */

typedef enum
{
    S_WAIT,
    S_LEVEL,
    S_STEADY,
    S_BURST,
    S_ARM,
    S_PLAY,
    S_STOP,
    S_RECORD,
    S_AWAIT,
    S_GO
} step_type;

typedef struct
{
    step_type type;
    int strip, on;
    double db, seconds;
    char text[64];
} step;

static step steps[MAX_STEPS];
static int step_count;

static int parse_db (const char* text, double* db)
{
    if (strcmp (text, "-inf") == 0 || strcmp (text, "silence") == 0)
    {
        *db = SILENCE_DB;
        return 0;
    }

    char* end;
    *db = strtod (text, &end);
    return *end == 0 && end != text ? 0 : -1;
}

static int parse_step (const char* text, step* st)
{
    char buffer[64], *field[5] = {0};
    int fields = 0;
    snprintf (buffer, sizeof buffer, "%s", text);
    snprintf (st->text, sizeof st->text, "%s", text);

    char* rest = NULL;

    for (char* p = strtok_r (buffer, ":", &rest); p != NULL && fields < 5; p = strtok_r (NULL, ":", &rest))
        field[fields++] = p;

    if (fields == 0)
        return -1;

    const char* verb = field[0];
    st->strip = fields > 1 ? atoi (field[1]) : 0;

    if (strcmp (verb, "wait") == 0 && fields == 2)
    {
        st->type = S_WAIT;
        st->seconds = atof (field[1]);
        return 0;
    }

    if ((strcmp (verb, "level") == 0 && fields == 3) || (strcmp (verb, "burst") == 0 && fields == 3))
    {
        st->type = verb[0] == 'l' ? S_LEVEL : S_BURST;
        return st->strip >= 0 && st->strip < tracks ? parse_db (field[2], &st->db) : -1;
    }

    if (strcmp (verb, "steady") == 0 && fields == 4)
    {
        st->type = S_STEADY;
        st->seconds = atof (field[3]);
        return st->strip >= 0 && st->strip < tracks ? parse_db (field[2], &st->db) : -1;
    }

    if ((strcmp (verb, "arm") == 0 && fields == 3) || (strcmp (verb, "record") == 0 && fields == 2))
    {
        const char* value = field[fields - 1];
        st->type = verb[0] == 'a' ? S_ARM : S_RECORD;
        st->on = strcmp (value, "on") == 0;
        return (st->on || strcmp (value, "off") == 0) && st->strip >= 0 && st->strip < tracks ? 0 : -1;
    }

    if (strcmp (verb, "play") == 0 || strcmp (verb, "stop") == 0)
    {
        st->type = verb[0] == 'p' ? S_PLAY : S_STOP;
        return fields == 1 ? 0 : -1;
    }

    if (strcmp (verb, "await") == 0 && fields >= 2
        && (strcmp (field[1], "answer") == 0 || strcmp (field[1], "go") == 0))
    {
        st->type = field[1][0] == 'a' ? S_AWAIT : S_GO;
        st->seconds = fields > 2 ? atof (field[2]) : st->type == S_AWAIT ? 10.0 : 60.0;
        return 0;
    }

    return -1;
}

static int parse_scenario (const char* text)
{
    char* copy = strdup (text);
    char* rest = NULL;

    for (char* p = strtok_r (copy, "; \t\n", &rest); p != NULL; p = strtok_r (NULL, "; \t\n", &rest))
    {
        if (step_count == MAX_STEPS || parse_step (p, &steps[step_count]) != 0)
        {
            fprintf (stderr, "daw-host: bad scenario step '%s'\n", p);
            free (copy);
            return -1;
        }

        ++step_count;
    }

    free (copy);
    return 0;
}

/* A track's arm LED, where its strip is in the bank. */
static void send_arm (int track)
{
    const int strip = track - bank_first;

    if (strip < 0 || strip >= STRIPS)
        return;

    /* FL flashes an armed strip while recording; the others light it */
    const int value = ! armed[track] ? 0x00 : profile == FL && recording ? 0x01 : 0x7F;

    if (HUI)
        strip_arm_led (strip, armed[track]);
    else
        send3 (K_ARM, 0x90, strip, value);
}

static void set_transport (int roll)
{
    rolling = roll;

    /* Ardour's meter mode follows the transport (meter.cc
       notify_metering_state_changed) */
    if ((profile == ARDOUR || profile == ARDOUR_MC) && active)
        for (int s = 0; has_track (s); ++s)
            send_meter_mode (s, roll ? 0x07 : 0x00);

    if (HUI)
    {
        /* the transport's zone 0E: play port 4, stop port 3 (taken) */
        hui_led (K_LED, 0x0E, 4, roll);
        hui_led (K_LED, 0x0E, 3, ! roll);
        return;
    }

    send3 (K_LED, 0x90, 0x5E, roll ? 0x7F : 0x00);
    send3 (K_LED, 0x90, 0x5D, roll ? 0x00 : 0x7F);
}

/* The host has what it asks for, or asks for nothing it needs. */
static int host_satisfied (void)
{
    switch (profile)
    {
        case ARDOUR: return active;
        case LIVE: return have_version;
        case CAKEWALK: return have_serial;
        default: return 1;
    }
}

static volatile sig_atomic_t go;

static void on_go_signal (int signal_number)
{
    (void) signal_number;
    go = 1;
}

static int current_step;
static double step_until_ms; /* the running wait, steady or await ends here */
static double step_started_ms;
static int step_running;

/* Starts steps until one takes time; returns when it must wait. */
static void run_scenario (double now_ms)
{
    while (current_step < step_count)
    {
        step* st = &steps[current_step];

        if (step_running)
        {
            if (st->type == S_AWAIT || st->type == S_GO)
            {
                if (st->type == S_AWAIT ? host_satisfied() : go)
                    printf ("%.4f await done after %.0f ms\n", now(), now_ms - step_started_ms);
                else if (now_ms < step_until_ms)
                    return;
                else
                    printf ("%.4f await timed out\n", now());
            }
            else if (now_ms < step_until_ms)
            {
                return;
            }
            else if (st->type == S_STEADY)
            {
                signal_db[st->strip] = SILENCE_DB;
            }

            step_running = 0;
            ++current_step;

            if (current_step == step_count)
                printf ("%.4f scenario done\n", now());

            continue;
        }

        printf ("%.4f step %d %s\n", now(), current_step + 1, st->text);
        step_started_ms = now_ms;
        step_until_ms = now_ms + 1000.0 * st->seconds;

        switch (st->type)
        {
            case S_WAIT: break;
            case S_LEVEL: signal_db[st->strip] = st->db; break;
            case S_STEADY: signal_db[st->strip] = st->db; break;
            case S_BURST:
                burst_db[st->strip] = st->db;
                signal_db[st->strip] = SILENCE_DB;
                break;
            case S_ARM:
                armed[st->strip] = st->on;

                if (active)
                    send_arm (st->strip);

                break;
            case S_RECORD:
                recording = st->on;

                if (active)
                    for (int track = 0; track < tracks; ++track)
                        if (armed[track])
                            send_arm (track);

                if (HUI)
                    hui_led (K_LED, 0x0E, 5, st->on); /* record, port 5 (taken) */
                else
                    send3 (K_LED, 0x90, 0x5F, st->on ? 0x7F : 0x00);
                break;
            case S_PLAY: set_transport (1); break;
            case S_STOP: set_transport (0); break;
            case S_AWAIT: break;
            case S_GO: break;
        }

        if (st->type == S_WAIT || st->type == S_STEADY || st->type == S_AWAIT || st->type == S_GO)
        {
            step_running = 1;
            continue;
        }

        ++current_step;

        if (current_step == step_count)
            printf ("%.4f scenario done\n", now());
    }
}

/* --ask-every: the profile's question once more, whatever came back */
static void ask_again (void)
{
    switch (profile)
    {
        case ARDOUR:
        case ARDOUR_MC: ask (q_device, 0x14); break;
        case LIVE: ask (q_version, 0x14); break;
        case CAKEWALK: ask (q_serial, 0x14); break;
        case REAPER:
        case BITWIG:
        case FL:
        case PROTOOLS: break;
    }
}

/* ---- summary ---- */

static void print_summary (void)
{
    printf ("summary profile=%s started=%d active=%d unparsed=%lu understood=%lu ignored=%lu lost_in=%lu lost_out=%lu",
            profiles[profile].name, session_started, active, unparsed_count, understood_count, ignored_count,
            in_queue.lost, lost_out);

    for (int k = 0; k < KINDS; ++k)
        printf (" %s=%lu", kind_names[k], sent_count[k]);

    putchar ('\n');

    if (HUI)
        printf ("summary hui pings=%lu alive=%lu offline=%lu online=%d max_answer_ms=%.0f\n", pings_sent, alive_count,
                offline_count, surface_online, max_answer_ms);

    for (int i = 0; i < question_count; ++i)
    {
        const question* q = &questions[i];

        if (q->asked == 0 && q->again == 0)
            continue;

        /* once per request: every request answered, and no answer twice */
        printf ("summary question=%s id=%02X asked=%lu answered=%lu unanswered=%d again=%lu once_per_request=%s\n",
                q->name, q->id, q->asked, q->answered, q->pending_count, q->again,
                q->asked > 0 && q->pending_count == 0 && q->again == 0 ? "yes" : "no");
    }
}

static void usage (const char* program)
{
    fprintf (stderr,
             "usage: %s --profile ardour|ardour-mc|reaper|live|bitwig|fl|cakewalk|protools [options]\n"
             "  --name CLIENT      JACK client name (daw-host)\n"
             "  --tracks N         tracks 0..N-1, up to 64; the strips show 8 of them (8)\n"
             "  --scenario STEPS   steps separated by ';' or blanks (see the file's head)\n"
             "  --fl-vertical      FL's vertical meter mode (levels up to 0x0E)\n"
             "  --all              a line for every message sent\n"
             "  --ask-every MS     ask the profile's question again every MS ms, answered or not\n",
             program);
}

int main (int argc, char** argv)
{
    const char* name = "daw-host";
    const char* profile_name = NULL;
    const char* scenario = "";

    static const struct option options[] = {{"profile", required_argument, 0, 'p'},
                                            {"name", required_argument, 0, 'n'},
                                            {"tracks", required_argument, 0, 't'},
                                            {"scenario", required_argument, 0, 's'},
                                            {"fl-vertical", no_argument, 0, 'v'},
                                            {"all", no_argument, 0, 'a'},
                                            {"ask-every", required_argument, 0, 'e'},
                                            {"help", no_argument, 0, 'h'},
                                            {0, 0, 0, 0}};

    for (int option; (option = getopt_long (argc, argv, "p:n:t:s:vae:h", options, NULL)) != -1;)
    {
        switch (option)
        {
            case 'p': profile_name = optarg; break;
            case 'n': name = optarg; break;
            case 't': tracks = atoi (optarg); break;
            case 's': scenario = optarg; break;
            case 'v': fl_vertical = 1; break;
            case 'a': show_all = 1; break;
            case 'e': ask_every_ms = atof (optarg); break;
            default: usage (argv[0]); return option == 'h' ? 0 : 2;
        }
    }

    int found = 0;

    for (size_t i = 0; profile_name != NULL && i < sizeof profiles / sizeof profiles[0]; ++i)
    {
        if (strcmp (profile_name, profiles[i].name) == 0)
        {
            profile = (profile_id) i;
            found = 1;
        }
    }

    if (! found || tracks < 0 || tracks > MAX_TRACKS)
    {
        usage (argv[0]);
        return 2;
    }

    if (parse_scenario (scenario) != 0)
        return 2;

    q_device = add_question ("device-query", 0x00, 1);
    q_other_device = add_question ("other-device-query", 0x00, 0);
    q_version = add_question ("version", 0x13, 1);
    q_serial = add_question ("serial", 0x1A, 1);

    for (int track = 0; track < MAX_TRACKS; ++track)
    {
        signal_db[track] = SILENCE_DB;
        burst_db[track] = SILENCE_DB;
    }

    out_ring = jack_ringbuffer_create (1 << 20);

    if (jeq_init (&in_queue, 1 << 20) != 0 || out_ring == NULL)
    {
        fprintf (stderr, "daw-host: no memory for the queues\n");
        return 1;
    }

    client = jt_open ("daw-host", name, JackUseExactName);

    if (client == NULL)
        return 1;

    out_port = jack_port_register (client, HUI ? "HUI out" : "mackie control out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    in_port = jack_port_register (client, HUI ? "HUI in" : "mackie control in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);

    if (out_port == NULL || in_port == NULL)
    {
        fprintf (stderr, "daw-host: cannot register ports\n");
        return 1;
    }

    if (jt_activate (client, process) != 0)
    {
        fprintf (stderr, "daw-host: cannot activate the client\n");
        return 1;
    }

    jt_handle_quit_signals();
    jt_handle_signal (SIGUSR1, on_go_signal);
    rate = jack_get_sample_rate (client);
    printf ("ready profile=%s port_out=%s port_in=%s rate=%u\n", profiles[profile].name, jack_port_name (out_port),
            jack_port_name (in_port), rate);

    int connected = 0;
    unsigned long connected_cycle = 0;
    static uint8_t data[JEQ_MAX_EVENT];
    jeq_header header;

    while (! quit && ! server_gone)
    {
        const int both = jack_port_connected (out_port) > 0 && jack_port_connected (in_port) > 0;

        if (both != connected)
        {
            connected = both;
            printf ("%.4f %s\n", now(), both ? "connected" : "disconnected");

            connected_cycle = cycles;

            if (both && session_started && (profile == ARDOUR || profile == ARDOUR_MC))
            {
                /* Ardour asks again on every new connection (NOTES: 104-120 ms) */
                active = 0;
                jt_pause_ms (100);
                ask (q_device, 0x14);

                if (profile == ARDOUR_MC)
                    go_active();
            }
        }

        /* a new connection carries data only once the server's graph has it:
           the session starts a few cycles later, so nothing of it is lost */
        if (connected && ! session_started && cycles - connected_cycle >= 3)
            start_session();

        while (jeq_pop (&in_queue, &header, data))
            take_from_surface (data, header.size);

        if (session_started)
        {
            const double now_ms = clock_ms();

            if (now_ms >= next_tick_ms)
            {
                host_tick (now_ms);
                next_tick_ms += profiles[profile].tick_ms;

                /* a stalled machine catches up without a burst of ticks */
                if (next_tick_ms < now_ms)
                    next_tick_ms = now_ms + profiles[profile].tick_ms;
            }

            if (HUI)
                ping_surface (now_ms);

            run_scenario (now_ms);

            static double next_ask_ms;

            if (ask_every_ms > 0.0 && now_ms >= next_ask_ms)
            {
                next_ask_ms = now_ms + ask_every_ms;
                ask_again();
            }
        }

        jt_pause_ms (1);
    }

    if (server_gone)
        fprintf (stderr, "daw-host: the JACK server went away\n");
    else
        jack_deactivate (client);

    while (jeq_pop (&in_queue, &header, data))
        take_from_surface (data, header.size);

    print_summary();

    if (! server_gone)
        jack_client_close (client);

    return server_gone ? 1 : 0;
}
