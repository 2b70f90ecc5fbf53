/* What a Launchpad of the Mini MK3 / X / Pro MK3 family does with one MIDI
 * message on its MIDI port, and what it sends when a button is pressed, after
 * the models' programmer's references: pure state, no I/O, so the JACK
 * stand-in, the program's simulated devices and their tests share exactly one
 * model of the device. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    LP_LED_SLOTS = 109,      /* LED indices 0..108; only the model's valid ones exist */
    LP_MAX_ENTRIES_ANY = 106, /* the most colour entries any model takes in one message */
    LP_REPLY_MAX = 32
};

typedef enum
{
    LP_MINI_MK3 = 0,
    LP_X = 1,
    LP_PRO_MK3 = 2
} lp_model;

/* What differs between the models. */
typedef struct
{
    const char* name;      /* "Launchpad X" */
    const char* key;       /* "x": how tools name it on their command lines */
    const char* port_stem; /* "LPX": the device names its ports "LPX MIDI", "LPX DAW" */
    uint8_t model_byte;    /* F0 00 20 29 02 <model_byte> ... */
    uint8_t family_low;    /* the device inquiry's family code */
    uint8_t family_high;
    int max_entries;       /* colour entries one lighting message takes */
    int has_outer_leds;    /* the Pro MK3's left column and two bottom rows */
} lp_model_facts;

const lp_model_facts* lp_facts (lp_model model);

/* A model by its key ("mini", "x", "pro"); 0 when there is none of that key. */
int lp_model_by_key (const char* key, lp_model* model);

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
    LP_TOOK_INQUIRY,         /* the universal device inquiry: the answer is in reply */
    LP_TOOK_READBACK,        /* a question of its mode or layout: the answer is in reply */
    LP_IGNORED_NOT_SYSEX,    /* notes, controllers, clock: the device shows nothing of them */
    LP_IGNORED_FRAMING,      /* no F7 at the end, or a byte >= 0x80 inside */
    LP_IGNORED_HEADER,       /* a SysEx for another device or model */
    LP_IGNORED_COMMAND,      /* a command of this device that is not modelled */
    LP_IGNORED_LAYOUT,       /* layout select without exactly one byte 0 or 1 */
    LP_IGNORED_ENTRY,        /* no entry, too many, unknown type, bad index or short data */
    LP_IGNORED_BOOTLOADER    /* the bootloader takes nothing but the inquiry */
} lp_result;

typedef struct
{
    lp_model model;
    int bootloader; /* running its bootloader (a firmware update), not the application */
    lp_mode mode;
    /* our picture; meaningful in Programmer mode only */
    lp_light leds[LP_LED_SLOTS];
    unsigned long taken;
    unsigned long unparsed; /* messages it could not take */
    unsigned long live_lighting;
    /* what the device sent back for the last message taken (the inquiry's or a
       readback's answer, the Pro MK3's report of a new view) */
    uint8_t reply[LP_REPLY_MAX];
    size_t reply_size;
} lp_device;

/* As after power-up or replug: Live mode, nothing of ours. lp_device_init
 * makes a Mini MK3 running its application. */
void lp_device_init (lp_device* device);
void lp_device_init_as (lp_device* device, lp_model model, int bootloader);

/* Applies one complete message (a JACK MIDI event). entries, when not NULL,
 * receives the number of colour entries of a lighting message. */
lp_result lp_device_take (lp_device* device, const uint8_t* message, size_t size, int* entries);

/* The message the device sends from its MIDI port when a button is pressed
 * (velocity 127) or released, into out[3]; its size, 0 when it sends none.
 * In Programmer mode a grid pad (11..88) is a note-on, 0 velocity when
 * released; the top row (91..98) and the right column (19..89) are controller
 * changes, 127 and 0. In Live mode its own layouts: a grid pad is a note of
 * its drum layout on channel 9, and the buttons around it work the device
 * itself. Indices that are no button of the model send nothing. */
size_t lp_button (const lp_device* device, int index, int pressed, uint8_t out[3]);

/* 11..19, 21..29, ... 81..89 (grid and side column), 91..99 (top row, logo):
 * the 9x9 area every model of the family has. */
int lp_led_index_valid (int index);

/* Also the Pro MK3's left column (10..80) and bottom rows (1..8, 101..108). */
int lp_model_led_valid (lp_model model, int index);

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
