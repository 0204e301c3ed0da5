/*
 * Builds the bytes of an XM module from a description of it, appending to one growing vector.
 * write_xm lays down the file header and order table, then the patterns, then the instruments,
 * each with its sample headers ahead of its sample data. An optional count or size in the
 * description replaces the computed one in its field without adding or removing patterns,
 * instruments or samples, so a file can be made whose fields disagree with its contents. Numbers
 * are cut to the width of their field without an error.
 */
#include "tools/xm_writer/xm_writer.h"

namespace {

constexpr uint32_t INSTRUMENT_HEADER_SIZE = 263;
// The fields written for any instrument: 4 + 22 + 1 + 2 + 4 bytes.
constexpr uint32_t EMPTY_INSTRUMENT_HEADER_SIZE = 33;
// Must match what put_instrument writes for a sample: three 4-byte fields, six single bytes and
// the 22-byte name.
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;
constexpr uint16_t FORMAT_VERSION = 0x0104;
// The ID, name, marker byte, tracker name and version come first: 17 + 20 + 1 + 20 + 2 = 60.
constexpr size_t HEADER_SIZE_OFFSET = 60;  // the header size counts from here
constexpr uint8_t PACKED_CELL = 0x80;      // a mask byte, not a note
constexpr uint8_t ALL_FIELDS = 0x1F;

void put_u8(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
}

// Low byte first, whatever the host's order; put_u8 drops the bits above the lowest eight.
void put_u16(std::vector<uint8_t>& out, uint32_t value)
{
    put_u8(out, value);
    put_u8(out, value >> 8);
}

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    put_u16(out, value);
    put_u16(out, value >> 16);
}

// Text padded with zeros (or cut) to exactly size bytes.
void put_text(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    for (size_t i = 0; i < size; ++i) put_u8(out, i < text.size() ? uint8_t(text[i]) : 0);
}

void put_envelope_points(std::vector<uint8_t>& out, const XmEnvelope& envelope)
{
    // The table has a fixed size: missing points are filled with default ones, and points beyond
    // it are left out.
    for (int i = 0; i < FILE_ENVELOPE_POINTS; ++i) {
        EnvelopePoint point =
            i < int(envelope.points.size()) ? envelope.points[i] : EnvelopePoint{};
        put_u16(out, point.x);
        put_u16(out, point.y);
    }
}

std::vector<uint8_t> sample_data(const XmSample& sample)
{
    // Raw data goes out untouched, with no delta coding, and the frames are then ignored.
    if (sample.raw_data) return *sample.raw_data;
    std::vector<uint8_t> data;
    int16_t previous = 0;
    for (int16_t frame : sample.frames) {
        // Each frame is stored as its difference from the one before, wrapping at 16 bits. From
        // 30000 to -30000 the difference -60000 is stored as 5536, and a reader adding with the
        // same wrap gets back to -30000.
        uint16_t delta = uint16_t(frame - previous);
        previous = frame;
        if (sample.sixteen_bit) {
            put_u16(data, delta);
        } else {
            // Only the low byte is kept, which is enough for a reader that adds modulo 256: from
            // 100 to 90 stores 0xF6.
            put_u8(data, delta & 0xFF);
        }
    }
    return data;
}

// The sustain point and the loop's two points, in the header's order.
void put_envelope_marks(std::vector<uint8_t>& out, const XmEnvelope& envelope)
{
    put_u8(out, envelope.sustain_point);
    put_u8(out, envelope.loop_start);
    put_u8(out, envelope.loop_end);
}

