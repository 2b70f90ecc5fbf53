/* The Launchpad stand-in's parser against byte-exact messages written from
 * the device's programmer's reference. Exit status 0 when all cases hold. */
#include "launchpad_model.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(condition, ...)                                   \
    do                                                          \
    {                                                           \
        if (! (condition))                                      \
        {                                                       \
            ++failures;                                         \
            printf ("FAIL %s:%d: ", __FILE__, __LINE__);        \
            printf (__VA_ARGS__);                               \
            printf ("\n");                                      \
        }                                                       \
    } while (0)

#define LP 0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D

static const uint8_t programmer[] = {LP, 0x0E, 0x01, 0xF7};
static const uint8_t live[] = {LP, 0x0E, 0x00, 0xF7};

static void token (const lp_device* device, int index, char* out, size_t room)
{
    lp_light_format (&device->leds[index], out, room);
}

static void in_programmer_mode (lp_device* device)
{
    lp_device_init (device);
    lp_device_take (device, programmer, sizeof programmer, NULL);
}

static int all_dark (const lp_device* device)
{
    for (int index = 0; index < LP_LED_SLOTS; ++index)
        if (lp_led_index_valid (index) && ! lp_light_is_dark (&device->leds[index]))
            return 0;

    return 1;
}

/* One message in Programmer mode and what the device shows afterwards. */
typedef struct
{
    const char* what;
    uint8_t bytes[24];
    size_t size;
    lp_result result;
    int entries;
    int led;           /* LED to look at, 0 for none */
    const char* shows; /* its token afterwards */
} lighting_case;

static const lighting_case lighting_cases[] = {
    {"RGB on the top-left pad", {LP, 0x03, 0x03, 81, 0x7F, 0x00, 0x00, 0xF7}, 13, LP_TOOK_LIGHTING, 1, 81, "7f0000"},
    {"static palette on the bottom-left pad", {LP, 0x03, 0x00, 11, 5, 0xF7}, 11, LP_TOOK_LIGHTING, 1, 11, "p5"},
    {"flashing, colour B then A", {LP, 0x03, 0x01, 18, 5, 9, 0xF7}, 12, LP_TOOK_LIGHTING, 1, 18, "f5:9"},
    {"pulsing on the side column", {LP, 0x03, 0x02, 89, 45, 0xF7}, 11, LP_TOOK_LIGHTING, 1, 89, "u45"},
    {"the logo", {LP, 0x03, 0x03, 99, 0x01, 0x02, 0x03, 0xF7}, 13, LP_TOOK_LIGHTING, 1, 99, "010203"},
    {"mixed types in one message", {LP, 0x03, 0x00, 44, 21, 0x03, 45, 0x10, 0x20, 0x30, 0x02, 46, 7, 0xF7}, 19,
     LP_TOOK_LIGHTING, 3, 45, "102030"},
    {"a byte >= 0x80 is framing, not a value", {LP, 0x03, 0x03, 81, 0x80, 0x00, 0x00, 0xF7}, 13, LP_IGNORED_FRAMING, 0,
     81, "000000"},
    {"no F7 at the end", {LP, 0x03, 0x03, 81, 0x7F, 0x00, 0x00}, 12, LP_IGNORED_FRAMING, 0, 81, "000000"},
    {"a status byte inside", {LP, 0x03, 0x03, 81, 0x7F, 0xF7, 0x00, 0xF7}, 13, LP_IGNORED_FRAMING, 0, 81, "000000"},
    {"index 10 is no LED", {LP, 0x03, 0x03, 10, 0x7F, 0x00, 0x00, 0xF7}, 13, LP_IGNORED_ENTRY, 0, 0, NULL},
    {"index 90 is no LED", {LP, 0x03, 0x03, 90, 0x7F, 0x00, 0x00, 0xF7}, 13, LP_IGNORED_ENTRY, 0, 0, NULL},
    {"index 100 is no LED", {LP, 0x03, 0x00, 100, 5, 0xF7}, 11, LP_IGNORED_ENTRY, 0, 0, NULL},
    {"lighting type 4 does not exist", {LP, 0x03, 0x04, 81, 5, 0xF7}, 11, LP_IGNORED_ENTRY, 0, 81, "000000"},
    {"RGB entry one byte short", {LP, 0x03, 0x03, 81, 0x7F, 0x00, 0xF7}, 12, LP_IGNORED_ENTRY, 0, 81, "000000"},
    {"lighting without an entry", {LP, 0x03, 0xF7}, 8, LP_IGNORED_ENTRY, 0, 0, NULL},
    {"a bad second entry drops the good first one", {LP, 0x03, 0x03, 81, 0x7F, 0x00, 0x00, 0x03, 5, 1, 2, 3, 0xF7}, 18,
     LP_IGNORED_ENTRY, 0, 81, "000000"},
    {"another Novation model", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x03, 0x03, 81, 0x7F, 0x00, 0x00, 0xF7}, 13,
     LP_IGNORED_HEADER, 0, 81, "000000"},
    {"a Mackie Control LCD message", {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0xF7}, 9, LP_IGNORED_HEADER, 0, 0,
     NULL},
    {"a note is not taken here", {0x90, 81, 0x05}, 3, LP_IGNORED_NOT_SYSEX, 0, 81, "000000"},
    {"a layout command that is not modelled", {LP, 0x00, 0x00, 0xF7}, 9, LP_IGNORED_COMMAND, 0, 0, NULL},
    {"layout value 2 is not Live or Programmer", {LP, 0x0E, 0x02, 0xF7}, 9, LP_IGNORED_LAYOUT, 0, 0, NULL},
    {"layout select with two values", {LP, 0x0E, 0x01, 0x01, 0xF7}, 10, LP_IGNORED_LAYOUT, 0, 0, NULL},
};

