#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// A real top-level window of this process for the Windows tests, gone when destroyed.
// The handle is kept as void* so that this header stays free of <windows.h>.
class TestWindow {
public:
    using Rgb = std::array<std::uint8_t, 3>;
    using Painter = std::function<Rgb(int x, int y)>;

    struct Options {
        std::string title;
        std::string class_name = "ExptTestWindow";
        int left = 100;
        int top = 100;
        int width = 320; // client area
        int height = 200;
        bool framed = false; // a captioned, resizable window instead of a bare popup
        Painter paint;       // fills the client area; white when not given
    };

    explicit TestWindow(const Options& options);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    void* handle() const { return window_; }
    void minimise();
    // Brings the window to the front and gives it the keyboard focus.
    void bring_to_foreground();

private:
    void* window_ = nullptr;
    Painter paint_;
    std::wstring class_name_;
};

// Handles the messages waiting for this thread's windows.
void pump_messages();

// Pumps messages until `condition` holds or about five seconds passed; returns the condition.
bool wait_until(const std::function<bool()>& condition);
