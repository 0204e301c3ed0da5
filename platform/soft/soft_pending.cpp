// The back buffer's queued operations. A frame's clear, copies and triangles all write the
// 800 x 600 back buffer, which is larger than a core's cache: run one after the other over the
// whole buffer, each would fetch it again from memory. Queued and then run over one band of
// rows at a time, every operation in its order, they find the band in the cache.
#include <algorithm>

#include "platform/soft/soft_device.h"

namespace {

constexpr int32_t BAND_ROWS = 32;     // 800 pixels × 32 rows: 100 KiB
constexpr size_t MAX_PENDING = 4096;  // a frame queues about 470; a longer queue runs on its own

}  // namespace

void SoftDevice::queue_clear(const Rect& area, uint32_t colour)
{
    PendingCommand command{};
    command.kind = PendingCommand::Kind::clear;
    command.top = area.top;
    command.bottom = area.bottom - 1;
    command.colour = colour;
    command.copy.to_area = area;
    if (pending.size() >= MAX_PENDING) flush();
    pending.push_back(command);
}

void SoftDevice::queue_copy(const PixelCopy& copy)
{
    if (pending.size() >= MAX_PENDING) flush();
    PendingCommand command{};
    command.kind = PendingCommand::Kind::copy;
    command.top = copy.to_area.top;
    command.bottom = copy.to_area.bottom - 1;
    command.copy = copy;
    ++copy.from->counts.holds;
    ++copy.from->pending_reads;
    pending.push_back(command);
}

void SoftDevice::queue_triangle(const TriangleState& state, SoftTexture* texture,
                                const SoftVertex& a, const SoftVertex& b, const SoftVertex& c)
{
    if (pending.size() >= MAX_PENDING) flush();
    PreparedTriangle& triangle = pending_triangles.emplace_back();
    if (!prepare_triangle(state, a, b, c, &triangle)) {
        pending_triangles.pop_back();
        return;
    }
    PendingCommand command{};
    command.kind = PendingCommand::Kind::triangle;
    command.top = static_cast<int32_t>(triangle.next_row);
    command.bottom = static_cast<int32_t>(triangle.bottom);
    command.texture = texture;
    command.triangle = static_cast<uint32_t>(pending_triangles.size() - 1);
    if (texture) {
        ++texture->counts.holds;
        ++texture->pending_reads;
    }
    pending.push_back(command);
}

void SoftDevice::flush()
{
    if (pending.empty()) return;
    PixelArray& target = back_buffer->array;
    const auto height = static_cast<int32_t>(target.height);
    for (int32_t band = 0; band < height; band += BAND_ROWS) {
        const int32_t band_end = std::min(band + BAND_ROWS, height) - 1;
        for (PendingCommand& command : pending) {
            if (command.bottom < band || command.top > band_end) continue;
            const int32_t first = std::max(command.top, band);
            const int32_t last = std::min(command.bottom, band_end);
            switch (command.kind) {
            case PendingCommand::Kind::clear: {
                const Rect& area = command.copy.to_area;
                for (int32_t y = first; y <= last; ++y) {
                    uint32_t* row =
                        target.pixels.data() + size_t{static_cast<uint32_t>(y)} * target.pitch;
                    std::fill(row + area.left, row + area.right, command.colour);
                }
                break;
            }
            case PendingCommand::Kind::copy: copy_rows(command.copy, first, last); break;
            case PendingCommand::Kind::triangle:
                rasterise_rows(&pending_triangles[command.triangle], last);
                break;
            }
        }
    }
    for (PendingCommand& command : pending) {
        if (command.kind == PendingCommand::Kind::copy) {
            --command.copy.from->pending_reads;
            drop_hold(command.copy.from);
        }
        else if (command.texture) {
            --command.texture->pending_reads;
            drop_hold(command.texture);
        }
    }
    pending.clear();
    pending_triangles.clear();
}