static void lighting_messages_in_programmer_mode (void)
{
    for (size_t i = 0; i < sizeof lighting_cases / sizeof lighting_cases[0]; ++i)
    {
        const lighting_case* c = &lighting_cases[i];
        lp_device device;
        in_programmer_mode (&device);

        int entries = -1;
        const lp_result result = lp_device_take (&device, c->bytes, c->size, &entries);

        CHECK (result == c->result, "%s: %s, expected %s", c->what, lp_result_name (result), lp_result_name (c->result));
        CHECK (entries == c->entries, "%s: %d entries, expected %d", c->what, entries, c->entries);
        CHECK (device.unparsed == (lp_result_is_ignored (c->result) ? 1u : 0u), "%s: unparsed count %lu", c->what,
               device.unparsed);
        CHECK (device.mode == LP_MODE_PROGRAMMER, "%s: left Programmer mode", c->what);

        if (c->led != 0)
        {
            char shown[16];
            token (&device, c->led, shown, sizeof shown);
            CHECK (strcmp (shown, c->shows) == 0, "%s: LED %d shows %s, expected %s", c->what, c->led, shown, c->shows);
        }

        if (lp_result_is_ignored (c->result))
            CHECK (all_dark (&device), "%s: an ignored message changed the picture", c->what);
    }
}

static void entries_up_to_one_per_led (void)
{
    for (int count = 80; count <= 82; ++count)
    {
        uint8_t message[512] = {LP, 0x03};
        size_t size = 7;

        for (int i = 0; i < count; ++i)
        {
            message[size++] = LP_STATIC;
            message[size++] = 11; /* the same LED each time: only the count matters */
            message[size++] = (uint8_t) (i % 128);
        }

        message[size++] = 0xF7;

        lp_device device;
        in_programmer_mode (&device);
        int entries = 0;
        const lp_result result = lp_device_take (&device, message, size, &entries);

        if (count <= 81) /* the Mini MK3's reference: up to 81 colour specs */
            CHECK (result == LP_TOOK_LIGHTING && entries == count, "%d entries: %s", count, lp_result_name (result));
        else
            CHECK (result == LP_IGNORED_ENTRY, "%d entries taken: %s", count, lp_result_name (result));
    }
}

