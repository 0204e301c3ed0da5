#include "module/xm_loader.h"

#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "mixer/output_stream.h"
#include "module/stream_reader.h"
#include "replay/sequencer.h"
#include "replay/track_channel.h"

// Envelope points and the 16 bytes from volume_point_count through fadeout are read straight
// into the records (song.h checks their layout), so the host must be little-endian as the file.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int32_t HEADER_SIZE_OFFSET = 60;
constexpr int32_t TYPE_BYTES = 1;      // the instrument's type byte, after its name
constexpr int32_t RESERVED_BYTES = 1;  // the sample header's reserved byte, before its name
constexpr int32_t PATTERN_HEADER_BYTES = 9;
constexpr int32_t SAMPLE_COUNT_END = 29;  // the instrument header's sample count ends here
constexpr int32_t SAMPLE_HEADER_BYTES = 40;
constexpr int32_t INSTRUMENT_FIELDS_BYTES = 16;  // volume_point_count .. fadeout
constexpr int32_t ENVELOPE_BYTES = FILE_ENVELOPE_POINTS * int32_t(sizeof(EnvelopePoint));
constexpr int32_t FILLER_PATTERN_ROWS = 64;

constexpr uint8_t FILE_KEY_OFF = 97;
constexpr uint8_t PACKED_CELL_MASK = 0x80;
constexpr uint8_t MAX_INSTRUMENT_NUMBER = 128;
constexpr uint8_t TYPE_FORWARD_LOOP = 0x01;
constexpr uint8_t TYPE_PING_PONG_LOOP = 0x02;
constexpr uint8_t TYPE_16_BIT = 0x10;

// Refusals and bounds for files that no tracker writes. The replayer has TRACK_CHANNELS
// tracks, and a cell can name instruments 1..128 only.
constexpr int32_t MAX_INSTRUMENTS = 128;
// All patterns together: twice the largest module of 256 patterns x 256 rows x 32 channels,
// which also admits two patterns of 65535 rows x 32 channels. Beyond that the module is
// refused rather than allocated, since a 9-byte pattern header without data can ask for
// 2 million cells.
constexpr int64_t MAX_PATTERN_CELLS = int64_t{2} * 256 * 256 * TRACK_CHANNELS;
// Keeps length x 2 + SAMPLE_GUARD_FRAMES x 2 bytes inside a 32-bit size.
constexpr uint32_t MAX_SAMPLE_FRAMES = (uint32_t(INT32_MAX) - 2 * SAMPLE_GUARD_FRAMES) / 2;

bool out_of_memory = false;  // the last load failed for want of memory

// `count` zero-filled items of `size` bytes; null, noted in out_of_memory, when they cannot be
// had. None is asked for only where a null pointer stands for no items.
void* allocate(size_t count, size_t size)
{
    void* items = std::calloc(count, size);
    if (items == nullptr && count > 0) out_of_memory = true;
    return items;
}

// Reads past the end deliver nothing, so a field there reads as 0.
uint16_t read_u16(StreamReader* reader)
{
    uint8_t bytes[2] = {};
    reader_read(reader, bytes, 2);
    return uint16_t(bytes[0] | bytes[1] << 8);
}

