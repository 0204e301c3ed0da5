/*
 * Implements slides that move the channel's volume or pan by the low nibble and mark the change
 * for update_voice.
 */
#include "replay/volume_column.h"

#include "replay/effects.h"

void volume_nothing(TrackChannel*, uint8_t) {}

void volume_down(TrackChannel* channel, uint8_t volume_byte)
{
    // 0x65 on volume 3 would give -2 and stops at 0.
    channel->volume = at_least(channel->volume - low_nibble(volume_byte), 0);
    channel->pending |= PENDING_VOLUME;
}

void volume_up(TrackChannel* channel, uint8_t volume_byte)
{
    channel->volume = at_most(channel->volume + low_nibble(volume_byte), TRACK_VOLUME_MAX);
    channel->pending |= PENDING_VOLUME;
}

void volume_pan_left(TrackChannel* channel, uint8_t volume_byte)
{
    // update_pan clamps what the voice gets, while this stored value may run below 0.
    channel->pan -= low_nibble(volume_byte);  // not clamped
    channel->pending |= PENDING_PAN;
}

void volume_pan_right(TrackChannel* channel, uint8_t volume_byte)
{
    channel->pan += low_nibble(volume_byte);  // not clamped
    channel->pending |= PENDING_PAN;
}