void put_pattern(std::vector<uint8_t>& out, const XmPattern& pattern)
{
    std::vector<uint8_t> packed;
    // Ready-packed bytes take the place of the cells, which are then not looked at.
    if (pattern.packed) {
        packed = *pattern.packed;
    } else {
        for (const NoteCell& cell : pattern.cells) {
            std::vector<uint8_t> bytes = pack_cell(cell);
            packed.insert(packed.end(), bytes.begin(), bytes.end());
        }
    }
    // Written as given: the header here takes 4 + 1 + 2 + 2 = 9 bytes whatever length it states.
    put_u32(out, pattern.header_length);
    put_u8(out, 0);  // packing type
    put_u16(out, uint32_t(pattern.rows));
    // A given size changes this field only; all the packed bytes still follow.
    put_u16(out, pattern.packed_size ? *pattern.packed_size : uint32_t(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}

void put_instrument(std::vector<uint8_t>& out, const XmInstrument& instrument)
{
    size_t start = out.size();
    // This count decides whether the map, envelopes and vibrato fields are written, but the loops
    // at the end go by the samples themselves. A count of 0 with samples present gives the short
    // header and still writes those samples.
    uint32_t count =
        instrument.sample_count ? *instrument.sample_count : uint32_t(instrument.samples.size());
    uint32_t header_size = instrument.header_size ? *instrument.header_size
                           : count > 0            ? INSTRUMENT_HEADER_SIZE
                                                  : EMPTY_INSTRUMENT_HEADER_SIZE;
    put_u32(out, header_size);
    put_text(out, instrument.name, 22);
    put_u8(out, 0);  // type
    put_u16(out, count);
    put_u32(out, SAMPLE_HEADER_SIZE);
    if (count > 0) {
        out.insert(out.end(), instrument.note_sample_map.begin(), instrument.note_sample_map.end());
        put_envelope_points(out, instrument.volume_envelope);
        put_envelope_points(out, instrument.panning_envelope);
        const XmEnvelope& volume = instrument.volume_envelope;
        const XmEnvelope& panning = instrument.panning_envelope;
        put_u8(out, volume.point_count ? *volume.point_count : volume.points.size());
        put_u8(out, panning.point_count ? *panning.point_count : panning.points.size());
        put_envelope_marks(out, volume);
        put_envelope_marks(out, panning);
        put_u8(out, volume.flags);
        put_u8(out, panning.flags);
        put_u8(out, instrument.vibrato_type);
        put_u8(out, instrument.vibrato_sweep);
        put_u8(out, instrument.vibrato_depth);
        put_u8(out, instrument.vibrato_rate);
        put_u16(out, instrument.fadeout);
    }
    // A loader takes the sample headers to begin at start + header size, wherever the fields
    // above end: the rest is reserved (zeros), or cut for a short header.
    out.resize(start + header_size, 0);

    // All of the instrument's sample headers come before the first sample's data, so the two loops
    // cannot be merged.
    for (const XmSample& sample : instrument.samples) {
        uint32_t frame_bytes = sample.sixteen_bit ? 2 : 1;
        put_u32(out, sample.byte_length ? *sample.byte_length
                                        : uint32_t(sample.frames.size()) * frame_bytes);
        // The description counts loops in frames and the file in bytes: a 16-bit loop starting at
        // frame 100 is written as 200.
        put_u32(out, sample.loop_start * frame_bytes);
        put_u32(out, sample.loop_length * frame_bytes);
        put_u8(out, sample.volume);
        put_u8(out, uint8_t(sample.finetune));
        // The low two bits hold the loop type, and 0x10 marks 16-bit data.
        put_u8(out, (sample.loop_type & 3) | (sample.sixteen_bit ? 0x10 : 0));
        put_u8(out, sample.panning);
        put_u8(out, uint8_t(sample.relative_note));
        put_u8(out, 0);  // reserved
        put_text(out, sample.name, 22);
    }
    for (const XmSample& sample : instrument.samples) {
        std::vector<uint8_t> data = sample_data(sample);
        out.insert(out.end(), data.begin(), data.end());
    }
}

}  // namespace

std::vector<uint8_t> pack_cell(const NoteCell& cell)
{
    // The order here fixes both the mask bits and the order of the bytes: bit 0 is the note, bit 4
    // the parameter.
    const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
    std::vector<uint8_t> bytes = {PACKED_CELL};
    for (int i = 0; i < 5; ++i) {
        // A zero field is left out and its mask bit stays clear. Note 49 with volume 0x40 sets
        // bits 0 and 2 and packs to 0x85, 49, 0x40; an empty cell is the single byte 0x80.
        if (fields[i] != 0) {
            bytes[0] |= uint8_t(1 << i);
            bytes.push_back(fields[i]);
        }
    }
    // A full cell goes without its mask, in five bytes instead of six. A reader tells the two
    // forms apart by the top bit of the first byte, so this relies on the note being below 0x80.
    if (bytes[0] == (PACKED_CELL | ALL_FIELDS)) bytes.erase(bytes.begin());  // as trackers do
    return bytes;
}

std::vector<uint8_t> write_xm(const XmSong& song)
{
    std::vector<uint8_t> out;
    put_text(out, song.id, 17);
    put_text(out, song.name, 20);
    put_u8(out, 0x1A);
    put_text(out, song.tracker, 20);
    put_u16(out, FORMAT_VERSION);
    put_u32(out, song.header_size);
    put_u16(out, song.song_length ? *song.song_length : uint32_t(song.orders.size()));
    put_u16(out, song.restart_position);
    put_u16(out, song.channels);
    put_u16(out, song.pattern_count ? *song.pattern_count : uint32_t(song.patterns.size()));
    put_u16(out,
            song.instrument_count ? *song.instrument_count : uint32_t(song.instruments.size()));
    put_u16(out, song.flags);
    put_u16(out, song.speed);
    put_u16(out, song.bpm);
    for (int i = 0; i < ORDER_TABLE_SIZE; ++i) {
        put_u8(out, i < int(song.orders.size()) ? song.orders[i] : 0);
    }
    // Cuts the order table or pads it with zeros, so that the patterns begin where the stated
    // header size says. The size field and the eight 16-bit fields take 20 bytes, so a header size
    // of 20 would leave no order table at all.
    out.resize(HEADER_SIZE_OFFSET + size_t(song.header_size));
    for (const XmPattern& pattern : song.patterns) put_pattern(out, pattern);
    for (const XmInstrument& instrument : song.instruments) put_instrument(out, instrument);
    return out;
}