static void starts_live_and_shows_nothing_of_ours (void)
{
    lp_device device;
    lp_device_init (&device);
    CHECK (device.mode == LP_MODE_LIVE, "a fresh device is not in Live mode");

    const uint8_t red[] = {LP, 0x03, 0x03, 81, 0x7F, 0x00, 0x00, 0xF7};
    CHECK (lp_device_take (&device, red, sizeof red, NULL) == LP_TOOK_LIGHTING_LIVE, "lighting in Live mode");
    CHECK (device.live_lighting == 1 && device.unparsed == 0, "Live lighting counted as unparsed");

    lp_device_take (&device, programmer, sizeof programmer, NULL);
    CHECK (device.mode == LP_MODE_PROGRAMMER, "0E 01 did not select Programmer mode");
    CHECK (all_dark (&device), "lighting sent in Live mode shows after entering Programmer mode");
}

static void entering_programmer_mode_starts_dark (void)
{
    const uint8_t red[] = {LP, 0x03, 0x03, 81, 0x7F, 0x00, 0x00, 0xF7};
    const uint8_t* way_back[] = {live, programmer};
    const char* names[] = {"through Live", "selected again"};

    for (int i = 0; i < 2; ++i)
    {
        lp_device device;
        in_programmer_mode (&device);
        lp_device_take (&device, red, sizeof red, NULL);
        CHECK (! all_dark (&device), "red did not show");

        if (i == 0)
            lp_device_take (&device, way_back[0], sizeof live, NULL);

        lp_device_take (&device, way_back[1], sizeof programmer, NULL);
        CHECK (device.mode == LP_MODE_PROGRAMMER && all_dark (&device), "Programmer mode %s is not dark", names[i]);
    }

    lp_device device;
    in_programmer_mode (&device);
    lp_device_take (&device, live, sizeof live, NULL);
    CHECK (device.mode == LP_MODE_LIVE, "0E 00 did not select Live mode");
}

static void pads_from_top_left (void)
{
    const int cases[][3] = {{0, 0, 81}, {0, 7, 88}, {7, 0, 11}, {7, 7, 18}, {3, 4, 55}};

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        CHECK (lp_pad_index (cases[i][0], cases[i][1]) == cases[i][2], "pad (%d, %d) is not LED %d", cases[i][0],
               cases[i][1], cases[i][2]);

    int valid = 0;

    for (int index = 0; index < 128; ++index)
        valid += lp_led_index_valid (index);

    CHECK (valid == 81, "%d valid LED indices, the device has 81 LEDs", valid);
}

/* The three models, each from its programmer's reference: its header takes
 * the layout and the lighting, another model's does not; the device
 * inquiry's answer carries the model's family code; in the bootloader the
 * device answers the inquiry and takes nothing else. */
typedef struct
{
    lp_model model;
    uint8_t model_byte;
    uint8_t family_low, family_high;
    int max_entries;
} family_case;

static const family_case family_cases[] = {
    {LP_MINI_MK3, 0x0D, 0x13, 0x01, 81},
    {LP_X, 0x0C, 0x03, 0x01, 81},
    {LP_PRO_MK3, 0x0E, 0x23, 0x01, 106},
};

