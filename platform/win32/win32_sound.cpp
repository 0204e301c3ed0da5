// The sound device on waveOut: one looping header over the whole ring, positions in bytes.
// Our interface first: windows.h then defines the same names as macros with the same values.
#include "platform/sound_device.h"

#include <windows.h>

#include <mmsystem.h>

// Created by wave_open and deleted by wave_close; in between, every call reaches waveOut through
// it. The caller's WaveHeader is read only in wave_prepare, so changes made to it later do not
// reach the device.
struct SoundDeviceObject {
    HWAVEOUT wave_out;
    WAVEHDR header;  // the device holds on to it while it plays
};

namespace {

bool wave_open(SoundHandle* handle, const WaveFormat* format)
{
    WAVEFORMATEX native{};
    native.wFormatTag = format->format_tag;
    native.nChannels = format->channels;
    native.nSamplesPerSec = format->samples_per_second;
    native.nAvgBytesPerSec = format->average_bytes_per_second;
    native.nBlockAlign = format->block_align;
    native.wBitsPerSample = format->bits_per_sample;
    native.cbSize = format->extra_size;
    HWAVEOUT wave_out = nullptr;
    // No callback is asked for, so progress has to be polled through wave_position. On failure
    // *handle is left untouched.
    if (waveOutOpen(&wave_out, WAVE_MAPPER, &native, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        return false;
    }
    *handle = new SoundDeviceObject{wave_out, {}};
    return true;
}

void wave_prepare(SoundHandle handle, WaveHeader* header)
{
    WAVEHDR& native = handle->header;
    native = {};
    native.lpData = reinterpret_cast<LPSTR>(header->data);
    native.dwBufferLength = header->buffer_length;
    native.dwBytesRecorded = header->bytes_recorded;
    native.dwUser = header->user;
    native.dwFlags = header->flags;
    native.dwLoops = header->loops;
    // The flags must be copied before this call, because it adds WHDR_PREPARED to dwFlags. Copying
    // them afterwards would erase that bit and waveOutWrite would refuse the header.
    waveOutPrepareHeader(handle->wave_out, &native, sizeof native);
}

void wave_write(SoundHandle handle, WaveHeader*)
{
    waveOutWrite(handle->wave_out, &handle->header, sizeof handle->header);
}

// The count runs on through the loops from the last open or reset, so it is not an offset into the
// ring.
uint32_t wave_position(SoundHandle handle)
{
    MMTIME time{};
    time.wType = TIME_BYTES;
    waveOutGetPosition(handle->wave_out, &time, sizeof time);
    return time.u.cb;
}

void wave_reset(SoundHandle handle)
{
    // Takes the looping header back from the device; while it is still queued, unprepare and close
    // both fail.
    waveOutReset(handle->wave_out);
}

void wave_unprepare(SoundHandle handle, WaveHeader*)
{
    waveOutUnprepareHeader(handle->wave_out, &handle->header, sizeof handle->header);
}

void wave_close(SoundHandle handle)
{
    waveOutClose(handle->wave_out);
    delete handle;
}

constexpr SoundDevice wave_out_device = {wave_open,  wave_prepare,   wave_write, wave_position,
                                         wave_reset, wave_unprepare, wave_close};

}  // namespace

const SoundDevice* system_sound_device()
{
    return &wave_out_device;
}
