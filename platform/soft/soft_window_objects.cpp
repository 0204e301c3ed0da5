// The stock objects of the window layers on top of the software device (SDL2 natively, the
// page's canvas in the browser): the application icon, the arrow cursor and the stock brushes.
// Nothing draws them; their handles only need to be distinct and non-null.
#include "platform/window.h"

struct IconObject {
    uintptr_t name;
};
struct CursorObject {
    uintptr_t name;
};
struct BrushObject {
    int32_t index;
};

namespace {

IconObject application_icon = {IDI_APPLICATION};
CursorObject arrow_cursor = {IDC_ARROW};
BrushObject stock_brushes[] = {{0}, {1}, {2}, {3}, {4}, {5}};

}  // namespace

IconHandle load_icon(InstanceHandle, uintptr_t name)
{
    return name == IDI_APPLICATION ? &application_icon : nullptr;
}

CursorHandle load_cursor(InstanceHandle, uintptr_t name)
{
    return name == IDC_ARROW ? &arrow_cursor : nullptr;
}

BrushHandle get_stock_brush(int32_t index)
{
    constexpr int32_t brush_count = sizeof(stock_brushes) / sizeof(stock_brushes[0]);
    return index >= 0 && index < brush_count ? &stock_brushes[index] : nullptr;
}
