/*
 * Turns a 32-bit Windows executable into a PeFile and back. Reading checks each range before
 * touching it and keeps only the fields the structure holds; writing lays out a fresh file from
 * those fields, with sizes and file offsets computed anew. Bytes outside the headers and sections
 * are therefore not carried over. Addresses inside the image (RVAs) pass through unchanged, so
 * whoever edits the sections must keep the entry point, directories and image size in step.
 */
#include "tools/exepack/pe_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t DOS_SIGNATURE = 0x5A4D;     // "MZ"
constexpr uint32_t PE_SIGNATURE = 0x00004550;  // "PE\0\0"
constexpr uint16_t MACHINE_I386 = 0x014C;
constexpr uint16_t PE32_MAGIC = 0x010B;
constexpr uint32_t DOS_HEADER_SIZE = 64;
constexpr uint32_t FILE_HEADER_SIZE = 20;
constexpr uint32_t OPTIONAL_HEADER_SIZE = 224;  // PE32 with 16 directories
constexpr uint32_t SECTION_HEADER_SIZE = 40;
constexpr uint32_t LFANEW_OFFSET = 0x3C;

uint16_t read_u16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

void write_u16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

uint32_t read_u32(const uint8_t* at)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the
    // sign bit of an int.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void write_u32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t align_up(uint32_t value, uint32_t alignment)
{
    // Works for any alignment but zero, not just powers of two: 513 at 512 gives 1024 / 512 * 512
    // = 1024, while 512 and 0 stay as they are.
    return (value + alignment - 1) / alignment * alignment;
}

// On failure *error says why. Until the headers are accepted *pe is left alone; a failure in the
// section table or a section leaves it partly filled.
bool read_pe(const std::vector<uint8_t>& file, PeFile* pe, std::string* error)
{
    // The sum is made in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus 0x20 would wrap to 0x10
    // and pass.
    auto fits = [&](uint64_t offset, uint64_t size) { return offset + size <= file.size(); };
    if (!fits(0, DOS_HEADER_SIZE) || read_u16(file.data()) != DOS_SIGNATURE) {
        *error = "not an executable (no MZ header)";
        return false;
    }
    const uint32_t nt = read_u32(&file[LFANEW_OFFSET]);
    // The range check comes first, because the reads after it, and the fixed offsets used further
    // down, rely on it.
    if (!fits(nt, 4 + FILE_HEADER_SIZE + OPTIONAL_HEADER_SIZE) ||
        read_u32(&file[nt]) != PE_SIGNATURE || read_u16(&file[nt + 4]) != MACHINE_I386) {
        *error = "not a PE file for i386";
        return false;
    }
    const uint8_t* header = &file[nt + 4];
    const uint16_t section_count = read_u16(header + 2);
    const uint16_t optional_size = read_u16(header + 16);
    const uint8_t* optional = header + FILE_HEADER_SIZE;
    // Demanding exactly 224 bytes and 16 directories keeps the directory loop inside the range
    // checked above: 96 + 16 * 8 = 224.
    if (optional_size != OPTIONAL_HEADER_SIZE || read_u16(optional) != PE32_MAGIC ||
        read_u32(optional + 92) != DIRECTORY_COUNT) {
        *error = "not a PE32 optional header with 16 directories";
        return false;
    }
    *pe = {};
    pe->characteristics = read_u16(header + 18);
    pe->entry_rva = read_u32(optional + 16);
    pe->image_base = read_u32(optional + 28);
    pe->os_version[0] = read_u16(optional + 40);
    pe->os_version[1] = read_u16(optional + 42);
    pe->subsystem_version[0] = read_u16(optional + 48);
    pe->subsystem_version[1] = read_u16(optional + 50);
    pe->size_of_image = read_u32(optional + 56);
    pe->subsystem = read_u16(optional + 68);
    pe->dll_characteristics = read_u16(optional + 70);
    pe->stack_reserve = read_u32(optional + 72);
    pe->stack_commit = read_u32(optional + 76);
    pe->heap_reserve = read_u32(optional + 80);
    pe->heap_commit = read_u32(optional + 84);
    for (int i = 0; i < DIRECTORY_COUNT; ++i) {
        const size_t entry = 8 * size_t(i);
        pe->directories[i] = {read_u32(optional + 96 + entry), read_u32(optional + 100 + entry)};
    }
    const uint32_t table = nt + 4 + FILE_HEADER_SIZE + optional_size;
    if (!fits(table, uint64_t(section_count) * SECTION_HEADER_SIZE)) {
        *error = "the section table is cut short";
        return false;
    }
    for (int i = 0; i < section_count; ++i) {
        const uint8_t* entry = &file[table + SECTION_HEADER_SIZE * uint32_t(i)];
        PeSection section;
        // A name of eight characters has no terminating NUL in the file, hence the bounded length.
        section.name.assign(reinterpret_cast<const char*>(entry),
                            strnlen(reinterpret_cast<const char*>(entry), 8));
        section.virtual_size = read_u32(entry + 8);
        section.rva = read_u32(entry + 12);
        const uint32_t raw_size = read_u32(entry + 16);
        const uint32_t raw_offset = read_u32(entry + 20);
        section.characteristics = read_u32(entry + 36);
        // The raw size is usually padded to the file alignment: with a virtual size of 0x1234 and
        // a raw size of 0x1400, only 0x1234 bytes are kept. If the raw size is the smaller one,
        // data ends early and the loader supplies zeros for the rest.
        const uint32_t stored = std::min(raw_size, section.virtual_size);
        // A section with nothing stored skips the range check, since its file offset has no
        // meaning.
        if (stored > 0) {
            if (!fits(raw_offset, stored)) {
                *error = "section " + section.name + " lies beyond the end of the file";
                return false;
            }
            section.data.assign(file.begin() + raw_offset, file.begin() + raw_offset + stored);
        }
        pe->sections.push_back(section);
    }
    return true;
}

