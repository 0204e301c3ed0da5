// Surfaces, textures and vertex buffers of the software device: creation, locks, device
// contexts and reference counts.
#include <algorithm>

#include "platform/soft/soft_device.h"

namespace {

constexpr uint32_t PITCH_ALIGNMENT = 16;  // pixels: rows start 64-byte aligned
constexpr uint32_t PITCH_PADDING = 16;    // pixels beyond the aligned width

bool pixel_format_supported(uint32_t format)
{
    return format == FORMAT_A8R8G8B8 || format == FORMAT_X8R8G8B8;
}

// The lower bound of 1 matters beyond validation: scan_uniform reads the first texel without
// checking, so a level must never be empty.
bool size_supported(uint32_t width, uint32_t height)
{
    return width >= 1 && height >= 1 && width <= MAX_SURFACE_SIZE && height <= MAX_SURFACE_SIZE;
}

// Counts the levels down to 1x1, halving with rounding down and holding the shorter side at 1.
// 256x64 gives 9 levels: the height reaches 1 at the seventh, and the width alone shrinks for the
// last two.
uint32_t full_chain_length(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
        ++levels;
    }
    return levels;
}

// Records whether level 0 holds a single colour. Only the first width texels of a row are
// compared, because the padding up to pitch is not part of the image. The scan stops after the
// first row that differs, and uniform_texel then describes nothing but the first texel.
void scan_uniform(SoftTexture* texture)
{
    const PixelArray& level = texture->levels[0];
    const uint32_t first = level.pixels[0];
    texture->uniform = true;
    texture->uniform_texel = first;
    for (uint32_t y = 0; y < level.height && texture->uniform; ++y) {
        const uint32_t* row = level.pixels.data() + size_t{y} * level.pitch;
        texture->uniform =
            std::all_of(row, row + level.width, [first](uint32_t t) { return t == first; });
    }
}

// The application gave back its last reference: the resource no longer keeps the device, and
// is freed unless the device still uses it.
template <typename Resource>
uint32_t release_resource(Resource* resource)
{
    // The object can outlive its last reference while the device holds it, so a surplus release
    // must not wrap the count.
    if (resource->counts.references == 0) return 0;
    const uint32_t left = --resource->counts.references;
    if (left == 0) {
        // The pointer is copied out because the resource may be deleted before the device is
        // released. The device comes last: until then this resource's reference still keeps it, so
        // live_resources can be changed.
        SoftDevice* device = resource->device;
        --device->live_resources;
        if (resource->counts.holds == 0) delete resource;
        device->release();
    }
    return left;
}

// The counterpart of release_resource: whichever count reaches zero last frees the object. The
// device's reference and live_resources are left alone here, since release_resource has already
// settled them. Holds are not checked for zero, so each call must match an earlier hold.
template <typename Resource>
void drop_resource_hold(Resource* resource)
{
    --resource->counts.holds;
    if (resource->counts.holds == 0 && resource->counts.references == 0) delete resource;
}

}  // namespace

void allocate_pixels(PixelArray* array, uint32_t width, uint32_t height)
{
    array->width = width;
    array->height = height;
    // Rounds the width up to a multiple of 16, then adds 16 more: 100 becomes 112 + 16 = 128, and
    // 640 becomes 656. The pitch therefore always exceeds the width, and rows must be stepped by
    // pitch.
    array->pitch =
        (width + PITCH_ALIGNMENT - 1) / PITCH_ALIGNMENT * PITCH_ALIGNMENT + PITCH_PADDING;
    array->pixels.assign(size_t{array->pitch} * height, 0);
}

// Right and bottom are exclusive, so {0, 0, 64, 64} fits a 64x64 array, while an empty {10, 10,
// 10, 20} is refused. The signed tests come first: they prove right and bottom positive before the
// casts to unsigned.
bool rect_inside(const Rect& rect, uint32_t width, uint32_t height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<uint32_t>(rect.right) <= width &&
           static_cast<uint32_t>(rect.bottom) <= height;
}

void drop_hold(SoftSurface* surface)
{
    // The back buffer belongs to the device, which frees it.
    if (surface->is_back_buffer) {
        --surface->counts.holds;
        return;
    }
    drop_resource_hold(surface);
}

void drop_hold(SoftTexture* texture)
{
    drop_resource_hold(texture);
}

void drop_hold(SoftVertexBuffer* buffer)
{
    drop_resource_hold(buffer);
}

// --- surfaces

