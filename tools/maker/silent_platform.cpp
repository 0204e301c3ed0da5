// The maker's programs play nothing: the loader links the playback's output stream, which
// never starts there. Its sound device opens no output, so no thread is ever made or waited
// for.
#include "platform/sound_device.h"
#include "platform/threads.h"

namespace {

bool open_nothing(SoundHandle*, const WaveFormat*)
{
    return false;
}

}  // namespace

const SoundDevice* system_sound_device()
{
    static const SoundDevice none = {open_nothing, nullptr, nullptr, nullptr,
                                     nullptr,      nullptr, nullptr};
    return &none;
}

void close_thread(ThreadHandle) {}

void sleep_ms(uint32_t) {}
