/* What a Launchpad Mini MK3 does with one MIDI message on its MIDI port, after
 * its programmer's reference: pure state, no I/O, so the stand-in and its
 * tests share exactly one parser. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    LP_LED_SLOTS = 100,   /* LED indices 0..99; only lp_led_index_valid ones exist */
    LP_MAX_ENTRIES = 81   /* one colour entry per LED of the device */
};

typedef enum
{
    LP_MODE_LIVE = 0,
    LP_MODE_PROGRAMMER = 1
} lp_mode;

typedef enum
{
    LP_STATIC = 0,   /* data[0]: palette index */
    LP_FLASHING = 1, /* data[0]: colour B, data[1]: colour A */
    LP_PULSING = 2,  /* data[0]: palette index */
    LP_RGB = 3       /* data[0..2]: red, green, blue, 0..127 */
} lp_lighting;

typedef struct
{
    uint8_t type; /* an lp_lighting */
    uint8_t data[3];
} lp_light;

typedef enum
{
    LP_TOOK_LAYOUT,          /* Live or Programmer selected */
    LP_TOOK_LIGHTING,        /* shown (Programmer mode) */
    LP_TOOK_LIGHTING_LIVE,   /* well formed, but Live mode shows the device's own view */
    LP_IGNORED_NOT_SYSEX,    /* notes, controllers, clock: not modelled here */
    LP_IGNORED_FRAMING,      /* no F7 at the end, or a byte >= 0x80 inside */
    LP_IGNORED_HEADER,       /* a SysEx for another device or model */
    LP_IGNORED_COMMAND,      /* a command of this device that is not modelled */
    LP_IGNORED_LAYOUT,       /* layout select without exactly one byte 0 or 1 */
    LP_IGNORED_ENTRY         /* no entry, too many, unknown type, bad index or short data */
} lp_result;

typedef struct
{
    lp_mode mode;
    /* our picture; meaningful in Programmer mode only */
    lp_light leds[LP_LED_SLOTS];
    unsigned long taken;
    unsigned long unparsed; /* messages it could not take */
    unsigned long live_lighting;
} lp_device;

/* As after power-up or replug: Live mode, nothing of ours. */
void lp_device_init (lp_device* device);

/* Applies one complete message (a JACK MIDI event). entries, when not NULL,
 * receives the number of colour entries of a lighting message. */
lp_result lp_device_take (lp_device* device, const uint8_t* message, size_t size, int* entries);

/* 11..19, 21..29, ... 81..89 (grid and side column), 91..99 (top row, logo). */
int lp_led_index_valid (int index);

/* LED index of a grid pad; row 0 is the top row, column 0 the left. */
int lp_pad_index (int row, int column);

int lp_light_is_dark (const lp_light* light);

/* Writes the light as a token: "rrggbb" (7-bit RGB in hex), "pN" (static
 * palette), "fB:A" (flashing), "uN" (pulsing). Returns the length. */
int lp_light_format (const lp_light* light, char* out, size_t room);

const char* lp_result_name (lp_result result);
int lp_result_is_ignored (lp_result result);

#ifdef __cplusplus
}
#endif
