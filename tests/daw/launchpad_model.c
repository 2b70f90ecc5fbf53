#include "launchpad_model.h"

#include <stdio.h>
#include <string.h>

/* Each model's programmer's reference: its SysEx header, the family code its
 * answer to the device inquiry carries, and how many colour entries one
 * lighting message may hold. */
static const lp_model_facts facts[] = {
    {"Launchpad Mini MK3", "mini", "LPMiniMK3", 0x0D, 0x13, 0x01, 81, 0},
    {"Launchpad X", "x", "LPX", 0x0C, 0x03, 0x01, 81, 0},
    {"Launchpad Pro MK3", "pro", "LPProMK3", 0x0E, 0x23, 0x01, 106, 1},
};

enum
{
    COMMAND_LIGHTING = 0x03,
    COMMAND_LAYOUT = 0x0E,
    COMMAND_SELECT_LAYOUT = 0x00, /* the Pro MK3's views; 11 is Programmer mode */
    PRO_PROGRAMMER_LAYOUT = 0x11,
    HEADER_SIZE = 6,
    BOOTLOADER_FAMILY_HIGH = 0x11
};

/* The application version the stand-in answers with: four digits. */
static const uint8_t version[4] = {0x00, 0x05, 0x03, 0x02};

const lp_model_facts* lp_facts (lp_model model)
{
    return &facts[model >= LP_MINI_MK3 && model <= LP_PRO_MK3 ? model : LP_MINI_MK3];
}

int lp_model_by_key (const char* key, lp_model* model)
{
    for (int m = 0; m < (int) (sizeof facts / sizeof facts[0]); ++m)
    {
        if (strcmp (facts[m].key, key) == 0)
        {
            *model = (lp_model) m;
            return 1;
        }
    }

    return 0;
}

static void go_dark (lp_device* device)
{
    memset (device->leds, 0, sizeof device->leds);

    for (int i = 0; i < LP_LED_SLOTS; ++i)
        device->leds[i].type = LP_RGB;
}

void lp_device_init_as (lp_device* device, lp_model model, int bootloader)
{
    memset (device, 0, sizeof *device);
    device->model = model;
    device->bootloader = bootloader;
    device->mode = LP_MODE_LIVE;
    go_dark (device);
}

void lp_device_init (lp_device* device)
{
    lp_device_init_as (device, LP_MINI_MK3, 0);
}

int lp_led_index_valid (int index)
{
    const int row = index / 10, column = index % 10;
    return row >= 1 && row <= 9 && column >= 1 && column <= 9;
}

int lp_model_led_valid (lp_model model, int index)
{
    if (lp_led_index_valid (index))
        return 1;

    if (! lp_facts (model)->has_outer_leds)
        return 0;

    const int left_column = index >= 10 && index <= 80 && index % 10 == 0;
    const int bottom_rows = (index >= 1 && index <= 8) || (index >= 101 && index <= 108);
    return left_column || bottom_rows;
}

int lp_pad_index (int row, int column)
{
    return (8 - row) * 10 + column + 1;
}

static int data_bytes (int type)
{
    switch (type)
    {
        case LP_STATIC: return 1;
        case LP_FLASHING: return 2;
        case LP_PULSING: return 1;
        case LP_RGB: return 3;
        default: return -1;
    }
}

/* Counts the entries of a lighting body, or returns -1 when any is malformed:
 * the whole message is then dropped, so nothing of it may be applied. */
static int count_entries (const lp_device* device, const uint8_t* body, size_t size)
{
    size_t at = 0;
    int entries = 0;

    while (at < size)
    {
        const int length = data_bytes (body[at]);

        if (length < 0 || at + 2 + (size_t) length > size || ! lp_model_led_valid (device->model, body[at + 1]))
            return -1;

        at += 2 + (size_t) length;
        ++entries;
    }

    return entries >= 1 && entries <= lp_facts (device->model)->max_entries ? entries : -1;
}

static void apply_entries (lp_device* device, const uint8_t* body, size_t size)
{
    size_t at = 0;

    while (at < size)
    {
        const int length = data_bytes (body[at]);
        lp_light* light = &device->leds[body[at + 1]];

        memset (light, 0, sizeof *light);
        light->type = body[at];
        memcpy (light->data, body + at + 2, (size_t) length);
        at += 2 + (size_t) length;
    }
}

