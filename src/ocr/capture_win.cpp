#include "ocr/capture.h"
#include "ocr/capture_limits.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ocr {
namespace {

// Each GDI object is released by its own owner, so every path out of a capture (also a
// failure half-way) gives back everything it took.
struct ScreenDc {
    // A null window means the device context of the whole screen. It is borrowed, so it goes back
    // through ReleaseDC, while the created memory context needs DeleteDC.
    HDC dc = GetDC(nullptr);
    ~ScreenDc() {
        if (dc != nullptr) {
            ReleaseDC(nullptr, dc);
        }
    }
};
struct MemoryDc {
    HDC dc;
    explicit MemoryDc(HDC screen) : dc(CreateCompatibleDC(screen)) {}
    ~MemoryDc() {
        if (dc != nullptr) {
            DeleteDC(dc);
        }
    }
};
struct Bitmap {
    HBITMAP bitmap;
    // Made compatible with the screen, not the memory context: a new memory context holds a 1 x 1
    // monochrome bitmap, and matching that would lose the colours.
    Bitmap(HDC screen, int width, int height) : bitmap(CreateCompatibleBitmap(screen, width, height)) {}
    ~Bitmap() {
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
    }
};
// Selects the bitmap into the memory DC and puts the previous one back before either is freed.
struct Selection {
    HDC dc;
    HGDIOBJ previous;
    Selection(HDC memory, HBITMAP bitmap) : dc(memory), previous(SelectObject(memory, bitmap)) {}
    ~Selection() {
        // A failed SelectObject changed nothing, so there is nothing to put back.
        if (previous != nullptr && previous != HGDI_ERROR) {
            SelectObject(dc, previous);
        }
    }
};

std::string describe(const config::Region& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at (" + std::to_string(r.left) +
           ", " + std::to_string(r.top) + ")";
}

[[noreturn]] void fail(const std::string& what, const config::Region& region) {
    // The message, with its error code, is complete before the throw unwinds the stack, so the
    // owners' release calls run only after GetLastError was read.
    throw std::runtime_error(what + " while capturing " + describe(region) + " (Windows error " +
                             std::to_string(GetLastError()) + ")");
}

} // namespace

RgbImage capture_region(const config::Region& region) {
    if (region.width <= 0 || region.height <= 0) {
        throw std::runtime_error("cannot capture an empty screen region (" + describe(region) + ")");
    }
    check_capture_size(region); // before anything is opened or allocated
    // The virtual screen spans every monitor, including those left of or above the primary one.
    const long long screen_left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const long long screen_top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const long long screen_width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const long long screen_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (region.left < screen_left || region.top < screen_top ||
        region.left + static_cast<long long>(region.width) > screen_left + screen_width ||
        region.top + static_cast<long long>(region.height) > screen_top + screen_height) {
        throw std::runtime_error("screen region " + describe(region) + " lies outside the screen of " +
                                 std::to_string(screen_width) + "x" + std::to_string(screen_height) +
                                 " at (" + std::to_string(screen_left) + ", " + std::to_string(screen_top) +
                                 ")");
    }

    const ScreenDc screen;
    if (screen.dc == nullptr) {
        fail("cannot open the screen", region);
    }
    const MemoryDc memory(screen.dc);
    if (memory.dc == nullptr) {
        fail("cannot create a memory device context", region);
    }
    const Bitmap bitmap(screen.dc, region.width, region.height);
    if (bitmap.bitmap == nullptr) {
        fail("cannot create a bitmap", region);
    }
    {
        const Selection selection(memory.dc, bitmap.bitmap);
        if (selection.previous == nullptr || selection.previous == HGDI_ERROR) {
            fail("cannot select the bitmap", region);
        }
        // CAPTUREBLT takes layered windows (overlays, scalers) along, as the player sees them.
        if (!BitBlt(memory.dc, 0, 0, region.width, region.height, screen.dc, region.left, region.top,
                    SRCCOPY | CAPTUREBLT)) {
            fail("cannot copy the screen", region);
        }
    }

    // A negative height asks for the rows top-down; 32 bits per pixel come as B, G, R, unused.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = region.width;
    info.bmiHeader.biHeight = -region.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(region.width) *
                                   static_cast<std::size_t>(region.height) * 4);
    if (GetDIBits(memory.dc, bitmap.bitmap, 0, static_cast<UINT>(region.height), bgrx.data(), &info,
                  DIB_RGB_COLORS) != region.height) {
        fail("cannot read the captured pixels", region);
    }

    RgbImage out;
    out.width = region.width;
    out.height = region.height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    for (std::size_t i = 0; i < count; ++i) {
        out.pixels[i * 3 + 0] = bgrx[i * 4 + 2];
        out.pixels[i * 3 + 1] = bgrx[i * 4 + 1];
        out.pixels[i * 3 + 2] = bgrx[i * 4 + 0];
    }
    return out;
}

} // namespace ocr
