/*
 * Creates real windows with known client areas and contents, and keeps their messages flowing on
 * the test's own thread. The constructor registers the class, creates the window and stores a
 * pointer to its painter, which window_proc reads when it paints. There is no message loop in the
 * background, so each method that changes a window pumps messages afterwards, and wait_until pumps
 * between its checks.
 */
#include "test_window.h"

#include "base/wide_text.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming and
        // pump_messages would not finish.
        HDC dc = BeginPaint(window, &ps);
        RECT client{};
        GetClientRect(window, &client);
        const int width = client.right;
        const int height = client.bottom;
        const auto* painter =
            reinterpret_cast<const TestWindow::Painter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (painter != nullptr && *painter && width > 0 && height > 0) {
            // The whole picture at once, rows top-down as B, G, R, unused.
            std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * height * 4);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const auto rgb = (*painter)(x, y);
                    // Four bytes per pixel: at width 320, the pixel x=2, y=1 starts at (320 + 2) *
                    // 4 = 1288.
                    std::uint8_t* p = &bgrx[(static_cast<std::size_t>(y) * width + x) * 4];
                    p[0] = rgb[2];
                    p[1] = rgb[1];
                    p[2] = rgb[0];
                    p[3] = 0;
                }
            }
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = width;
            // A negative height means the first row is the top one; a positive height would turn
            // the picture upside down.
            info.bmiHeader.biHeight = -height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, bgrx.data(), &info, DIB_RGB_COLORS);
        } else {
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        EndPaint(window, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND) {
        // Claims the erasing is done, since WM_PAINT fills the whole client area anyway.
        return 1;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

TestWindow::TestWindow(const Options& options)
    : paint_(options.paint), class_name_(base::wide_from_utf8(options.class_name)) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = class_name_.c_str();
    RegisterClassExW(&wc); // fails harmlessly when another window registered the class already

    const DWORD style = options.framed ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    RECT outer{options.left, options.top, options.left + options.width, options.top + options.height};
    // Grows the rectangle by the frame so the client area lands on the requested place; a bare
    // popup stays unchanged.
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    HWND window = CreateWindowExW(0, class_name_.c_str(), base::wide_from_utf8(options.title).c_str(), style,
                                  outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        throw std::runtime_error("CreateWindowExW failed: " + std::to_string(GetLastError()));
    }
    window_ = window;
    // The window holds the address of this member, so the object must stay where it is. Set before
    // ShowWindow, so that the first paint finds the painter.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&paint_));
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    pump_messages();
}

TestWindow::~TestWindow() {
    // Runs while paint_ still exists, so a late paint cannot reach a dead painter.
    DestroyWindow(static_cast<HWND>(window_));
    pump_messages();
    // Fails while another window still uses the class, so the class lasts until the last one is
    // gone.
    UnregisterClassW(class_name_.c_str(), GetModuleHandleW(nullptr));
}

void TestWindow::minimise() {
    ShowWindow(static_cast<HWND>(window_), SW_MINIMIZE);
    pump_messages();
}

void TestWindow::bring_to_foreground() {
    HWND window = static_cast<HWND>(window_);
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    pump_messages();
}

void pump_messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool wait_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition comes before the deadline check, so it is tested at least once and again after
    // the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pump_messages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