uint32_t read_u32(StreamReader* reader)
{
    uint8_t bytes[4] = {};
    reader_read(reader, bytes, 4);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// The length of the stream, found by seeking past any possible end.
int32_t measure_stream(ModuleStream* stream)
{
    stream_seek(stream, INT32_MAX, SEEK_FROM_START);
    int32_t length = stream_tell(stream);
    return length > 0 ? length : 0;
}

// The shortfall of a file cut short. Each structure read notes where its header says it ends,
// so that a file that stops early can tell how much of what it describes it lacks.
void note_described_end(FileShortfall* shortfall, int64_t end)
{
    if (end > shortfall->described_bytes) shortfall->described_bytes = end;
}

void note_pattern_end(FileShortfall* shortfall, int64_t start, uint16_t packed_size)
{
    note_described_end(shortfall, start + PATTERN_HEADER_BYTES + packed_size);
    if (start + PATTERN_HEADER_BYTES > shortfall->file_bytes) shortfall->headers_cut = true;
    if (start + PATTERN_HEADER_BYTES + packed_size > shortfall->file_bytes)
        ++shortfall->patterns_cut;
}

void note_instrument_end(FileShortfall* shortfall, int64_t start, int64_t end, uint16_t count)
{
    const int64_t headers_end = end + int64_t{SAMPLE_HEADER_BYTES} * count;
    note_described_end(shortfall, headers_end);
    if (start + SAMPLE_COUNT_END > shortfall->file_bytes || headers_end > shortfall->file_bytes) {
        shortfall->headers_cut = true;
        ++shortfall->instruments_cut;
    }
}

// A sample's data begins where the reader stands, or, once the file has ended, where the
// structures before it end by their headers.
void note_sample_data(FileShortfall* shortfall, int32_t position, int64_t byte_count,
                      uint32_t held_frames, uint32_t frames)
{
    int64_t start = position;
    if (start >= shortfall->file_bytes && shortfall->described_bytes > start)
        start = shortfall->described_bytes;
    note_described_end(shortfall, start + byte_count);
    ++shortfall->samples;
    if (held_frames == 0) ++shortfall->samples_empty;
    if (held_frames > 0 && held_frames < frames) ++shortfall->samples_cut;
}

void read_cell(NoteCell* cell, StreamReader* reader)
{
    uint8_t first = reader_byte(reader);
    if (first & PACKED_CELL_MASK) {
        if (first & 0x01) cell->note = reader_byte(reader);
        if (first & 0x02) cell->instrument = reader_byte(reader);
        if (first & 0x04) cell->volume = reader_byte(reader);
        if (first & 0x08) cell->effect = reader_byte(reader);
        if (first & 0x10) cell->param = reader_byte(reader);
    } else {
        cell->note = first;
        cell->instrument = reader_byte(reader);
        cell->volume = reader_byte(reader);
        cell->effect = reader_byte(reader);
        cell->param = reader_byte(reader);
    }
    if (cell->note == FILE_KEY_OFF) cell->note = KEY_OFF;
    if (cell->instrument > MAX_INSTRUMENT_NUMBER) cell->instrument = 0;
}

NoteCell* allocate_cells(int32_t row_count, int32_t channel_count)
{
    return static_cast<NoteCell*>(
        allocate(size_t(row_count) * size_t(channel_count), sizeof(NoteCell)));
}

// Envelope indices that the replayer uses to index the point arrays must stay inside them.
void bound_envelope(uint8_t* point_count, uint8_t loop_start, uint8_t* flags)
{
    if (*point_count > FILE_ENVELOPE_POINTS) *point_count = FILE_ENVELOPE_POINTS;
    if (*point_count < 2) *flags = 0;
    if (loop_start >= *point_count) *flags &= uint8_t(~ENVELOPE_LOOP);
}

Sample* read_sample_header(StreamReader* reader)
{
    auto* sample = static_cast<Sample*>(allocate(1, sizeof(Sample)));
    if (sample == nullptr) return nullptr;
    sample->length = read_u32(reader);
    sample->loop_start = read_u32(reader);
    sample->loop_length = read_u32(reader);
    sample->default_volume = reader_byte(reader);
    sample->finetune = int8_t(reader_byte(reader));
    sample->loop_mode = LOOP_NONE;
    sample->bits = 8;

    uint8_t type = reader_byte(reader);
    if (type & TYPE_FORWARD_LOOP) sample->loop_mode = LOOP_FORWARD;
    if (type & TYPE_PING_PONG_LOOP) sample->loop_mode = LOOP_PING_PONG;
    if (type & TYPE_16_BIT) sample->bits = 16;
    if (sample->loop_mode == LOOP_NONE) {
        sample->loop_start = 0;
        sample->loop_length = sample->length;
    }
    if (sample->bits == 16) {  // bytes become frames
        sample->length /= 2;
        sample->loop_start /= 2;
        sample->loop_length /= 2;
    }
    if (sample->loop_length == 0) {
        sample->loop_start = 0;
        sample->loop_length = sample->length;
        sample->loop_mode = LOOP_NONE;
    }
    sample->panning = reader_byte(reader);
    sample->relative_note = int8_t(reader_byte(reader));
    reader_skip(reader, RESERVED_BYTES);
    reader_read(reader, sample->name, ITEM_NAME_SIZE);
    return sample;
}

// Keeps the loop inside the frames that exist, so that the guard frame and every frame a
// looping voice reads lie inside data.
void fit_loop(Sample* sample)
{
    if (sample->loop_mode != LOOP_NONE) {
        uint64_t loop_end = uint64_t{sample->loop_start} + sample->loop_length;
        if (sample->loop_start >= sample->length) {
            sample->loop_mode = LOOP_NONE;
        } else if (loop_end > sample->length) {
            sample->loop_length = sample->length - sample->loop_start;
        }
    }
    if (sample->loop_mode == LOOP_NONE) {
        sample->loop_start = 0;
        sample->loop_length = sample->length;
    }
}

// False when the frames cannot be allocated.
bool load_sample_data(Song* song, Sample* sample, int32_t instrument_index, int32_t sample_index,
                      StreamReader* reader, int32_t stream_length)
{
    if (sample->length == 0) return true;

    // A sample that the file does not hold in full keeps the frames that are there.
    uint32_t frame_bytes = sample->bits / 8;
    int64_t held_bytes = int64_t{stream_length} - reader_tell(reader);
    uint32_t held_frames = held_bytes > 0 ? uint32_t(held_bytes / frame_bytes) : 0;
    if (held_frames > sample->length) held_frames = sample->length;
    note_sample_data(&song->shortfall, reader_tell(reader), int64_t{sample->length} * frame_bytes,
                     held_frames, sample->length);
    if (sample->length > held_frames) sample->length = held_frames;
    if (sample->length > MAX_SAMPLE_FRAMES) sample->length = MAX_SAMPLE_FRAMES;
    fit_loop(sample);
    if (sample->length == 0) return true;  // nothing held: stays an empty sample, bits as read

    uint32_t length = sample->length;
    int32_t byte_count = int32_t(length * frame_bytes);
    auto* data =
        static_cast<int16_t*>(allocate(size_t(length) + SAMPLE_GUARD_FRAMES, sizeof(int16_t)));
    if (data == nullptr) return false;
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    if (song->sample_loader) {
        song->sample_loader(bytes, byte_count, sample->bits, instrument_index, sample_index);
        reader_skip(reader, byte_count);
    } else {
        reader_read(reader, bytes, byte_count);
    }

    if (sample->bits == 8) {
        // Widen in place from the last frame down: frame k takes bytes 2k and 2k + 1, which
        // lie at or above byte k, so each byte is read before its place is overwritten.
        for (uint32_t k = length; k-- > 0;) {
            uint8_t value = bytes[k];
            data[k] = int16_t(uint16_t(value << 8));
        }
        sample->bits = 16;
    } else {
        for (uint32_t k = 0; k < length; ++k) {  // the file's values are little-endian
            data[k] = int16_t(uint16_t(bytes[2 * size_t{k}] | bytes[2 * size_t{k} + 1] << 8));
        }
    }

    if (!song->sample_loader) {  // a sample loader delivers plain values
        uint16_t sum = 0;
        for (uint32_t k = 0; k < length; ++k) {
            sum = uint16_t(sum + uint16_t(data[k]));
            data[k] = int16_t(sum);
        }
    }

    // The frame after the loop is the one playback continues with, for the interpolation.
    uint32_t guard = sample->loop_start + sample->loop_length;
    if (sample->loop_mode == LOOP_PING_PONG) data[guard] = data[guard - 1];
    if (sample->loop_mode == LOOP_FORWARD) data[guard] = data[sample->loop_start];
    sample->data = data;
    return true;
}

bool read_instrument(Song* song, int32_t index, StreamReader* reader, int32_t stream_length)
{
    Instrument* instrument = &song->instruments[index];
    int32_t start = reader_tell(reader);
    int64_t end = int64_t{start} + read_u32(reader);
    reader_read(reader, instrument->name, ITEM_NAME_SIZE);
    reader_skip(reader, TYPE_BYTES);
    uint16_t count = read_u16(reader);
    if (count > MAX_SAMPLES_PER_INSTRUMENT) return false;
    note_instrument_end(&song->shortfall, start, end, count);
    instrument->sample_count = count;
    for (Sample*& slot : instrument->samples) slot = &empty_sample;
    if (count == 0) {
        reader_seek(reader, end);
        return true;
    }

    read_u32(reader);  // sample header size: each header is taken to be 40 bytes
    reader_read(reader, instrument->note_sample_map, NOTE_SAMPLE_MAP_SIZE);
    reader_read(reader, instrument->volume_envelope, ENVELOPE_BYTES);
    reader_read(reader, instrument->panning_envelope, ENVELOPE_BYTES);
    reader_read(reader, &instrument->volume_point_count, INSTRUMENT_FIELDS_BYTES);
    instrument->fadeout = uint16_t(instrument->fadeout * 2);
    bound_envelope(&instrument->volume_point_count, instrument->volume_loop_start,
                   &instrument->volume_envelope_flags);
    bound_envelope(&instrument->panning_point_count, instrument->panning_loop_start,
                   &instrument->panning_envelope_flags);
    reader_seek(reader, end);

    // free_song releases the first sample_count samples: only those that were allocated.
    for (int32_t j = 0; j < count; ++j) {
        Sample* sample = read_sample_header(reader);
        if (sample == nullptr) {
            instrument->sample_count = j;
            return false;
        }
        instrument->samples[j] = sample;
    }
    for (int32_t j = 0; j < count; ++j) {
        if (!load_sample_data(song, instrument->samples[j], index, j, reader, stream_length))
            return false;
    }
    return true;
}

}  // namespace