DeviceResult SoftSurface::lock_rect(LockedRect* locked_rect, const Rect* rect, uint32_t)
{
    if (locked_rect == nullptr) return DEVICE_INVALID_CALL;
    *locked_rect = {0, nullptr};
    // One lock at a time. The result was cleared above, so a refused call leaves a null pointer
    // behind.
    if (locked) return DEVICE_INVALID_CALL;
    if (is_back_buffer && (device->parameters.Flags & PRESENTFLAG_LOCKABLE_BACKBUFFER) == 0)
        return DEVICE_INVALID_CALL;
    const Rect whole{0, 0, static_cast<int32_t>(array.width), static_cast<int32_t>(array.height)};
    const Rect& area = rect ? *rect : whole;
    // Checked before locked is set, so a bad rectangle leaves nothing to unlock.
    if (!rect_inside(area, array.width, array.height)) return DEVICE_INVALID_CALL;
    locked = true;
    // Pitch is reported in bytes, while array.pitch counts 4-byte pixels: 128 pixels become 512.
    // The pointer below is offset in pixels, so with that pitch an area starting at left 8, top 2
    // begins 2 * 128 + 8 = 264 pixels in.
    locked_rect->Pitch = static_cast<int32_t>(array.pitch * 4);
    locked_rect->pBits = array.pixels.data() +
                         size_t{static_cast<uint32_t>(area.top)} * array.pitch +
                         static_cast<uint32_t>(area.left);
    return DEVICE_OK;
}

DeviceResult SoftSurface::unlock_rect()
{
    if (!locked) return DEVICE_INVALID_CALL;
    locked = false;
    return DEVICE_OK;
}

// The context works on the same pixels as a lock; locking while it is out is allowed.
DeviceResult SoftSurface::get_dc(DeviceContext** context)
{
    if (context == nullptr) return DEVICE_INVALID_CALL;
    *context = nullptr;
    if (dc_out || locked || format != FORMAT_X8R8G8B8) return DEVICE_INVALID_CALL;
    dc_out = true;
    // The hold keeps the surface alive if the application releases its last reference while the
    // context is out; release_dc gives it back.
    ++counts.holds;
    ++live_objects.device_contexts;
    *context = &dc;
    return DEVICE_OK;
}

DeviceResult SoftSurface::release_dc(DeviceContext* context)
{
    if (!dc_out || context != &dc) return DEVICE_INVALID_CALL;
    dc_out = false;
    --live_objects.device_contexts;
    // This may delete the surface, so no member may be touched afterwards.
    drop_hold(this);
    return DEVICE_OK;
}

uint32_t SoftSurface::release()
{
    if (!is_back_buffer) return release_resource(this);
    // The back buffer's memory lives with the device; a reference to it keeps the device.
    if (counts.references == 0) return 0;
    const uint32_t left = --counts.references;
    // Pairs with get_back_buffer, which takes the device reference when the count leaves zero.
    // However many references are out, the back buffer accounts for one on the device.
    if (left == 0) device->release();
    return left;
}

DeviceResult SoftDevice::create_offscreen_plain_surface(uint32_t width, uint32_t height,
                                                        uint32_t format, uint32_t pool,
                                                        Surface** surface)
{
    if (surface == nullptr) return DEVICE_INVALID_CALL;
    *surface = nullptr;
    const bool pool_supported =
        pool == POOL_DEFAULT || pool == POOL_SYSTEMMEM || pool == POOL_SCRATCH;
    if (!size_supported(width, height) || !pixel_format_supported(format) || !pool_supported)
        return DEVICE_INVALID_CALL;
    auto* created = new SoftSurface(this, format, pool);
    allocate_pixels(&created->array, width, height);
    // The live count and the device reference are taken together, and release_resource returns
    // both when the last reference goes.
    ++live_resources;
    add_reference();
    *surface = created;
    return DEVICE_OK;
}

DeviceResult SoftDevice::get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t type,
                                         Surface** surface)
{
    if (surface == nullptr) return DEVICE_INVALID_CALL;
    *surface = nullptr;
    if (swap_chain != 0 || index >= parameters.BackBufferCount || type != BACKBUFFER_TYPE_MONO)
        return DEVICE_INVALID_CALL;
    // The old count is tested, so only the first outstanding reference adds one to the device.
    if (back_buffer->counts.references++ == 0) add_reference();
    *surface = back_buffer;
    return DEVICE_OK;
}

// --- textures

DeviceResult SoftTexture::lock_rect(uint32_t level, LockedRect* locked_rect, const Rect* rect,
                                    uint32_t)
{
    if (locked_rect == nullptr) return DEVICE_INVALID_CALL;
    *locked_rect = {0, nullptr};
    // Each level has its own bit in locked_levels, level 3 using mask 8, so different levels can
    // be locked at once. The range test must come first to keep the shift within the mask.
    if (level >= level_count || (locked_levels & (1u << level)) != 0) return DEVICE_INVALID_CALL;
    // Default-pool textures live in video memory and can only be locked when dynamic.
    if (pool == POOL_DEFAULT && (usage & USAGE_DYNAMIC) == 0) return DEVICE_INVALID_CALL;
    PixelArray& array = levels[level];
    const Rect whole{0, 0, static_cast<int32_t>(array.width), static_cast<int32_t>(array.height)};
    const Rect& area = rect ? *rect : whole;
    if (!rect_inside(area, array.width, array.height)) return DEVICE_INVALID_CALL;
    locked_levels |= 1u << level;
    locked_rect->Pitch = static_cast<int32_t>(array.pitch * 4);
    locked_rect->pBits = array.pixels.data() +
                         size_t{static_cast<uint32_t>(area.top)} * array.pitch +
                         static_cast<uint32_t>(area.left);
    return DEVICE_OK;
}

