// The sound device on Web Audio. The page runs an AudioContext at 44100 Hz whose AudioWorklet
// reads the looping ring straight from the program's shared memory, where the mixer thread
// writes it, and counts the bytes it has played: the position the mixer thread polls. The
// program and the worklet meet in one block of 32-bit words (SoundBlock, whose layout the
// worklet's script repeats). Bytes handed to the browser are never rewritten, so counting
// them as played (a little before they are heard) keeps the mixer off the block being played.
//
// Every position poll is an increment of `polls`, which the worklet reads before it copies,
// so a block refilled before a poll is seen complete by every later copy.
#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <atomic>

#include "platform/sound_device.h"

struct SoundDeviceObject {
    int32_t unused;
};

namespace {

constexpr uint32_t SOUND_RATE = 44100;
constexpr int32_t STOPPED = 0;
constexpr int32_t PLAYING = 1;
constexpr int32_t READY_UNKNOWN = 0;
constexpr int32_t READY_YES = 1;
constexpr double READY_WAIT_MS = 5000;  // the page starts its worklet on the user's answer
constexpr double STOP_WAIT_MS = 500;    // longer only when the browser stopped the audio thread

struct SoundBlock {
    std::atomic<int32_t> state;    // the program's: STOPPED or PLAYING
    std::atomic<int32_t> session;  // the program's: one more for every write
    std::atomic<int32_t> ring;     // the program's: the ring's address and length in bytes
    std::atomic<int32_t> length;
    std::atomic<int32_t> position;  // the worklet's: bytes played in this session, 32 bits
    std::atomic<int32_t> polls;     // the program's: position polls so far
    std::atomic<int32_t> reading;   // the worklet's: 1 while it reads a ring
    std::atomic<int32_t> ready;     // the page's: 1 when the worklet runs, -1 for no sound
};

SoundBlock sound_block = {};

// Waits at most `milliseconds` until the word differs from `value`; false when it never did.
bool wait_while(std::atomic<int32_t>* word, int32_t value, double milliseconds)
{
    const double end = emscripten_get_now() + milliseconds;
    while (word->load() == value) {
        const double left = end - emscripten_get_now();
        if (left <= 0) return false;
        emscripten_futex_wait(word, static_cast<uint32_t>(value), left < 10 ? left : 10);
    }
    return true;
}

SoundDeviceObject the_device = {};

bool web_open(SoundHandle* handle, const WaveFormat* format)
{
    if (format->format_tag != WAVE_FORMAT_PCM || format->bits_per_sample != 16 ||
        format->channels != 2 || format->samples_per_second != SOUND_RATE) {
        return false;
    }
    wait_while(&sound_block.ready, READY_UNKNOWN, READY_WAIT_MS);
    if (sound_block.ready.load() != READY_YES) return false;
    MAIN_THREAD_ASYNC_EM_ASM({ introPage.resumeSound(); });
    *handle = &the_device;
    return true;
}

void web_prepare(SoundHandle, WaveHeader*) {}

// Only the ring without end that the output stream plays is supported: the worklet loops it.
void web_write(SoundHandle, WaveHeader* header)
{
    sound_block.ring.store(static_cast<int32_t>(reinterpret_cast<uintptr_t>(header->data)));
    sound_block.length.store(static_cast<int32_t>(header->buffer_length));
    sound_block.position.store(0);
    sound_block.session.fetch_add(1);
    if (header->buffer_length != 0) sound_block.state.store(PLAYING);
}

uint32_t web_position(SoundHandle)
{
    sound_block.polls.fetch_add(1);
    return static_cast<uint32_t>(sound_block.position.load());
}

// Returns once the worklet has stopped reading the ring.
void web_reset(SoundHandle)
{
    sound_block.state.store(STOPPED);
    wait_while(&sound_block.reading, 1, STOP_WAIT_MS);
}

void web_unprepare(SoundHandle, WaveHeader*) {}

void web_close(SoundHandle)
{
    MAIN_THREAD_ASYNC_EM_ASM({ introPage.suspendSound(); });
}

constexpr SoundDevice web_sound_device = {web_open,  web_prepare,   web_write, web_position,
                                          web_reset, web_unprepare, web_close};

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE SoundBlock* web_sound_block()
{
    return &sound_block;
}

// The page's answer on the worklet: 1 when it runs at the output rate, -1 for no sound.
EMSCRIPTEN_KEEPALIVE void web_sound_ready(int32_t ready)
{
    sound_block.ready.store(ready);
}

}  // extern "C"

const SoundDevice* system_sound_device()
{
    return &web_sound_device;
}