static void family_of_models (void)
{
    const uint8_t inquiry[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

    for (size_t i = 0; i < sizeof family_cases / sizeof family_cases[0]; ++i)
    {
        const family_case* c = &family_cases[i];
        const char* name = lp_facts (c->model)->name;
        const uint8_t own_programmer[] = {0xF0, 0x00, 0x20, 0x29, 0x02, c->model_byte, 0x0E, 0x01, 0xF7};
        const uint8_t own_red[] = {0xF0, 0x00, 0x20, 0x29, 0x02, c->model_byte, 0x03, 0x03, 55, 0x7F, 0x00, 0x00, 0xF7};
        const uint8_t own_live[] = {0xF0, 0x00, 0x20, 0x29, 0x02, c->model_byte, 0x0E, 0x00, 0xF7};

        lp_device device;
        lp_device_init_as (&device, c->model, 0);
        CHECK (lp_device_take (&device, programmer, sizeof programmer, NULL) == (c->model == LP_MINI_MK3 ? LP_TOOK_LAYOUT : LP_IGNORED_HEADER),
               "%s: the Mini MK3's programmer-mode select", name);
        lp_device_init_as (&device, c->model, 0);
        CHECK (lp_device_take (&device, own_programmer, sizeof own_programmer, NULL) == LP_TOOK_LAYOUT
                   && device.mode == LP_MODE_PROGRAMMER,
               "%s: its own programmer-mode select", name);
        CHECK (lp_device_take (&device, own_red, sizeof own_red, NULL) == LP_TOOK_LIGHTING, "%s: its own lighting", name);
        char shown[16];
        token (&device, 55, shown, sizeof shown);
        CHECK (strcmp (shown, "7f0000") == 0, "%s: pad 55 shows %s", name, shown);
        CHECK (lp_device_take (&device, own_live, sizeof own_live, NULL) == LP_TOOK_LAYOUT && device.mode == LP_MODE_LIVE,
               "%s: its own Live-mode select", name);

        for (int bootloader = 0; bootloader <= 1; ++bootloader)
        {
            lp_device_init_as (&device, c->model, bootloader);
            CHECK (lp_device_take (&device, inquiry, sizeof inquiry, NULL) == LP_TOOK_INQUIRY, "%s: the inquiry", name);
            const uint8_t start[] = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x20, 0x29, c->family_low,
                                     (uint8_t) (bootloader ? 0x11 : c->family_high), 0x00, 0x00};
            CHECK (device.reply_size == 17 && memcmp (device.reply, start, sizeof start) == 0 && device.reply[16] == 0xF7,
                   "%s: the inquiry's answer (bootloader %d)", name, bootloader);
            CHECK (lp_device_take (&device, own_programmer, sizeof own_programmer, NULL)
                       == (bootloader ? LP_IGNORED_BOOTLOADER : LP_TOOK_LAYOUT),
                   "%s: programmer mode (bootloader %d)", name, bootloader);
        }

        /* the most colour specs one message takes */
        for (int count = c->max_entries; count <= c->max_entries + 1; ++count)
        {
            uint8_t message[600] = {0xF0, 0x00, 0x20, 0x29, 0x02, c->model_byte, 0x03};
            size_t size = 7;

            for (int e = 0; e < count; ++e)
            {
                message[size++] = LP_STATIC;
                message[size++] = 11;
                message[size++] = 5;
            }

            message[size++] = 0xF7;
            lp_device_init_as (&device, c->model, 0);
            lp_device_take (&device, own_programmer, sizeof own_programmer, NULL);
            const lp_result result = lp_device_take (&device, message, size, NULL);
            CHECK ((result == LP_TOOK_LIGHTING) == (count <= c->max_entries), "%s: %d specs: %s", name, count,
                   lp_result_name (result));
        }
    }

    /* Only the Pro MK3 has LEDs outside the 9x9 area: its left column and bottom rows. */
    CHECK (lp_model_led_valid (LP_PRO_MK3, 10) && lp_model_led_valid (LP_PRO_MK3, 101) && lp_model_led_valid (LP_PRO_MK3, 1),
           "the Pro MK3's outer LEDs");
    CHECK (! lp_model_led_valid (LP_X, 10) && ! lp_model_led_valid (LP_MINI_MK3, 101), "outer LEDs on a model without them");
}

