#include "sound_capture.h"

#include "driver/music.h"
#include "mixer/output_stream.h"
#include "platform/soft/capture_sink.h"

namespace {

constexpr uint32_t BYTES_PER_SOUND_FRAME = 4;
constexpr uint32_t FRAME_SOUND_BYTES = SOUND_FRAMES_PER_VIDEO_FRAME * BYTES_PER_SOUND_FRAME;
// The ring holds two seconds ahead of the sink; the mixer thread is let catch up every half
// second, long before the sink could reach a block it has not refilled.
constexpr int32_t FRAMES_BETWEEN_REFILLS = CAPTURE_FRAME_RATE / 2;

bool playing = false;
int32_t frames_since_refill = 0;

}  // namespace

bool start_sound_capture()
{
    output_device = capture_sink();
    CaptureSettings settings;
    settings.pace = CapturePace::STEPPED;
    set_capture_settings(settings);
    start_music();
    playing = wave_out != nullptr;
    frames_since_refill = 0;
    return playing;
}

std::vector<uint8_t> capture_frame_sound()
{
    if (!playing) return std::vector<uint8_t>(FRAME_SOUND_BYTES, 0);
    if (frames_since_refill == FRAMES_BETWEEN_REFILLS) {
        capture_sink_wait_for_mixer();
        frames_since_refill = 0;
    }
    ++frames_since_refill;
    capture_sink_advance(FRAME_SOUND_BYTES);
    std::vector<uint8_t> bytes = capture_sink_take_recording();
    bytes.resize(FRAME_SOUND_BYTES, 0);  // a ring that stopped short is followed by silence
    return bytes;
}

void stop_sound_capture()
{
    stop_music();
    output_device = system_sound_device();
    playing = false;
}
