#include "driver/music.h"

#include "assets/assets.h"
#include "mixer/output_stream.h"
#include "module/memory_file.h"
#include "module/xm_loader.h"
#include "platform/threads.h"

namespace {

constexpr uint32_t MUSIC_START_DELAY_MS = 500;

}  // namespace

Song* intro_song = nullptr;

void start_music()
{
    sleep_ms(MUSIC_START_DELAY_MS);
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    // The memory file ignores the name and always serves the embedded module.
    intro_song = load_song(reinterpret_cast<const char*>(intro_module), nullptr);
    play_song(intro_song);
}

void stop_music()
{
    stop_song(intro_song);
}