DeviceResult SoftTexture::unlock_rect(uint32_t level)
{
    if (level >= level_count || (locked_levels & (1u << level)) == 0) return DEVICE_INVALID_CALL;
    locked_levels &= ~(1u << level);
    // Texels may have changed, so the uniform flag is worked out again. Writes must be finished
    // before the unlock to be counted; the other levels do not affect the flag.
    if (level == 0) scan_uniform(this);
    return DEVICE_OK;
}

uint32_t SoftTexture::release()
{
    return release_resource(this);
}

DeviceResult SoftDevice::create_texture(uint32_t width, uint32_t height, uint32_t levels,
                                        uint32_t usage, uint32_t format, uint32_t pool,
                                        Texture** texture)
{
    if (texture == nullptr) return DEVICE_INVALID_CALL;
    *texture = nullptr;
    if (!size_supported(width, height) || !pixel_format_supported(format))
        return DEVICE_INVALID_CALL;
    const uint32_t chain = full_chain_length(width, height);
    if (levels > chain) return DEVICE_INVALID_CALL;
    if (pool != POOL_DEFAULT && pool != POOL_MANAGED && pool != POOL_SYSTEMMEM &&
        pool != POOL_SCRATCH)
        return DEVICE_INVALID_CALL;
    // Textures are only sampled, never drawn into; managed textures cannot be dynamic.
    if ((usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) != 0) return DEVICE_INVALID_CALL;
    if ((usage & USAGE_DYNAMIC) != 0 && pool == POOL_MANAGED) return DEVICE_INVALID_CALL;
    auto* created = new SoftTexture(this, format, pool, usage);
    // Zero levels asks for the full chain. The loop then reuses width and height as the current
    // level's size: 64x16 with 3 levels allocates 64x16, 32x8 and 16x4.
    created->level_count = levels == 0 ? chain : levels;
    for (uint32_t level = 0; level < created->level_count; ++level) {
        allocate_pixels(&created->levels[level], width, height);
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    ++live_resources;
    add_reference();
    *texture = created;
    return DEVICE_OK;
}

// --- vertex buffers

DeviceResult SoftVertexBuffer::lock(uint32_t offset, uint32_t size, void** data, uint32_t)
{
    if (data == nullptr) return DEVICE_INVALID_CALL;
    *data = nullptr;
    const uint64_t length = bytes.size();
    // Must precede the subtraction below, which would otherwise wrap. An offset equal to the
    // length passes and yields an empty range.
    if (offset > length) return DEVICE_INVALID_CALL;
    // Size 0 means everything from the offset on: 60 bytes for offset 40 in a buffer of 100.
    if (size == 0) size = static_cast<uint32_t>(length - offset);
    // Added in 64 bits, because offset 16 with size 0xFFFFFFF8 would wrap to 8 in 32 bits and
    // pass.
    if (uint64_t{offset} + size > length) return DEVICE_INVALID_CALL;
    // Unlike surfaces and texture levels, a buffer may be locked repeatedly; each lock needs its
    // own unlock.
    ++lock_count;
    *data = bytes.data() + offset;
    return DEVICE_OK;
}

DeviceResult SoftVertexBuffer::unlock()
{
    if (lock_count == 0) return DEVICE_INVALID_CALL;
    --lock_count;
    return DEVICE_OK;
}

uint32_t SoftVertexBuffer::release()
{
    return release_resource(this);
}

// The two unnamed parameters have no effect here. Scratch memory is refused, although textures and
// plain surfaces accept it.
DeviceResult SoftDevice::create_vertex_buffer(uint32_t length, uint32_t, uint32_t, uint32_t pool,
                                              VertexBuffer** buffer)
{
    if (buffer == nullptr) return DEVICE_INVALID_CALL;
    *buffer = nullptr;
    if (length == 0 || length > MAX_VERTEX_BUFFER_LENGTH) return DEVICE_INVALID_CALL;
    if (pool != POOL_DEFAULT && pool != POOL_MANAGED && pool != POOL_SYSTEMMEM)
        return DEVICE_INVALID_CALL;
    auto* created = new SoftVertexBuffer(this);
    // Zero-filled; lock takes the buffer's length from the size of this array.
    created->bytes.assign(length, 0);
    ++live_resources;
    add_reference();
    *buffer = created;
    return DEVICE_OK;
}
