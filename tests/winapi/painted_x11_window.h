#pragma once

#include <array>
#include <cstdint>
#include <functional>

// A borderless window on the X display of $DISPLAY, painted pixel by pixel with Xlib and shown
// at a fixed place (override-redirect: no window manager moves it). Gone when destroyed.
class PaintedX11Window {
public:
    using Rgb = std::array<std::uint8_t, 3>;
    using Painter = std::function<Rgb(int x, int y)>;

    // Throws std::runtime_error when the display cannot be opened.
    PaintedX11Window(int left, int top, int width, int height, const Painter& paint);
    ~PaintedX11Window();
    PaintedX11Window(const PaintedX11Window&) = delete;
    PaintedX11Window& operator=(const PaintedX11Window&) = delete;

private:
    struct Handles;
    Handles* handles_;
};
