#include "module/stream_callbacks.h"

#include <cstdlib>

StreamCallbacks stream_callbacks = {};

void set_stream_callbacks(StreamOpen open, StreamClose close, StreamRead read, StreamSeek seek,
                          StreamTell tell)
{
    // A partial set counts as none, so the wrappers need not check each pointer before calling it.
    if (open && close && read && seek && tell) {
        stream_callbacks = {open, close, read, seek, tell};
    } else {
        stream_callbacks = {};
    }
}

bool stream_callbacks_installed()
{
    // set_stream_callbacks installs all five or none, so one pointer tells.
    return stream_callbacks.open != nullptr;
}

ModuleStream* stream_open(const char* name)
{
    if (!stream_callbacks_installed()) return nullptr;
    auto* stream = static_cast<ModuleStream*>(std::calloc(1, sizeof(ModuleStream)));
    if (!stream) return nullptr;
    stream->handle = stream_callbacks.open(name);
    if (!stream->handle) {
        std::free(stream);
        return nullptr;
    }
    return stream;
}

void stream_close(ModuleStream* stream)
{
    if (!stream) return;
    stream_callbacks.close(stream->handle);
    std::free(stream);
}

int32_t stream_read(void* buffer, int32_t count, ModuleStream* stream)
{
    if (!stream) return 0;
    return stream_callbacks.read(buffer, count, stream->handle);
}

void stream_seek(ModuleStream* stream, int32_t offset, uint8_t mode)
{
    if (!stream) return;
    stream_callbacks.seek(stream->handle, offset, mode);
}

int32_t stream_tell(ModuleStream* stream)
{
    if (!stream) return 0;
    return stream_callbacks.tell(stream->handle);
}