// Sections are stored in vector order, each padded to FILE_ALIGNMENT. size_of_image is written as
// given and not derived from the sections, so the caller has to set it.
std::vector<uint8_t> write_pe(const PeFile& pe)
{
    // The PE header follows the 64-byte DOS header at once, with no DOS program between them.
    const uint32_t nt = DOS_HEADER_SIZE;
    const uint32_t table = nt + 4 + FILE_HEADER_SIZE + OPTIONAL_HEADER_SIZE;
    const uint32_t headers_size =
        align_up(table + SECTION_HEADER_SIZE * uint32_t(pe.sections.size()), FILE_ALIGNMENT);
    uint32_t file_size = headers_size;
    uint32_t code_size = 0, data_size = 0, uninitialised_size = 0, code_base = 0, data_base = 0;
    for (const PeSection& section : pe.sections) {
        file_size += align_up(uint32_t(section.data.size()), FILE_ALIGNMENT);
        // The totals in the optional header are built from virtual sizes, while the file size
        // grows by the stored data alone.
        const uint32_t size = align_up(section.virtual_size, FILE_ALIGNMENT);
        // A section flagged as both code and initialised data counts as code only. The
        // uninitialised flag is tested separately and can add to a second total.
        if (section.characteristics & SECTION_CODE) {
            code_size += size;
            if (code_base == 0) code_base = section.rva;
        } else if (section.characteristics & SECTION_INITIALISED) {
            data_size += size;
            if (data_base == 0) data_base = section.rva;
        }
        if (section.characteristics & SECTION_UNINITIALISED) uninitialised_size += size;
    }
    // Starting from zeros supplies the padding and every header field not set below, such as the
    // time stamp and the checksum.
    std::vector<uint8_t> file(file_size, 0);
    write_u16(&file[0], DOS_SIGNATURE);
    write_u32(&file[LFANEW_OFFSET], nt);
    write_u32(&file[nt], PE_SIGNATURE);
    uint8_t* header = &file[nt + 4];
    write_u16(header, MACHINE_I386);
    write_u16(header + 2, static_cast<uint16_t>(pe.sections.size()));
    write_u16(header + 16, OPTIONAL_HEADER_SIZE);
    write_u16(header + 18, pe.characteristics);
    uint8_t* optional = header + FILE_HEADER_SIZE;
    write_u16(optional, PE32_MAGIC);
    write_u32(optional + 4, code_size);
    write_u32(optional + 8, data_size);
    write_u32(optional + 12, uninitialised_size);
    write_u32(optional + 16, pe.entry_rva);
    write_u32(optional + 20, code_base);
    write_u32(optional + 24, data_base);
    write_u32(optional + 28, pe.image_base);
    write_u32(optional + 32, SECTION_ALIGNMENT);
    write_u32(optional + 36, FILE_ALIGNMENT);
    write_u16(optional + 40, pe.os_version[0]);
    write_u16(optional + 42, pe.os_version[1]);
    write_u16(optional + 48, pe.subsystem_version[0]);
    write_u16(optional + 50, pe.subsystem_version[1]);
    write_u32(optional + 56, pe.size_of_image);
    write_u32(optional + 60, headers_size);
    write_u16(optional + 68, pe.subsystem);
    write_u16(optional + 70, pe.dll_characteristics);
    write_u32(optional + 72, pe.stack_reserve);
    write_u32(optional + 76, pe.stack_commit);
    write_u32(optional + 80, pe.heap_reserve);
    write_u32(optional + 84, pe.heap_commit);
    write_u32(optional + 92, DIRECTORY_COUNT);
    for (int i = 0; i < DIRECTORY_COUNT; ++i) {
        const size_t entry = 8 * size_t(i);
        write_u32(optional + 96 + entry, pe.directories[i].rva);
        write_u32(optional + 100 + entry, pe.directories[i].size);
    }
    // Advances by the same rounded sizes that were summed into file_size, so the last section ends
    // exactly at the end of the buffer.
    uint32_t raw_offset = headers_size;
    for (size_t i = 0; i < pe.sections.size(); ++i) {
        const PeSection& section = pe.sections[i];
        uint8_t* entry = &file[table + SECTION_HEADER_SIZE * i];
        // Section names fill their 8 bytes and need no terminating NUL.
        std::copy_n(section.name.data(), std::min<size_t>(section.name.size(), 8), entry);
        write_u32(entry + 8, section.virtual_size);
        write_u32(entry + 12, section.rva);
        const uint32_t raw_size = align_up(uint32_t(section.data.size()), FILE_ALIGNMENT);
        write_u32(entry + 16, raw_size);
        // A section without data gets offset 0 and takes no room in the file.
        write_u32(entry + 20, raw_size == 0 ? 0 : raw_offset);
        write_u32(entry + 36, section.characteristics);
        std::copy(section.data.begin(), section.data.end(), file.begin() + raw_offset);
        raw_offset += raw_size;
    }
    return file;
}

// The range is half open: a section at 0x1000 with virtual size 0x200 holds 0x11FF but not 0x1200.
// It goes by virtual size, so the address found may lie past the end of section.data. The pointer
// refers into pe.sections and lasts only until that vector changes; null means no section holds
// the address.
const PeSection* section_at(const PeFile& pe, uint32_t rva)
{
    for (const PeSection& section : pe.sections) {
        if (rva >= section.rva && rva < section.rva + section.virtual_size) return &section;
    }
    return nullptr;
}
