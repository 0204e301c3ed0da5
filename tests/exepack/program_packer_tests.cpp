// The program packer: the payload unpacks every section of an image in place, with the
// protections and the entry point it had; the stub is moved behind the image with its addresses
// and imports following it; what cannot be packed is refused; and a packed program is a PE
// file that reads back as written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/stub/image_unpacker.h"
#include "tools/exepack/program_packer.h"

namespace {

// A small program image and an unpacking stub are built by hand, packed, and compared with values
// worked out from their layout. One path sends the payload straight through unpack_image into
// zeroed memory; the other joins payload and stub with pack_program, then writes and reads back
// the resulting file. The refusal tests change fresh copies of the same two files, one property at
// a time. Addresses inside sections are relative to the image base, so moving the stub means
// shifting each of them.
constexpr uint32_t IMAGE_BASE = 0x400000;
// It differs from the image's base, so an address in the stub that was not adjusted would show up
// in the comparison.
constexpr uint32_t STUB_BASE = 0x10000000;

// The same seed gives the same bytes on every run. The top byte of the state is taken because the
// low bits of such a generator repeat after a short period.
std::vector<uint8_t> bytes_from(uint32_t seed, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = uint8_t(seed >> 24);
    }
    return bytes;
}

// A linked program as the intro's image is: code with calls, data ending in zeros, packed
// assets, an import table and uninitialised data.
PeFile test_image()
{
    PeFile image{};
    image.characteristics = 0x0103;  // executable, 32-bit, relocations stripped
    image.image_base = IMAGE_BASE;
    image.entry_rva = 0x1010;
    // The last section starts at 0x5000 and takes 0x1000, so the image ends at 0x6000, which is
    // where the packed program puts the stub.
    image.size_of_image = 0x6000;
    image.subsystem = 2;
    image.directories[IMPORT_DIRECTORY] = {0x4000, 40};
    std::vector<uint8_t> code = bytes_from(1, 0x200);
    // Offset 0x10 in .text is the entry point 0x1010. The opcode makes sure the call filter has at
    // least one branch to work on.
    code[0x10] = 0xE8;  // a call among the rest
    std::vector<uint8_t> data = {'i', 'n', 't', 'r', 'o'};
    // Five real bytes and 251 zeros, so the test can see that trailing zeros are dropped from the
    // stream and restored in memory.
    data.resize(0x100, 0);
    image.sections = {
        {".text", 0x1000, 0x200, SECTION_CODE | SECTION_EXECUTE | SECTION_READ, code},
        {".data", 0x2000, 0x100, SECTION_INITIALISED | SECTION_READ | SECTION_WRITE, data},
        {".assets", 0x3000, 0x80, SECTION_INITIALISED | SECTION_READ, bytes_from(2, 0x80)},
        {".idata", 0x4000, 0x40, SECTION_INITIALISED | SECTION_READ | SECTION_WRITE,
         bytes_from(3, 0x40)},
        {".bss", 0x5000, 0x1000, SECTION_UNINITIALISED | SECTION_READ | SECTION_WRITE, {}},
    };
    return image;
}

// There is no bounds check, so the vector must already hold four bytes from the given offset.
void put_u32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    write_u32(bytes->data() + at, value);
}

// A stub as the linker makes it, at another base: its code holds the address of a constant,
// which its relocations name, and it imports one function.
PeFile test_stub()
{
    PeFile stub{};
    // Unlike the image's 0x0103, the lowest bit is clear: this file still has its relocations, and
    // the packer needs them to move it.
    stub.characteristics = 0x0102;
    stub.image_base = STUB_BASE;
    stub.entry_rva = 0x1000;
    stub.size_of_image = 0x5000;
    stub.directories[IMPORT_DIRECTORY] = {0x3000, 40};
    stub.directories[IMPORT_ADDRESS_DIRECTORY] = {0x3030, 8};
    stub.directories[RELOCATION_DIRECTORY] = {0x4000, 12};

    std::vector<uint8_t> code(0x20, 0x90);
    // An absolute address, 8 bytes into .rdata, stored at 0x1004. It is the one value in the code
    // that must change with the base.
    put_u32(&code, 4, STUB_BASE + 0x2008);
    // The first 0x28 bytes are two 20-byte import descriptors, the second left zero to end the
    // list. The name list, the address table, the library name and the function name follow.
    std::vector<uint8_t> imports(0x60, 0);
    put_u32(&imports, 0x00, 0x3028);  // the name list
    put_u32(&imports, 0x0C, 0x3040);  // the library's name
    put_u32(&imports, 0x10, 0x3030);  // the address table
    put_u32(&imports, 0x28, 0x3048);
    // Before loading, the address table holds the same reference as the name list; the loader
    // later overwrites it with the function's address.
    put_u32(&imports, 0x30, 0x3048);
    std::memcpy(&imports[0x40], "k.dll", 6);
    // The entry begins at 0x48 with a two-byte hint, left zero, so the name itself starts at 0x4A.
    // The length of 2 includes the terminating zero.
    std::memcpy(&imports[0x4A], "F", 2);
    std::vector<uint8_t> relocations(12, 0);
    put_u32(&relocations, 0, 0x1000);
    put_u32(&relocations, 4, 12);
    // The two bytes form 0x3004: the upper four bits are the kind, 3, and the lower twelve the
    // offset 4 in the page at 0x1000. The zero entry after it pads the block to 12 bytes.
    relocations[8] = 0x04;  // a 32-bit address at 0x1004
    relocations[9] = 0x30;
    stub.sections = {
        {".text", 0x1000, 0x20, SECTION_CODE | SECTION_EXECUTE | SECTION_READ, code},
        {".rdata", 0x2000, 0x10, SECTION_INITIALISED | SECTION_READ, bytes_from(4, 0x10)},
        {".idata", 0x3000, 0x60, SECTION_INITIALISED | SECTION_READ | SECTION_WRITE, imports},
        {".reloc", 0x4000, 12, SECTION_INITIALISED | SECTION_READ, relocations},
    };
    return stub;
}

