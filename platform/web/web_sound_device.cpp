// The sound on Web Audio. The page's AudioContext runs at 44100 Hz; its sound worklet holds an
// instance of this program of its own (no memory is shared with the page), in which the
// output stream plays the tune on the worklet's device: the worklet reads the looping ring one
// render quantum at a time through web_sound_quantum, which counts the bytes as played (the
// device's position) and then does what a poll of the mixer thread does, so the blocks are
// filled as the mixer thread fills them and the bytes are the same. The sound goes on however
// busy the page's thread is.
//
// On the page's thread the driver's start of the music opens the page's device, which has the
// page start the worklet and opens nothing here: the page's instance plays no sound itself.
#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>

#include "assets/assets.h"
#include "assets/content_block.h"
#include "assets/packed_assets.h"
#include "mixer/output_stream.h"
#include "module/memory_file.h"
#include "module/xm_loader.h"
#include "platform/sound_device.h"

struct SoundDeviceObject {
    const int16_t* ring;  // 16-bit stereo frames
    uint32_t ring_values;
    uint32_t offset;  // the next value to play
    uint32_t played;  // bytes since write, counting on across repetitions of the ring
};

namespace {

constexpr uint32_t SOUND_RATE = 44100;
constexpr int32_t QUANTUM_LIMIT = 4096;  // frames; Web Audio's render quantum is 128
constexpr uint32_t BYTES_PER_VALUE = 2;

SoundDeviceObject worklet_device = {};
int16_t quantum[QUANTUM_LIMIT * 2] = {};
uint64_t bytes_played = 0;  // the mixer's count, as its thread keeps it

bool page_open(SoundHandle*, const WaveFormat*)
{
    EM_ASM({ introPage.playSound(); });
    return false;
}

bool worklet_open(SoundHandle* handle, const WaveFormat* format)
{
    if (format->format_tag != WAVE_FORMAT_PCM || format->bits_per_sample != 16 ||
        format->channels != 2 || format->samples_per_second != SOUND_RATE) {
        return false;
    }
    *handle = &worklet_device;
    return true;
}

void no_header_work(SoundHandle, WaveHeader*) {}

// Only the ring without end that the output stream plays is supported: the worklet loops it.
void worklet_write(SoundHandle device, WaveHeader* header)
{
    *device = {reinterpret_cast<const int16_t*>(header->data),
               header->buffer_length / BYTES_PER_VALUE, 0, 0};
    bytes_played = 0;
}

uint32_t worklet_position(SoundHandle device)
{
    return device->played;
}

void worklet_reset(SoundHandle device)
{
    *device = {};
}

void worklet_close(SoundHandle) {}

constexpr SoundDevice page_sound_device = {page_open,        no_header_work, worklet_write,
                                           worklet_position, worklet_reset,  no_header_work,
                                           worklet_close};
constexpr SoundDevice worklet_sound_device = {worklet_open,     no_header_work, worklet_write,
                                              worklet_position, worklet_reset,  no_header_work,
                                              worklet_close};

// The packed asset that holds the tune.
const PackedAsset* tune_asset()
{
    for (int32_t i = 0; i < packed_asset_count; ++i) {
        if (packed_assets[i]->unpacked == intro_module) return packed_assets[i];
    }
    return nullptr;
}

}  // namespace

extern "C" {

// In the worklet's instance: takes the content that the page has put into it (web_content_room),
// unpacks and loads its tune and starts playing it on the worklet's device. 0 when it cannot
// play.
EMSCRIPTEN_KEEPALIVE int32_t web_sound_play()
{
    take_content();
    const PackedAsset* tune = tune_asset();
    if (tune != nullptr) unpack_packed_asset(*tune);
    output_device = &worklet_sound_device;
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    // The memory file ignores the name and always serves the content's module.
    return play_song(load_song(reinterpret_cast<const char*>(intro_module), nullptr)) ? 1 : 0;
}

// In the worklet's instance: the next `frames` frames of the ring (at most QUANTUM_LIMIT),
// 16-bit stereo, counted as played; then the blocks they finished are refilled. Null while
// nothing plays.
EMSCRIPTEN_KEEPALIVE const int16_t* web_sound_quantum(int32_t frames)
{
    SoundDeviceObject& device = worklet_device;
    if (device.ring == nullptr || frames <= 0 || frames > QUANTUM_LIMIT) return nullptr;
    const uint32_t values = static_cast<uint32_t>(frames) * 2;
    for (uint32_t done = 0; done < values;) {
        const uint32_t run = std::min(values - done, device.ring_values - device.offset);
        std::memcpy(quantum + done, device.ring + device.offset, run * BYTES_PER_VALUE);
        done += run;
        device.offset = (device.offset + run) % device.ring_values;
    }
    device.played += values * BYTES_PER_VALUE;
    refill_played_blocks(&bytes_played);
    return quantum;
}

}  // extern "C"

const SoundDevice* system_sound_device()
{
    return &page_sound_device;
}