/* The universal device inquiry, to every device (7F) or to this one (00). */
static int is_inquiry (const uint8_t* message, size_t size)
{
    return size == 6 && message[1] == 0x7E && (message[2] == 0x7F || message[2] == 0x00) && message[3] == 0x06
           && message[4] == 0x01;
}

static void answer_inquiry (lp_device* device)
{
    const lp_model_facts* model = lp_facts (device->model);
    const uint8_t answer[] = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x20, 0x29, model->family_low,
                              (uint8_t) (device->bootloader ? BOOTLOADER_FAMILY_HIGH : model->family_high), 0x00, 0x00,
                              version[0], version[1], version[2], version[3], 0xF7};
    memcpy (device->reply, answer, sizeof answer);
    device->reply_size = sizeof answer;
}

/* F0 <header> <body> F7 into the reply. */
static void reply_with (lp_device* device, const uint8_t* body, size_t size)
{
    const uint8_t header[HEADER_SIZE] = {0xF0, 0x00, 0x20, 0x29, 0x02, lp_facts (device->model)->model_byte};
    memcpy (device->reply, header, sizeof header);
    memcpy (device->reply + sizeof header, body, size);
    device->reply[sizeof header + size] = 0xF7;
    device->reply_size = sizeof header + size + 1;
}

/* The Pro MK3's current view, as its select-layout message reports it
   (F0 <header> 00 <layout> <page> 00 F7); in Live mode taken as Session (00). */
static void report_pro_layout (lp_device* device)
{
    const uint8_t body[] = {COMMAND_SELECT_LAYOUT, device->mode == LP_MODE_PROGRAMMER ? PRO_PROGRAMMER_LAYOUT : 0x00, 0x00, 0x00};
    reply_with (device, body, sizeof body);
}

static lp_result classify (lp_device* device, const uint8_t* message, size_t size, int* entries)
{
    if (size == 0 || message[0] != 0xF0)
        return LP_IGNORED_NOT_SYSEX;

    if (size < 2 || message[size - 1] != 0xF7)
        return LP_IGNORED_FRAMING;

    for (size_t i = 1; i + 1 < size; ++i)
        if (message[i] >= 0x80)
            return LP_IGNORED_FRAMING;

    if (is_inquiry (message, size))
    {
        answer_inquiry (device);
        return LP_TOOK_INQUIRY;
    }

    if (device->bootloader)
        return LP_IGNORED_BOOTLOADER;

    const uint8_t header[HEADER_SIZE] = {0xF0, 0x00, 0x20, 0x29, 0x02, lp_facts (device->model)->model_byte};

    if (size < sizeof header + 2 || memcmp (message, header, sizeof header) != 0)
        return LP_IGNORED_HEADER;

    const uint8_t command = message[sizeof header];
    const uint8_t* body = message + sizeof header + 1;
    const size_t body_size = size - sizeof header - 2;
    const int pro = device->model == LP_PRO_MK3;

    /* The readback: the command without its value is answered with the
       current value (the Mini MK3's and X's mode switch; the Pro MK3's
       layout request). */
    if (body_size == 0 && ((! pro && command == COMMAND_LAYOUT) || (pro && command == COMMAND_SELECT_LAYOUT)))
    {
        if (pro)
        {
            report_pro_layout (device);
        }
        else
        {
            const uint8_t answer[] = {COMMAND_LAYOUT, device->mode == LP_MODE_PROGRAMMER ? 0x01 : 0x00};
            reply_with (device, answer, sizeof answer);
        }

        return LP_TOOK_READBACK;
    }

    if (command == COMMAND_LAYOUT)
    {
        if (body_size != 1 || body[0] > 1)
            return LP_IGNORED_LAYOUT;

        device->mode = body[0] == 1 ? LP_MODE_PROGRAMMER : LP_MODE_LIVE;
        /* Programmer mode starts dark; a repeated select is taken as a new entry. */
        go_dark (device);

        /* The Pro MK3 reports its view whenever it changes. */
        if (pro)
            report_pro_layout (device);

        return LP_TOOK_LAYOUT;
    }

    if (command == COMMAND_LIGHTING)
    {
        const int count = count_entries (device, body, body_size);

        if (count < 0)
            return LP_IGNORED_ENTRY;

        if (entries != NULL)
            *entries = count;

        if (device->mode != LP_MODE_PROGRAMMER)
            return LP_TOOK_LIGHTING_LIVE;

        apply_entries (device, body, body_size);
        return LP_TOOK_LIGHTING;
    }

    return LP_IGNORED_COMMAND;
}

