#pragma once

#include <cstdint>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QStringList>

// Drives a real X display (the one in DISPLAY) from tests: xdotool for the pointer and keys,
// ImageMagick's import for screenshots, and a child program whose output lines are read back.
namespace x11_driver {

using namespace std::chrono_literals;

bool have_display();

// Runs a tool to its end and returns its standard output; throws std::runtime_error on failure.
std::string run_tool(const QString& program, const QStringList& args);

// A visible window whose title is exactly `title`, polled until `timeout`.
std::optional<std::string> wait_for_window(const std::string& title, std::chrono::milliseconds timeout = 5s);
// True once no visible window has that title, polled until `timeout`.
bool wait_until_gone(const std::string& title, std::chrono::milliseconds timeout = 5s);
// True once the window with this id is no longer shown, polled until `timeout`.
bool wait_until_hidden(const std::string& window, std::chrono::milliseconds timeout = 5s);
// True once `window` holds the keyboard focus, polled until `timeout`.
bool wait_for_focus(const std::string& window, std::chrono::milliseconds timeout = 5s);

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
Geometry window_geometry(const std::string& window);

// Sets the root window's background to the colour 0xRRGGBB (what the screen shows where no window
// is) and clears it, on a true-colour display.
void paint_root(std::uint32_t rgb);

void mouse_move(int x, int y);
void mouse_down();
void mouse_up();
// Press at (x1, y1), move in a few steps to (x2, y2), release there.
void drag(int x1, int y1, int x2, int y2);
// xdotool key names: "Escape", "shift+5", "bracketleft", "space", "BackSpace".
void key(const std::string& name);

// The whole screen as it is now.
QImage screenshot();
// Polls screenshots until `predicate` holds or `timeout` passes; returns the last one.
template <typename Predicate>
QImage wait_for_screen(Predicate predicate, std::chrono::milliseconds timeout = 5s);

// A program under test, with its standard output read line by line.
class Child {
public:
    Child(const QString& program, const QStringList& args, const std::vector<std::string>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The first output line (from the start) that begins with `prefix`, waiting until `timeout`.
    std::optional<std::string> wait_for_line(const std::string& prefix,
                                             std::chrono::milliseconds timeout = 5s);
    // Waits for the end; false when it is still running at `timeout` (it is then killed).
    bool wait_finished(std::chrono::milliseconds timeout = 10s);
    int exit_code() const;
    std::vector<std::string> lines();
    std::vector<std::string> lines_with(const std::string& prefix);
    std::string error_output();

private:
    void read_available();
    QProcess process_;
    std::string pending_;
    std::vector<std::string> lines_;
};

template <typename Predicate>
QImage wait_for_screen(Predicate predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QImage shot = screenshot();
    while (!predicate(shot) && std::chrono::steady_clock::now() < deadline) {
        shot = screenshot();
    }
    return shot;
}

} // namespace x11_driver