Song* load_song(const char* name, SampleLoader sample_loader)
{
    out_of_memory = false;
    auto* song = static_cast<Song*>(allocate(1, sizeof(Song)));
    if (!song) return nullptr;
    ModuleStream* stream = stream_open(name);
    if (!stream) {
        std::free(song);
        return nullptr;
    }
    song->sample_loader = sample_loader;
    bool ok = parse_module(song, stream);
    stream_close(stream);
    if (!ok) {
        free_song(song);
        return nullptr;
    }
    return song;
}

bool parse_module(Song* song, ModuleStream* stream)
{
    out_of_memory = false;
    char id[MODULE_ID_LENGTH] = {};
    stream_seek(stream, 0, SEEK_FROM_START);
    stream_read(id, MODULE_ID_LENGTH, stream);
    if (std::memcmp(id, MODULE_ID, MODULE_ID_LENGTH) != 0) return false;

    song->tick_function = song_tick;
    song->default_global_volume = 64;
    int32_t stream_length = measure_stream(stream);
    song->shortfall.file_bytes = stream_length;
    StreamReader reader;
    reader_open(&reader, stream);

    reader_seek(&reader, HEADER_SIZE_OFFSET);
    uint32_t header_size = read_u32(&reader);
    uint16_t song_length = read_u16(&reader);
    uint16_t restart_position = read_u16(&reader);
    uint16_t channel_count = read_u16(&reader);
    uint16_t pattern_count = read_u16(&reader);
    uint16_t instrument_count = read_u16(&reader);
    song->flags = int16_t(read_u16(&reader));
    song->default_speed = int16_t(read_u16(&reader));
    song->default_bpm = int16_t(read_u16(&reader));
    reader_read(&reader, song->order_table, ORDER_TABLE_SIZE);

    // The replayer indexes order_table by positions below song_length and track_channels by
    // tracks below channel_count; values that would take it outside are bounded or refused.
    if (channel_count < 1 || channel_count > TRACK_CHANNELS) return false;
    if (instrument_count > MAX_INSTRUMENTS) return false;
    if (song_length > ORDER_TABLE_SIZE) song_length = ORDER_TABLE_SIZE;
    if (restart_position >= song_length) restart_position = 0;
    song->song_length = int16_t(song_length);
    song->restart_position = int16_t(restart_position);
    song->channel_count = int16_t(channel_count);
    song->instrument_count = int16_t(instrument_count);
    reader_seek(&reader, int64_t{HEADER_SIZE_OFFSET} + header_size);
    note_described_end(&song->shortfall, int64_t{HEADER_SIZE_OFFSET} + header_size);
    song->shortfall.patterns = pattern_count;

    song->used_patterns = 0;
    for (int32_t i = 0; i < song_length; ++i) {
        if (song->order_table[i] >= song->used_patterns) {
            song->used_patterns = song->order_table[i] + 1;
        }
    }
    song->pattern_slots = pattern_count > song->used_patterns ? pattern_count : song->used_patterns;
    song->patterns = static_cast<Pattern*>(allocate(size_t(song->pattern_slots), sizeof(Pattern)));
    if (song->patterns == nullptr && song->pattern_slots > 0) return false;

    int64_t cells_left = MAX_PATTERN_CELLS;
    for (int32_t i = 0; i < pattern_count; ++i) {
        Pattern* pattern = &song->patterns[i];
        int32_t pattern_start = reader_tell(&reader);
        read_u32(&reader);     // pattern header length: the header is taken to be 9 bytes
        reader_byte(&reader);  // packing type
        int32_t row_count = read_u16(&reader);
        uint16_t packed_size = read_u16(&reader);
        note_pattern_end(&song->shortfall, pattern_start, packed_size);
        int64_t cell_count = int64_t{row_count} * channel_count;
        if (cell_count > cells_left) return false;
        cells_left -= cell_count;
        pattern->row_count = row_count;
        pattern->cells = allocate_cells(row_count, channel_count);
        if (pattern->cells == nullptr && cell_count > 0) return false;
        if (packed_size == 0) continue;
        // The cells are allocated empty, and past the end of the data each one would decode
        // from zero bytes to an empty cell: the decoding stops there.
        for (int64_t c = 0; c < cell_count && !reader_at_end(&reader); ++c) {
            read_cell(&pattern->cells[c], &reader);
        }
    }
    for (int32_t i = pattern_count; i < song->used_patterns; ++i) {
        int64_t cell_count = int64_t{FILLER_PATTERN_ROWS} * channel_count;
        if (cell_count > cells_left) return false;
        cells_left -= cell_count;
        song->patterns[i].row_count = FILLER_PATTERN_ROWS;
        song->patterns[i].cells = allocate_cells(FILLER_PATTERN_ROWS, channel_count);
        if (song->patterns[i].cells == nullptr) return false;
    }

    song->instruments =
        static_cast<Instrument*>(allocate(size_t(instrument_count), sizeof(Instrument)));
    if (song->instruments == nullptr && instrument_count > 0) return false;
    for (int32_t i = 0; i < instrument_count; ++i) {
        if (!read_instrument(song, i, &reader, stream_length)) return false;
    }
    return true;
}

bool load_out_of_memory()
{
    return out_of_memory;
}

bool free_song(Song* song)
{
    if (!song) return false;
    while (mixer_busy.load()) {
    }
    stop_song(song);
    if (song->instruments) {
        for (int32_t i = 0; i < song->instrument_count; ++i) {
            Instrument* instrument = &song->instruments[i];
            for (int32_t j = 0; j < instrument->sample_count; ++j) {
                std::free(instrument->samples[j]->data);
                std::free(instrument->samples[j]);
            }
        }
        std::free(song->instruments);
    }
    if (song->patterns) {
        for (int32_t i = 0; i < song->pattern_slots; ++i) std::free(song->patterns[i].cells);
        std::free(song->patterns);
    }
    std::free(song);
    return true;
}
