// The volume-column handlers that the row and the later ticks share: the slides of volume and
// panning by the byte's low nibble, and the ranges that do nothing.
#pragma once

#include <cstdint>

#include "replay/track_channel.h"

using VolumeColumnHandler = void (*)(TrackChannel* channel, uint8_t volume_byte);

void volume_nothing(TrackChannel* channel, uint8_t volume_byte);
void volume_down(TrackChannel* channel, uint8_t volume_byte);
void volume_up(TrackChannel* channel, uint8_t volume_byte);
void volume_pan_left(TrackChannel* channel, uint8_t volume_byte);
void volume_pan_right(TrackChannel* channel, uint8_t volume_byte);