/* What the buttons send, from the programmer's reference's layout. */
static void buttons_in_programmer_mode (void)
{
    const struct
    {
        int index, pressed;
        uint8_t bytes[3];
        size_t size;
    } cases[] = {
        {11, 1, {0x90, 11, 0x7F}, 3}, {88, 0, {0x90, 88, 0x00}, 3}, {91, 1, {0xB0, 91, 0x7F}, 3},
        {98, 0, {0xB0, 98, 0x00}, 3}, {19, 1, {0xB0, 19, 0x7F}, 3}, {89, 1, {0xB0, 89, 0x7F}, 3},
        {99, 1, {0}, 0},   /* the logo is no button */
        {10, 1, {0}, 0},   /* nor is a Mini MK3's index 10 */
    };
    lp_device device;
    in_programmer_mode (&device);

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        uint8_t out[3] = {0};
        const size_t size = lp_button (&device, cases[i].index, cases[i].pressed, out);
        CHECK (size == cases[i].size && memcmp (out, cases[i].bytes, size) == 0, "button %d (%s): %zu bytes %02x %02x %02x",
               cases[i].index, cases[i].pressed ? "pressed" : "released", size, out[0], out[1], out[2]);
    }

    /* In Live mode the device sends its own layouts, never programmer-mode notes. */
    lp_device_init (&device);
    uint8_t out[3] = {0};
    CHECK (lp_button (&device, 11, 1, out) == 3 && out[0] != 0x90, "a Live-mode pad sent a programmer-mode note");
    CHECK (lp_button (&device, 93, 1, out) == 0, "a Live-mode arrow sent something");
}

/* How each model says its mode, from its programmer's reference: the Mini
 * MK3 and the X answer their mode switch sent without a value with the switch
 * and the mode; the Pro MK3 answers a layout request with its layout, page
 * and 00 (11 is programmer mode) and reports its layout whenever it changes. */
static void mode_readbacks (void)
{
    typedef struct
    {
        lp_model model;
        uint8_t request[8];
        uint8_t live_answer[11], programmer_answer[11];
        size_t answer_size;
    } readback_case;

    static const readback_case cases[] = {
        {LP_MINI_MK3, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0xF7},
         {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x00, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01, 0xF7}, 9},
        {LP_X, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x0E, 0xF7},
         {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x0E, 0x00, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x0E, 0x01, 0xF7}, 9},
        {LP_PRO_MK3, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x00, 0xF7},
         {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x00, 0x00, 0x00, 0x00, 0xF7},
         {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x00, 0x11, 0x00, 0x00, 0xF7}, 11},
    };

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        const readback_case* c = &cases[i];
        const char* name = lp_facts (c->model)->name;
        const uint8_t model_byte = lp_facts (c->model)->model_byte;
        const uint8_t programmer_select[] = {0xF0, 0x00, 0x20, 0x29, 0x02, model_byte, 0x0E, 0x01, 0xF7};
        lp_device device;
        lp_device_init_as (&device, c->model, 0);

        CHECK (lp_device_take (&device, c->request, sizeof c->request, NULL) == LP_TOOK_READBACK
                   && device.reply_size == c->answer_size && memcmp (device.reply, c->live_answer, c->answer_size) == 0,
               "%s: asked in Live mode", name);
        CHECK (lp_device_take (&device, programmer_select, sizeof programmer_select, NULL) == LP_TOOK_LAYOUT, "%s: programmer mode", name);
        CHECK ((c->model == LP_PRO_MK3) == (device.reply_size > 0)
                   && (device.reply_size == 0 || memcmp (device.reply, c->programmer_answer, c->answer_size) == 0),
               "%s: a report of the new view (the Pro MK3's alone)", name);
        CHECK (lp_device_take (&device, c->request, sizeof c->request, NULL) == LP_TOOK_READBACK
                   && device.reply_size == c->answer_size && memcmp (device.reply, c->programmer_answer, c->answer_size) == 0,
               "%s: asked in programmer mode", name);
    }
}

int main (void)
{
    family_of_models();
    mode_readbacks();
    buttons_in_programmer_mode();
    lighting_messages_in_programmer_mode();
    entries_up_to_one_per_led();
    starts_live_and_shows_nothing_of_ours();
    entering_programmer_mode_starts_dark();
    pads_from_top_left();

    if (failures == 0)
        printf ("launchpad model: all cases hold\n");

    return failures == 0 ? 0 : 1;
}
