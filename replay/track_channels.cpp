/*
 * Defines the zero-initialised track states that row and tick processing share.
 */
#include "replay/track_channel.h"

TrackChannel track_channels[TRACK_CHANNELS] = {};