lp_result lp_device_take (lp_device* device, const uint8_t* message, size_t size, int* entries)
{
    if (entries != NULL)
        *entries = 0;

    device->reply_size = 0;

    const lp_result result = classify (device, message, size, entries);

    if (lp_result_is_ignored (result))
        ++device->unparsed;
    else
        ++device->taken;

    if (result == LP_TOOK_LIGHTING_LIVE)
        ++device->live_lighting;

    return result;
}

size_t lp_button (const lp_device* device, int index, int pressed, uint8_t out[3])
{
    if (device->bootloader)
        return 0;

    const int row = index / 10, column = index % 10;
    const int grid = row >= 1 && row <= 8 && column >= 1 && column <= 8;
    const int around = (row >= 1 && row <= 8 && column == 9) || (row == 9 && column >= 1 && column <= 8);

    if (device->mode == LP_MODE_LIVE)
    {
        if (! grid)
            return 0;

        /* the drum layout: four-by-four blocks from note 36 up */
        const int block = (column - 1) / 4 + 2 * ((row - 1) / 4);
        const int note = 36 + 16 * block + 4 * ((row - 1) % 4) + (column - 1) % 4;
        out[0] = 0x98;
        out[1] = (uint8_t) note;
        out[2] = pressed ? 0x7F : 0x00;
        return 3;
    }

    if (! grid && ! around)
        return 0;

    out[0] = grid ? 0x90 : 0xB0;
    out[1] = (uint8_t) index;
    out[2] = pressed ? 0x7F : 0x00;
    return 3;
}

int lp_light_is_dark (const lp_light* light)
{
    switch (light->type)
    {
        case LP_RGB: return light->data[0] == 0 && light->data[1] == 0 && light->data[2] == 0;
        case LP_FLASHING: return light->data[0] == 0 && light->data[1] == 0;
        default: return light->data[0] == 0;
    }
}

int lp_light_format (const lp_light* light, char* out, size_t room)
{
    switch (light->type)
    {
        case LP_STATIC: return snprintf (out, room, "p%u", light->data[0]);
        case LP_FLASHING: return snprintf (out, room, "f%u:%u", light->data[0], light->data[1]);
        case LP_PULSING: return snprintf (out, room, "u%u", light->data[0]);
        default: return snprintf (out, room, "%02x%02x%02x", light->data[0], light->data[1], light->data[2]);
    }
}

const char* lp_result_name (lp_result result)
{
    switch (result)
    {
        case LP_TOOK_LAYOUT: return "layout";
        case LP_TOOK_LIGHTING: return "lighting";
        case LP_TOOK_LIGHTING_LIVE: return "lighting-in-live";
        case LP_TOOK_INQUIRY: return "inquiry";
        case LP_TOOK_READBACK: return "readback";
        case LP_IGNORED_NOT_SYSEX: return "not-sysex";
        case LP_IGNORED_FRAMING: return "framing";
        case LP_IGNORED_HEADER: return "other-header";
        case LP_IGNORED_COMMAND: return "other-command";
        case LP_IGNORED_LAYOUT: return "bad-layout";
        case LP_IGNORED_ENTRY: return "bad-entry";
        case LP_IGNORED_BOOTLOADER: return "in-bootloader";
    }

    return "?";
}

int lp_result_is_ignored (lp_result result)
{
    return result != LP_TOOK_LAYOUT && result != LP_TOOK_LIGHTING && result != LP_TOOK_LIGHTING_LIVE
           && result != LP_TOOK_INQUIRY && result != LP_TOOK_READBACK;
}
