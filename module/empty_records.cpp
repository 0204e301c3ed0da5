/*
 * Defines one all-zero instrument and one all-zero sample, shared program-wide.
 */
#include "module/song.h"

Instrument empty_instrument = {};
Sample empty_sample = {};
