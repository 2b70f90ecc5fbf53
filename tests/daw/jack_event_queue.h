/* Hands MIDI events from a JACK process callback to the main thread without
 * locks or allocation in the callback; each event keeps its absolute frame
 * time, so programs on one server stamp their events on one clock. */
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <stdint.h>

enum
{
    JEQ_MAX_EVENT = 4096 /* a full 81-entry RGB lighting message is 413 bytes */
};

typedef struct
{
    jack_nframes_t frame;
    uint32_t size;
} jeq_header;

typedef struct
{
    jack_ringbuffer_t* ring;
    volatile unsigned long lost; /* written by the process thread only */
} jack_event_queue;

static inline int jeq_init (jack_event_queue* q, size_t bytes)
{
    q->lost = 0;
    q->ring = jack_ringbuffer_create (bytes);
    return q->ring != NULL ? 0 : -1;
}

/* Process thread: queues every event of a port buffer for this cycle. */
static inline void jeq_push_port (jack_event_queue* q, void* port_buffer, jack_nframes_t cycle_start)
{
    const uint32_t count = jack_midi_get_event_count (port_buffer);

    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event;

        if (jack_midi_event_get (&event, port_buffer, i) != 0)
            continue;

        const jeq_header header = {cycle_start + event.time, (uint32_t) event.size};

        if (event.size > JEQ_MAX_EVENT || jack_ringbuffer_write_space (q->ring) < sizeof header + event.size)
        {
            ++q->lost;
            continue;
        }

        jack_ringbuffer_write (q->ring, (const char*) &header, sizeof header);
        jack_ringbuffer_write (q->ring, (const char*) event.buffer, event.size);
    }
}

/* Main thread: takes one event; returns 1 when there was one. */
static inline int jeq_pop (jack_event_queue* q, jeq_header* header, uint8_t* data)
{
    const size_t available = jack_ringbuffer_read_space (q->ring);

    if (available < sizeof *header)
        return 0;

    /* the header and its bytes are two writes: take neither until both are in */
    jack_ringbuffer_peek (q->ring, (char*) header, sizeof *header);

    if (available < sizeof *header + header->size)
        return 0;

    jack_ringbuffer_read_advance (q->ring, sizeof *header);
    jack_ringbuffer_read (q->ring, (char*) data, header->size);
    return 1;
}
