/*
 * Shows a window with known pixels for capture tests. The constructor paints a pixmap point by
 * point, makes it the window's background and returns once the server reports the window as
 * mapped. The Xlib handles live in Handles, which keeps the Xlib headers out of the class's own
 * header.
 */
#include "painted_x11_window.h"

#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct PaintedX11Window::Handles {
    Display* display = nullptr;
    Window window = 0;
    Pixmap pixmap = 0;
};

namespace {

// Packs a colour into the visual's pixel layout, keeping the top bits of each channel. For the
// mask 0xF800 the shift is 11 and the width 5 bits, so 200 becomes 200 >> 3 = 25, placed as 25 <<
// 11 = 0xC800.
unsigned long pixel_value(const Visual* visual, const PaintedX11Window::Rgb& rgb) {
    auto place = [](unsigned long mask, std::uint8_t v) {
        int shift = 0;
        while (mask != 0 && (mask & 1UL) == 0) {
            mask >>= 1;
            ++shift;
        }
        int bits = 0;
        while ((mask >> bits) & 1UL) {
            ++bits;
        }
        return (static_cast<unsigned long>(v) >> (8 - bits)) << shift;
    };
    return place(visual->red_mask, rgb[0]) | place(visual->green_mask, rgb[1]) |
           place(visual->blue_mask, rgb[2]);
}

} // namespace

PaintedX11Window::PaintedX11Window(int left, int top, int width, int height, const Painter& paint)
    : handles_(new Handles) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        // The destructor does not run for an object whose constructor throws, so the handles are
        // freed here.
        delete handles_;
        throw std::runtime_error("cannot open the X display");
    }
    handles_->display = d;
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    const unsigned depth = static_cast<unsigned>(DefaultDepth(d, screen));

    // The picture goes into a pixmap that becomes the window's background, so the server
    // draws it by itself as soon as the window is mapped.
    handles_->pixmap = XCreatePixmap(d, RootWindow(d, screen), static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), depth);
    GC gc = XCreateGC(d, handles_->pixmap, 0, nullptr);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            XSetForeground(d, gc, pixel_value(visual, paint(x, y)));
            XDrawPoint(d, handles_->pixmap, gc, x, y);
        }
    }
    XFreeGC(d, gc);

    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixmap = handles_->pixmap;
    // Selected at creation, before the window is mapped; otherwise the MapNotify awaited below
    // could be missed and the loop would block.
    attrs.event_mask = StructureNotifyMask;
    handles_->window = XCreateWindow(d, RootWindow(d, screen), left, top, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, static_cast<int>(depth), InputOutput,
                                     visual, CWOverrideRedirect | CWBackPixmap | CWEventMask, &attrs);
    XMapRaised(d, handles_->window);
    XEvent event;
    do {
        XWindowEvent(d, handles_->window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    XSync(d, False);
}

PaintedX11Window::~PaintedX11Window() {
    XDestroyWindow(handles_->display, handles_->window);
    XFreePixmap(handles_->display, handles_->pixmap);
    // Makes the server finish the removal before the destructor returns, so a following test does
    // not capture this window.
    XSync(handles_->display, False);
    XCloseDisplay(handles_->display);
    delete handles_;
}
