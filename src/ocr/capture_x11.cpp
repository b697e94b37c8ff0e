#include "ocr/capture.h"
#include "ocr/capture_limits.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ocr {
namespace {

// Xlib reports protocol errors through one process-wide handler whose default ends the process.
// Errors on a display that a capture on this thread has open are recorded instead; everything
// else goes on to the handler that was there before.
thread_local Display* t_capture_display = nullptr;
thread_local int t_capture_error = 0;
XErrorHandler g_previous_handler = nullptr;

int record_capture_error(Display* display, XErrorEvent* event) {
    if (display != nullptr && display == t_capture_display) {
        t_capture_error = event->error_code;
        return 0;
    }
    return g_previous_handler != nullptr ? g_previous_handler(display, event) : 0;
}

void prepare_xlib_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        g_previous_handler = XSetErrorHandler(record_capture_error);
    });
}

struct DisplayCloser {
    void operator()(Display* display) const {
        t_capture_display = nullptr;
        XCloseDisplay(display);
    }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// Where one colour channel sits in a pixel value, and how to bring it to 8 bits.
struct Channel {
    int shift = 0;
    int bits = 0;

    explicit Channel(unsigned long mask) {
        if (mask == 0) {
            return;
        }
        while ((mask & 1UL) == 0) {
            mask >>= 1;
            ++shift;
        }
        while ((mask & 1UL) != 0) {
            mask >>= 1;
            ++bits;
        }
    }

    std::uint8_t value(unsigned long pixel) const {
        if (bits == 0) {
            return 0;
        }
        const unsigned long raw = (pixel >> shift) & ((1UL << bits) - 1);
        if (bits >= 8) {
            return static_cast<std::uint8_t>(raw >> (bits - 8));
        }
        return static_cast<std::uint8_t>(raw * 255 / ((1UL << bits) - 1));
    }
};

std::uint32_t read_pixel32(const char* p, int byte_order) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    if (byte_order == LSBFirst) {
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
               std::uint32_t{b[3]} << 24;
    }
    return std::uint32_t{b[3]} | std::uint32_t{b[2]} << 8 | std::uint32_t{b[1]} << 16 |
           std::uint32_t{b[0]} << 24;
}

std::string describe(const config::Region& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at (" + std::to_string(r.left) +
           ", " + std::to_string(r.top) + ")";
}

} // namespace

RgbImage capture_region(const config::Region& region) {
    if (region.width <= 0 || region.height <= 0) {
        throw std::runtime_error("cannot capture an empty screen region (" + describe(region) + ")");
    }
    check_capture_size(region); // before anything is opened or allocated
    prepare_xlib_once();

    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        const char* name = XDisplayName(nullptr);
        throw std::runtime_error(std::string("cannot open the X display \"") + (name ? name : "") + "\"");
    }
    t_capture_display = display.get();
    t_capture_error = 0;

    // The root window only delivers pixels that lie on the screen; a rectangle reaching past its
    // edge would be refused by the server, so it is refused here with a message that says why.
    const int screen = DefaultScreen(display.get());
    const long screen_width = DisplayWidth(display.get(), screen);
    const long screen_height = DisplayHeight(display.get(), screen);
    const long right = static_cast<long>(region.left) + region.width;
    const long bottom = static_cast<long>(region.top) + region.height;
    if (region.left < 0 || region.top < 0 || right > screen_width || bottom > screen_height) {
        throw std::runtime_error("screen region " + describe(region) + " lies outside the screen of " +
                                 std::to_string(screen_width) + "x" + std::to_string(screen_height));
    }

    std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(
        display.get(), RootWindow(display.get(), screen), region.left, region.top,
        static_cast<unsigned>(region.width), static_cast<unsigned>(region.height), AllPlanes, ZPixmap));
    if (!image) {
        throw std::runtime_error("the X server refused to capture " + describe(region) + " (error code " +
                                 std::to_string(t_capture_error) + ")");
    }

    // The masks say where red, green and blue sit; the remaining bits carry nothing we use.
    const Channel red(image->red_mask);
    const Channel green(image->green_mask);
    const Channel blue(image->blue_mask);

    RgbImage out;
    out.width = region.width;
    out.height = region.height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
    const bool direct32 = image->bits_per_pixel == 32;
    for (int y = 0; y < out.height; ++y) {
        const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        std::uint8_t* dst = out.at(0, y);
        for (int x = 0; x < out.width; ++x, dst += 3) {
            const unsigned long pixel =
                direct32 ? read_pixel32(row + static_cast<std::ptrdiff_t>(x) * 4, image->byte_order)
                         : XGetPixel(image.get(), x, y);
            dst[0] = red.value(pixel);
            dst[1] = green.value(pixel);
            dst[2] = blue.value(pixel);
        }
    }
    return out;
}

} // namespace ocr
