// The sound device on SDL2 audio. SDL pulls sound from a callback on its own thread; the
// callback copies from the looping ring and counts the bytes it has handed over, which is the
// position the mixer thread polls. Bytes handed to SDL are never rewritten, so counting them
// as played (a little before they are heard) keeps the mixer off the block being played.
//
// The ring is written by the mixer thread and read here, always in different blocks. Two
// atomics give that hand-over its order: the callback publishes its count with a release
// store after it has copied, and every position poll is a release increment of poll_count
// that the callback acquires before it copies, so a block refilled before a poll is seen
// complete by every later callback.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/sound_device.h"

namespace {

constexpr Uint16 CALLBACK_FRAMES = 512;  // about 12 ms per callback at 44100 Hz

}  // namespace

struct SoundDeviceObject {
    SDL_AudioDeviceID device;
    // Set by write before the device is unpaused; read by the callback.
    const uint8_t* ring;
    uint32_t ring_length;
    uint64_t play_length;  // bytes to play in all, UINT64_MAX for a ring without end
    std::atomic<bool> playing;
    std::atomic<uint64_t> bytes_played;
    std::atomic<uint32_t> poll_count;
};

namespace {

void fill_from_ring(void* user_data, Uint8* stream, int length)
{
    auto* handle = static_cast<SoundDeviceObject*>(user_data);
    auto* out = stream;
    auto wanted = static_cast<uint64_t>(length);
    if (handle->playing.load(std::memory_order_acquire)) {
        handle->poll_count.load(std::memory_order_acquire);
        uint64_t played = handle->bytes_played.load(std::memory_order_relaxed);
        wanted = std::min(wanted, handle->play_length - played);
        uint64_t left = wanted;
        while (left > 0) {
            const uint32_t offset = static_cast<uint32_t>(played % handle->ring_length);
            const uint64_t piece = std::min<uint64_t>(left, handle->ring_length - offset);
            std::memcpy(out, handle->ring + offset, piece);
            out += piece;
            played += piece;
            left -= piece;
        }
        handle->bytes_played.store(played, std::memory_order_release);
    } else {
        wanted = 0;
    }
    std::memset(out, 0, static_cast<size_t>(length) - wanted);  // silence after the end
}

bool sdl_open(SoundHandle* handle, const WaveFormat* format)
{
    if (format->format_tag != WAVE_FORMAT_PCM || format->bits_per_sample != 16) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    auto* object = new SoundDeviceObject{};
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format->samples_per_second);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format->channels);
    wanted.samples = CALLBACK_FRAMES;
    wanted.callback = fill_from_ring;
    wanted.userdata = object;
    SDL_AudioSpec obtained{};
    // SDL converts to whatever the hardware takes; the callback always sees this format.
    object->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (object->device == 0) {
        delete object;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    *handle = object;
    return true;
}

void sdl_prepare(SoundHandle, WaveHeader*) {}

void sdl_write(SoundHandle handle, WaveHeader* header)
{
    handle->ring = header->data;
    handle->ring_length = header->buffer_length;
    const bool looping =
        (header->flags & (WHDR_BEGINLOOP | WHDR_ENDLOOP)) == (WHDR_BEGINLOOP | WHDR_ENDLOOP);
    if (!looping) {
        handle->play_length = header->buffer_length;
    } else if (header->loops == LOOP_FOREVER) {
        handle->play_length = UINT64_MAX;
    } else {
        handle->play_length = uint64_t{header->buffer_length} * header->loops;
    }
    handle->bytes_played.store(0, std::memory_order_relaxed);
    if (handle->ring_length == 0) return;
    handle->playing.store(true, std::memory_order_release);
    SDL_PauseAudioDevice(handle->device, 0);
}

uint32_t sdl_position(SoundHandle handle)
{
    handle->poll_count.fetch_add(1, std::memory_order_release);
    return static_cast<uint32_t>(handle->bytes_played.load(std::memory_order_acquire));
}

void sdl_reset(SoundHandle handle)
{
    handle->playing.store(false, std::memory_order_release);
    SDL_PauseAudioDevice(handle->device, 1);
    // Returns once a callback that is running has finished; later ones see playing clear.
    SDL_LockAudioDevice(handle->device);
    SDL_UnlockAudioDevice(handle->device);
    handle->bytes_played.load(std::memory_order_acquire);
}

void sdl_unprepare(SoundHandle, WaveHeader*) {}

void sdl_close(SoundHandle handle)
{
    SDL_CloseAudioDevice(handle->device);
    delete handle;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

constexpr SoundDevice sdl_sound_device = {sdl_open,  sdl_prepare,   sdl_write, sdl_position,
                                          sdl_reset, sdl_unprepare, sdl_close};

}  // namespace

const SoundDevice* system_sound_device()
{
    return &sdl_sound_device;
}
