#include "launchpad_model.h"

#include <stdio.h>
#include <string.h>

static const uint8_t header[] = {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D};

enum
{
    COMMAND_LIGHTING = 0x03,
    COMMAND_LAYOUT = 0x0E
};

static void go_dark (lp_device* device)
{
    memset (device->leds, 0, sizeof device->leds);

    for (int i = 0; i < LP_LED_SLOTS; ++i)
        device->leds[i].type = LP_RGB;
}

void lp_device_init (lp_device* device)
{
    memset (device, 0, sizeof *device);
    device->mode = LP_MODE_LIVE;
    go_dark (device);
}

int lp_led_index_valid (int index)
{
    const int row = index / 10, column = index % 10;
    return row >= 1 && row <= 9 && column >= 1 && column <= 9;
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
static int count_entries (const uint8_t* body, size_t size)
{
    size_t at = 0;
    int entries = 0;

    while (at < size)
    {
        const int length = data_bytes (body[at]);

        if (length < 0 || at + 2 + (size_t) length > size || ! lp_led_index_valid (body[at + 1]))
            return -1;

        at += 2 + (size_t) length;
        ++entries;
    }

    return entries >= 1 && entries <= LP_MAX_ENTRIES ? entries : -1;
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

static lp_result classify (lp_device* device, const uint8_t* message, size_t size, int* entries)
{
    if (size == 0 || message[0] != 0xF0)
        return LP_IGNORED_NOT_SYSEX;

    if (size < 2 || message[size - 1] != 0xF7)
        return LP_IGNORED_FRAMING;

    for (size_t i = 1; i + 1 < size; ++i)
        if (message[i] >= 0x80)
            return LP_IGNORED_FRAMING;

    if (size < sizeof header + 2 || memcmp (message, header, sizeof header) != 0)
        return LP_IGNORED_HEADER;

    const uint8_t command = message[sizeof header];
    const uint8_t* body = message + sizeof header + 1;
    const size_t body_size = size - sizeof header - 2;

    if (command == COMMAND_LAYOUT)
    {
        if (body_size != 1 || body[0] > 1)
            return LP_IGNORED_LAYOUT;

        device->mode = body[0] == 1 ? LP_MODE_PROGRAMMER : LP_MODE_LIVE;
        /* Programmer mode starts dark; a repeated select is taken as a new entry. */
        go_dark (device);
        return LP_TOOK_LAYOUT;
    }

    if (command == COMMAND_LIGHTING)
    {
        const int count = count_entries (body, body_size);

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

    const lp_result result = classify (device, message, size, entries);

    if (lp_result_is_ignored (result))
        ++device->unparsed;
    else
        ++device->taken;

    if (result == LP_TOOK_LIGHTING_LIVE)
        ++device->live_lighting;

    return result;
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
        case LP_IGNORED_NOT_SYSEX: return "not-sysex";
        case LP_IGNORED_FRAMING: return "framing";
        case LP_IGNORED_HEADER: return "other-header";
        case LP_IGNORED_COMMAND: return "other-command";
        case LP_IGNORED_LAYOUT: return "bad-layout";
        case LP_IGNORED_ENTRY: return "bad-entry";
    }

    return "?";
}

int lp_result_is_ignored (lp_result result)
{
    return result != LP_TOOK_LAYOUT && result != LP_TOOK_LIGHTING && result != LP_TOOK_LIGHTING_LIVE;
}