// Rounds up to a multiple of 16: 0x21 becomes 0x30, while 0x20 stays as it is.
uint32_t aligned16(size_t value)
{
    return uint32_t((value + 15) & ~size_t(15));
}

}  // namespace

TEST(ProgramPacker, PayloadUnpacksEverySectionInPlace)
{
    const PeFile image = test_image();
    std::vector<StreamReport> report;
    const std::vector<uint8_t> payload = pack_payload(image, {".assets"}, &report);
    // Index 0 stands for the image base, so a section's relative address is also its index here.
    // Zeros at the start match the fresh memory a loader provides.
    std::vector<uint8_t> memory(image.size_of_image, 0);
    const PackedImageHeader* header = unpack_image(payload.data(), memory.data());

    for (const PeSection& section : image.sections) {
        SCOPED_TRACE(section.name);
        std::vector<uint8_t> expected = section.data;
        // Bytes beyond a section's stored data must read as zero; for .bss that is the whole
        // section.
        expected.resize(section.virtual_size, 0);
        EXPECT_EQ(expected,
                  std::vector<uint8_t>(memory.begin() + section.rva,
                                       memory.begin() + section.rva + section.virtual_size));
    }
    EXPECT_EQ(0x1010, header->entry_rva);
    EXPECT_EQ(0x4000, header->import_rva);
    EXPECT_EQ(0x1000, header->image_rva);
    // The range runs from the first section at 0x1000 to the image's end at 0x6000, leaving out
    // the headers.
    EXPECT_EQ(0x5000, header->image_size);
    const uint32_t protections[] = {0x20, 0x04, 0x02, 0x04, 0x04};  // PAGE_ values
    ASSERT_EQ(5, header->section_count);
    // The protections lie directly behind the header in memory, one for each section and in the
    // image's order.
    const auto* sections = reinterpret_cast<const SectionProtection*>(header + 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(int32_t(image.sections[size_t(i)].rva), sections[i].rva);
        EXPECT_EQ(protections[i], sections[i].protection);
    }

    // Code has a stream of its own, .data and .idata share one, and .assets is stored as it is
    // because its name was passed to pack_payload. The uninitialised .bss gets none.
    ASSERT_EQ(3u, report.size());
    EXPECT_EQ(".text", report[0].sections);
    EXPECT_EQ(".data .idata", report[1].sections);
    EXPECT_EQ(5 + 0x40, report[1].size);  // the data's trailing zeros are left out
    EXPECT_EQ(STREAM_STORED, report[2].kind);
    EXPECT_EQ(0x80, report[2].packed_size);
}

