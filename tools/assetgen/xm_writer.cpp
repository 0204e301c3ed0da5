/*
 * Serialises a song into one byte vector, front to back: the fixed header, the order table, then
 * the patterns and the instruments with their samples. The bytes go through a small append-only
 * writer that stores numbers low byte first, whatever the host. Nothing is sorted or checked on
 * the way, so counts, order entries and cells must already agree with each other when the song
 * comes in. The header sizes are constants, and each must equal the bytes its function emits,
 * because a reader uses them to find the next part.
 */
#include "tools/assetgen/xm_writer.h"

#include <algorithm>

namespace {

constexpr uint32_t HEADER_SIZE = 276;  // from offset 60: the fields and the 256 order entries
// Counts its own four size bytes: 4 + 1 (packing type) + 2 (rows) + 2 (data size) = 9.
constexpr uint32_t PATTERN_HEADER_SIZE = 9;
constexpr uint32_t INSTRUMENT_HEADER_SIZE = 263;
// The part shared by both kinds of instrument: 4 + 22 + 1 + 2 + 4 = 33, ending after the sample
// header size.
constexpr uint32_t EMPTY_INSTRUMENT_HEADER_SIZE = 33;
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;
constexpr int ORDER_TABLE_SIZE = 256;
constexpr uint16_t FORMAT_VERSION = 0x0104;

class Writer {
public:
    void u8(uint32_t value) { bytes.push_back(static_cast<uint8_t>(value)); }
    void u16(uint32_t value) {
        u8(value & 0xFF);
        u8((value >> 8) & 0xFF);
    }
    void u32(uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    // Text padded with zeros (or cut) to exactly size bytes.
    void text(const std::string& value, size_t size) {
        for (size_t i = 0; i < size; ++i) u8(i < value.size() ? static_cast<uint8_t>(value[i]) : 0);
    }
    void zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
    size_t size() const { return bytes.size(); }
    // Overwrites two bytes that were already emitted, so both must exist; it never grows the
    // vector.
    void patch_u16(size_t at, uint32_t value) {
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    std::vector<uint8_t> bytes;
};

// A cell with every field present is stored as five plain bytes; otherwise a mask byte (bit 7
// set) says which fields follow, the way the trackers pack their patterns.
void write_cell(Writer& out, const XmCell& cell)
{
    // The order is fixed: bit i of the mask stands for fields[i]. A zero field counts as absent
    // and reads back as zero.
    uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
    uint8_t mask = 0x80;
    for (int i = 0; i < 5; ++i)
        if (fields[i] != 0) mask |= static_cast<uint8_t>(1 << i);
    // The plain form has no mask byte, and a reader tells it apart by bit 7 of the first byte.
    // This works because notes go no higher than 97.
    if (mask == 0x9F) {
        for (uint8_t field : fields) out.u8(field);
        return;
    }
    // Note 49 with instrument 1 and nothing else gives 0x83, 49, 1; an empty cell is the single
    // byte 0x80.
    out.u8(mask);
    for (int i = 0; i < 5; ++i)
        if (fields[i] != 0) out.u8(fields[i]);
}

void write_pattern(Writer& out, const XmPattern& pattern)
{
    out.u32(PATTERN_HEADER_SIZE);
    out.u8(0);  // packing type
    out.u16(static_cast<uint32_t>(pattern.row_count));
    // The packed size is known only after the cells are written, so a zero holds its place and is
    // patched below. The field has 16 bits, so the packed cells must stay below 65536 bytes.
    size_t size_at = out.size();
    out.u16(0);
    size_t data_start = out.size();
    for (const XmCell& cell : pattern.cells) write_cell(out, cell);
    out.patch_u16(size_at, static_cast<uint32_t>(out.size() - data_start));
}

void write_instrument(Writer& out, const XmInstrument& instrument)
{
    bool has_sample = !instrument.sample.empty();
    out.u32(has_sample ? INSTRUMENT_HEADER_SIZE : EMPTY_INSTRUMENT_HEADER_SIZE);
    out.text(instrument.name, 22);
    out.u8(0);  // type
    out.u16(has_sample ? 1 : 0);
    out.u32(SAMPLE_HEADER_SIZE);
    // An empty slot still takes its place in the file, so the instrument numbers used in cells
    // stay valid.
    if (!has_sample) return;

    out.zeros(96);  // every note plays sample 0
    const XmEnvelope& envelope = instrument.volume_envelope;
    for (int i = 0; i < XM_ENVELOPE_POINTS; ++i) {
        out.u16(envelope.x[i]);
        out.u16(envelope.y[i]);
    }
    out.zeros(4 * XM_ENVELOPE_POINTS);  // no panning envelope
    out.u8(static_cast<uint32_t>(envelope.point_count));
    out.u8(0);  // panning points
    // No sustain (-1) is stored as point 0; the sustain bit in the type byte below tells the two
    // apart.
    out.u8(static_cast<uint32_t>(std::max(envelope.sustain_point, 0)));
    out.u8(0);  // volume loop start
    out.u8(0);  // volume loop end
    out.u8(0);  // panning sustain
    out.u8(0);  // panning loop start
    out.u8(0);  // panning loop end
    uint32_t volume_type = 0;
    // Bit 0 turns the envelope on, which takes at least two points; bit 1 adds the sustain.
    if (envelope.point_count >= 2) volume_type |= 1;
    if (envelope.point_count >= 2 && envelope.sustain_point >= 0) volume_type |= 2;
    out.u8(volume_type);
    out.u8(0);  // panning type
    out.u8(instrument.vibrato_type);
    out.u8(instrument.vibrato_sweep);
    out.u8(instrument.vibrato_depth);
    out.u8(instrument.vibrato_rate);
    out.u16(instrument.fadeout);
    // 241 bytes of this header are written by now, so 22 zeros complete the 263. A field added
    // above must change this number too.
    out.zeros(INSTRUMENT_HEADER_SIZE - 241);  // reserved

    uint32_t length = static_cast<uint32_t>(instrument.sample.size());
    out.u32(length);
    out.u32(instrument.loop_length ? instrument.loop_start : 0);
    out.u32(instrument.loop_length);
    out.u8(instrument.volume);
    out.u8(static_cast<uint8_t>(instrument.finetune));
    out.u8(instrument.loop_length ? 1 : 0);  // forward loop, 8-bit data
    out.u8(instrument.panning);
    out.u8(static_cast<uint8_t>(instrument.relative_note));
    out.u8(0);  // reserved
    out.text(instrument.sample_name, 22);

    // Sample data as differences from the previous value.
    int8_t previous = 0;
    for (int8_t value : instrument.sample) {
        // The difference wraps modulo 256 and the reader's sum wraps back: from 100 to -100 is
        // -200, stored as 56, and 100 + 56 = 156 is -100 again as a signed byte.
        out.u8(static_cast<uint8_t>(value - previous));
        previous = value;
    }
}

}  // namespace

std::vector<uint8_t> write_xm(const XmSong& song)
{
    Writer out;
    out.text("Extended Module: ", 17);
    out.text(song.name, 20);
    out.u8(0x1A);
    out.text("assetgen", 20);
    out.u16(FORMAT_VERSION);
    out.u32(HEADER_SIZE);
    out.u16(static_cast<uint32_t>(song.order.size()));
    out.u16(static_cast<uint32_t>(song.restart_position));
    out.u16(static_cast<uint32_t>(song.channel_count));
    out.u16(static_cast<uint32_t>(song.patterns.size()));
    out.u16(static_cast<uint32_t>(song.instruments.size()));
    out.u16(song.linear_frequencies ? 1 : 0);
    out.u16(static_cast<uint32_t>(song.speed));
    out.u16(static_cast<uint32_t>(song.bpm));
    // The table has 256 entries whatever the song length; the length written above says how many
    // count.
    for (int i = 0; i < ORDER_TABLE_SIZE; ++i) out.u8(i < static_cast<int>(song.order.size()) ? song.order[i] : 0);
    for (const XmPattern& pattern : song.patterns) write_pattern(out, pattern);
    for (const XmInstrument& instrument : song.instruments) write_instrument(out, instrument);
    return out.bytes;
}
