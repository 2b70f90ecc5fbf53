/* What the JACK programs here share: they run on a server a script started,
 * report line by line, and on SIGINT/SIGTERM or the server's end leave their
 * main loop to print a summary. Each program is one file, so the two flags
 * live here. */
#pragma once

#include <jack/jack.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static volatile sig_atomic_t quit;
static volatile sig_atomic_t server_gone;

static inline void jt_on_quit_signal (int signal_number)
{
    (void) signal_number;
    quit = 1;
}

static inline void jt_on_shutdown (void* arg)
{
    (void) arg;
    server_gone = 1;
}

static inline void jt_handle_signal (int signal_number, void (*handler) (int))
{
    struct sigaction action;
    memset (&action, 0, sizeof action);
    action.sa_handler = handler;
    sigaction (signal_number, &action, NULL);
}

static inline void jt_handle_quit_signals (void)
{
    jt_handle_signal (SIGINT, jt_on_quit_signal);
    jt_handle_signal (SIGTERM, jt_on_quit_signal);
}

/* Never starts a server: a test's programs must all meet on the one it made.
 * Also makes stdout line-buffered, as scripts read it while the program runs. */
static inline jack_client_t* jt_open (const char* program, const char* name, jack_options_t options)
{
    setvbuf (stdout, NULL, _IOLBF, 0);
    jack_status_t status;
    jack_client_t* client = jack_client_open (name, JackNoStartServer | options, &status);

    if (client == NULL)
        fprintf (stderr, "%s: cannot open JACK client '%s' (status 0x%x)\n", program, name, (unsigned) status);

    return client;
}

static inline int jt_activate (jack_client_t* client, JackProcessCallback process)
{
    jack_set_process_callback (client, process, NULL);
    jack_on_shutdown (client, jt_on_shutdown, NULL);
    return jack_activate (client);
}

/* A connection that is already there counts as made. */
static inline int jt_connect (jack_client_t* client, const char* source, const char* destination)
{
    const int result = jack_connect (client, source, destination);
    return result != 0 && result != EEXIST ? -1 : 0;
}

static inline double jt_seconds_since (const struct timespec* start)
{
    struct timespec current;
    clock_gettime (CLOCK_MONOTONIC, &current);
    return (double) (current.tv_sec - start->tv_sec) + 1e-9 * (double) (current.tv_nsec - start->tv_nsec);
}

static inline void jt_pause_ms (long milliseconds)
{
    const struct timespec pause = {milliseconds / 1000, milliseconds % 1000 * 1000 * 1000};
    nanosleep (&pause, NULL);
}
