// The entry point of the packed intro.exe (tools/exepack builds it from the linked program and
// this stub). The loader maps the program's image range empty and read-only; the stub makes that
// range writable, unpacks the image into it, does the loader's remaining work (the imports and
// each section's protection) and jumps to the program's own entry point. Everything stays in
// the process's own image: nothing else is written or unprotected.
#include <windows.h>

#include <cstddef>

#include "platform/win32/stub/image_unpacker.h"

// The stub links no C library: the model's tables come from the system's virtual memory, which
// is zero-filled, and the compiler's own calls for block copies and fills land here.
extern "C" void* calloc(size_t count, size_t size)
{
    return VirtualAlloc(nullptr, count * size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

extern "C" void free(void* block)
{
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

extern "C" void* memcpy(void* to, const void* from, size_t size)
{
    auto* out = static_cast<volatile uint8_t*>(to);
    const auto* in = static_cast<const uint8_t*>(from);
    for (size_t i = 0; i < size; ++i) out[i] = in[i];
    return to;
}

extern "C" void* memset(void* to, int value, size_t size)
{
    auto* out = static_cast<volatile uint8_t*>(to);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(value);
    return to;
}

namespace {

// Ends the process, naming the library or function that the system could not supply, as the
// loader itself would have refused to start the program. FatalAppExitA shows its message box
// only in a process that has user32 loaded, which the image's imports may not have reached yet.
[[noreturn]] void fail(const char* missing)
{
    LoadLibraryA("user32.dll");
    FatalAppExitA(0, missing);
    ExitProcess(1);
}

// Fills the import address tables of the unpacked image.
void resolve_imports(uint8_t* image, int32_t import_rva)
{
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + import_rva);
         library->Name != 0; ++library) {
        const char* library_name = reinterpret_cast<const char*>(image + library->Name);
        const HMODULE module = LoadLibraryA(library_name);
        if (module == nullptr) fail(library_name);
        const DWORD names_rva =
            library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(image + names_rva);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA32*>(image + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            const char* name =
                IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)
                    ? reinterpret_cast<const char*>(uintptr_t(IMAGE_ORDINAL32(names->u1.Ordinal)))
                    : reinterpret_cast<const char*>(
                          reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(image + names->u1.AddressOfData)
                              ->Name);
            const FARPROC function = GetProcAddress(module, name);
            if (function == nullptr) fail(library_name);
            addresses->u1.Function = static_cast<DWORD>(reinterpret_cast<uintptr_t>(function));
        }
    }
}

}  // namespace

// The loader promises only 4-byte stack alignment; the SSE code wants 16.
extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void __stdcall unpack_stub_entry()
{
    auto* image = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image + dos->e_lfanew);
    // The payload opens the second section, before the stub's own code.
    const uint8_t* payload = image + IMAGE_FIRST_SECTION(nt)[1].VirtualAddress;
    const auto* header = reinterpret_cast<const PackedImageHeader*>(payload);

    DWORD previous = 0;
    VirtualProtect(image + header->image_rva, SIZE_T(header->image_size), PAGE_READWRITE,
                   &previous);
    unpack_image(payload, image);
    resolve_imports(image, header->import_rva);
    const auto* sections = reinterpret_cast<const SectionProtection*>(header + 1);
    for (int32_t i = 0; i < header->section_count; ++i) {
        VirtualProtect(image + sections[i].rva, SIZE_T(sections[i].size), sections[i].protection,
                       &previous);
    }
    FlushInstructionCache(GetCurrentProcess(), image + header->image_rva,
                          SIZE_T(header->image_size));
    reinterpret_cast<void (*)()>(image + header->entry_rva)();
    ExitProcess(0);
}