TEST(ProgramPacker, MovesTheStubBehindTheImage)
{
    const PeFile image = test_image();
    std::vector<StreamReport> report;
    const std::vector<uint8_t> payload = pack_payload(image, {".assets"}, &report);
    PeFile packed;
    std::string error;
    ASSERT_TRUE(pack_program(image, payload, test_stub(), &packed, &error)) << error;

    ASSERT_EQ(2u, packed.sections.size());
    const PeSection& range = packed.sections[0];
    EXPECT_EQ(0x1000u, range.rva);
    // This section only reserves the addresses the image will unpack into, which is why it has a
    // size but no data in the file.
    EXPECT_EQ(0x5000u, range.virtual_size);
    EXPECT_TRUE(range.data.empty());
    EXPECT_EQ(0u, range.characteristics & SECTION_WRITE);

    const PeSection& unpacker = packed.sections[1];
    const uint32_t base = 0x6000;
    // The expected layout is the payload, then the stub's .text, .rdata and .idata, each starting
    // at a multiple of 16. The stub's .reloc is not carried along.
    const uint32_t text = aligned16(payload.size());
    const uint32_t rdata = aligned16(text + 0x20);
    const uint32_t idata = aligned16(rdata + 0x10);
    ASSERT_EQ(base, unpacker.rva);
    EXPECT_EQ(0, std::memcmp(unpacker.data.data(), payload.data(), payload.size()));
    // The constant was at 0x10002008, 8 bytes into .rdata, and must now be the image's base plus
    // the new place of .rdata plus the same 8.
    EXPECT_EQ(IMAGE_BASE + base + rdata + 8, read_u32(&unpacker.data[text + 4]));
    EXPECT_EQ(base + text, packed.entry_rva);
    EXPECT_EQ(base + idata, packed.directories[IMPORT_DIRECTORY].rva);
    EXPECT_EQ(base + idata + 0x30, packed.directories[IMPORT_ADDRESS_DIRECTORY].rva);
    EXPECT_EQ(0u, packed.directories[RELOCATION_DIRECTORY].size);
    const uint8_t* descriptor = &unpacker.data[idata];
    // Each import reference keeps its distance from the start of .idata, so the old 0x3028 becomes
    // the new start plus 0x28.
    EXPECT_EQ(base + idata + 0x28, read_u32(descriptor));
    EXPECT_EQ(base + idata + 0x40, read_u32(descriptor + 12));
    EXPECT_EQ(base + idata + 0x30, read_u32(descriptor + 16));
    EXPECT_EQ(base + idata + 0x48, read_u32(descriptor + 0x28));
    EXPECT_EQ(base + idata + 0x48, read_u32(descriptor + 0x30));
    // The stub's addresses are now fixed for one base and the relocation table is gone, so the
    // file must not ask to be loaded elsewhere.
    EXPECT_NE(0, packed.characteristics & FILE_RELOCATIONS_STRIPPED);
    EXPECT_EQ(0, packed.dll_characteristics & DLL_DYNAMIC_BASE);

    PeFile read_back;
    ASSERT_TRUE(read_pe(write_pe(packed), &read_back, &error)) << error;
    EXPECT_EQ(packed.entry_rva, read_back.entry_rva);
    EXPECT_EQ(packed.size_of_image, read_back.size_of_image);
    EXPECT_EQ(packed.directories[IMPORT_DIRECTORY].rva,
              read_back.directories[IMPORT_DIRECTORY].rva);
    ASSERT_EQ(2u, read_back.sections.size());
    EXPECT_EQ(".unpack", read_back.sections[1].name);
    EXPECT_EQ(unpacker.data, read_back.sections[1].data);
}

TEST(ProgramPacker, RefusesWhatItCannotPack)
{
    struct Case {
        const char* what;
        std::function<void(PeFile* image, PeFile* stub)> change;
        const char* message;
    };
    const Case cases[] = {
        {"thread-local storage",
         [](PeFile* image, PeFile*) {
             image->directories[TLS_DIRECTORY] = {0x2000, 24};
         },
         "thread-local storage"},
        {"an image that may move",
         [](PeFile* image, PeFile*) {
             image->characteristics = 0x0102;
             image->directories[RELOCATION_DIRECTORY] = {0x2000, 12};
         },
         "relocations"},
        {"resources (an icon, a manifest, version information)",
         [](PeFile* image, PeFile*) {
             image->directories[2] = {0x2000, 64};
         },
         "resources, which the packed program cannot keep"},
        {"a load configuration",
         [](PeFile* image, PeFile*) {
             image->directories[10] = {0x2000, 64};
         },
         "load configuration"},
        {"delay-load imports",
         [](PeFile* image, PeFile*) {
             image->directories[13] = {0x2000, 32};
         },
         "delay-load imports"},
        {"a stub without relocations",
         [](PeFile*, PeFile* stub) { stub->directories[RELOCATION_DIRECTORY] = {}; },
         "no relocation table"},
        {"a stub with writable data",
         [](PeFile*, PeFile* stub) {
             stub->sections.push_back({".data", 0x5000, 4, SECTION_READ | SECTION_WRITE, {1}});
         },
         "writable data"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        PeFile image = test_image(), stub = test_stub(), packed;
        test.change(&image, &stub);
        std::vector<StreamReport> report;
        std::string error;
        EXPECT_FALSE(pack_program(image, pack_payload(image, {}, &report), stub, &packed, &error));
        EXPECT_NE(std::string::npos, error.find(test.message)) << error;
    }
}

TEST(ProgramPacker, ReadsOnlyPeFilesForI386)
{
    const PeFile image = test_image();
    std::vector<uint8_t> file = write_pe(image);
    PeFile read;
    std::string error;
    // The unchanged file must be readable first, so that the failures below can be put down to the
    // changes.
    ASSERT_TRUE(read_pe(file, &read, &error)) << error;

    std::vector<uint8_t> not_mz = file;
    not_mz[0] = 'X';
    std::vector<uint8_t> other_machine = file;
    // The PE signature is at 64 and takes four bytes; the machine number follows, low byte first.
    other_machine[64 + 4] = 0x64;  // 0x8664: x86-64
    other_machine[64 + 5] = 0x86;
    // The file header ends at 64 + 4 + 20 = 88, so 100 bytes stop twelve bytes into the optional
    // header.
    std::vector<uint8_t> cut(file.begin(), file.begin() + 100);
    for (const std::vector<uint8_t>* bad : {&not_mz, &other_machine, &cut}) {
        EXPECT_FALSE(read_pe(*bad, &read, &error));
        EXPECT_FALSE(error.empty());
    }
}
