/*
 * Controls an X display by starting a command-line tool for each action or query, and runs a
 * program under test as a child process. Actions go through run_tool, which throws on failure,
 * while the wait functions repeat a query through poll_until and report a timeout in their return
 * value. Child gathers standard output into a list of lines that is never cleared, so a wait can
 * also match something printed earlier. All waiting blocks the calling thread and needs no running
 * event loop. Painting the root window is the exception to the tools: it talks to Xlib directly.
 */
#include "x11_driver.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <QProcessEnvironment>

namespace x11_driver {

namespace {

// Tests the condition before the deadline, so it runs at least once even with a zero timeout. The
// timeout is not a hard limit: a condition that starts a tool can itself block for seconds before
// the deadline is looked at again.
template <typename Condition>
bool poll_until(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// Strips newlines and spaces from the end only, so that tool output such as "123\n" compares equal
// to a bare window id.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// xdotool treats the name to search for as a regular expression, so special characters get a
// backslash: "a.b" becomes "a\.b", while "Select region" stays as it is.
std::string regex_escaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (std::string_view("[](){}.*+?^$|\\").find(c) != std::string_view::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::optional<std::string> find_window(const std::string& title) {
    // The anchors force a match of the whole title; without them "Select region" would also find
    // "Select region 2".
    std::string pattern = "^";
    pattern += regex_escaped(title);
    pattern += '$';
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QString::fromStdString(pattern)});
    search.waitForFinished(5000);
    const std::string out = trimmed(search.readAllStandardOutput().toStdString());
    if (out.empty()) {
        return std::nullopt;
    }
    // The search prints one id per line and the first is taken. With a single line find() gives
    // npos and substr keeps it all.
    return out.substr(0, out.find('\n'));
}

} // namespace

// A DISPLAY that is set but empty counts as no display. No connection is tried.
bool have_display() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

std::string run_tool(const QString& program, const QStringList& args) {
    QProcess tool;
    tool.start(program, args);
    // waitForFinished is also false when the program could not be started, so a missing tool ends
    // in the same exception as a timeout, a crash or a nonzero exit code.
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        throw std::runtime_error((program + QStringLiteral(" ") + args.join(QStringLiteral(" ")) +
                                  QStringLiteral(" failed: ") +
                                  QString::fromUtf8(tool.readAllStandardError()))
                                     .toStdString());
    }
    return tool.readAllStandardOutput().toStdString();
}

std::optional<std::string> wait_for_window(const std::string& title, std::chrono::milliseconds timeout) {
    std::optional<std::string> found;
    // The assignment inside the condition keeps the id from the last search, so after a timeout
    // `found` is empty.
    poll_until([&] { return (found = find_window(title)).has_value(); }, timeout);
    return found;
}

bool wait_until_gone(const std::string& title, std::chrono::milliseconds timeout) {
    return poll_until([&] { return !find_window(title).has_value(); }, timeout);
}

// xwininfo reports IsUnMapped or IsUnviewable for windows that are not shown; neither contains
// "IsViewable", so both count as hidden.
bool wait_until_hidden(const std::string& window, std::chrono::milliseconds timeout) {
    return poll_until(
        [&] {
            QProcess info;
            info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromStdString(window)});
            info.waitForFinished(5000);
            // A window that no longer exists counts as hidden.
            return info.exitCode() != 0 || !info.readAllStandardOutput().contains("IsViewable");
        },
        timeout);
}

// Ids are compared as text, so `window` must be in the decimal form that xdotool prints, as
// wait_for_window returns it.
bool wait_for_focus(const std::string& window, std::chrono::milliseconds timeout) {
    return poll_until(
        [&] {
            QProcess focus;
            focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
            focus.waitForFinished(5000);
            return trimmed(focus.readAllStandardOutput().toStdString()) == window;
        },
        timeout);
}

// Parses the KEY=value lines of the --shell output. Other lines and unknown keys are skipped, and
// a key that does not appear leaves its field at 0.
Geometry window_geometry(const std::string& window) {
    const std::string out =
        run_tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                             QString::fromStdString(window)});
    Geometry g;
    for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n'))) {
        const auto parts = line.split(QLatin1Char('='));
        if (parts.size() != 2) {
            continue;
        }
        const int value = parts[1].toInt();
        if (parts[0] == QLatin1String("X")) {
            g.x = value;
        } else if (parts[0] == QLatin1String("Y")) {
            g.y = value;
        } else if (parts[0] == QLatin1String("WIDTH")) {
            g.width = value;
        } else if (parts[0] == QLatin1String("HEIGHT")) {
            g.height = value;
        }
    }
    return g;
}

void mouse_move(int x, int y) {
    run_tool(QStringLiteral("xdotool"),
             {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
}

// The button stays down after the tool exits, which lets a caller move the pointer or press keys
// in the middle of a drag.
void mouse_down() {
    run_tool(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")});
}

void mouse_up() {
    run_tool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

void drag(int x1, int y1, int x2, int y2) {
    mouse_move(x1, y1);
    mouse_down();
    for (int step = 1; step <= 3; ++step) {
        // Multiplying before dividing keeps the quarter steps accurate in integers: (100,200) to
        // (400,260) passes (175,215), (250,230) and (325,245). The move after the loop lands
        // exactly on the end point.
        mouse_move(x1 + (x2 - x1) * step / 4, y1 + (y2 - y1) * step / 4);
    }
    mouse_move(x2, y2);
    mouse_up();
}

void key(const std::string& name) {
    run_tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromStdString(name)});
}

QImage screenshot() {
    const std::string png =
        run_tool(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    // RGB32 pixels read back with full alpha, so callers can compare pixel() directly with qRgb()
    // values.
    return image.convertToFormat(QImage::Format_RGB32);
}

Child::Child(const QString& program, const QStringList& args, const std::vector<std::string>& env) {
    // Starts from this process's own environment so the child keeps DISPLAY; entries in `env`
    // replace variables of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const std::string& entry : env) {
        // Splits at the first '=', so a value may itself contain that sign.
        const auto eq = entry.find('=');
        environment.insert(QString::fromStdString(entry.substr(0, eq)),
                           QString::fromStdString(entry.substr(eq + 1)));
    }
    process_.setProcessEnvironment(environment);
    process_.start(program, args);
    if (!process_.waitForStarted(5000)) {
        throw std::runtime_error("could not start " + program.toStdString());
    }
}

// Ends a child that is still running, so a test that stops early does not leave its windows on the
// display.
Child::~Child() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Output arrives in arbitrary chunks. "MAIN HID" waits in pending_ until "DEN\n" completes it;
// text without a final newline never becomes a line.
void Child::read_available() {
    pending_ += process_.readAllStandardOutput().toStdString();
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
        lines_.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
    }
}

std::optional<std::string> Child::wait_for_line(const std::string& prefix,
                                                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        read_available();
        for (const std::string& line : lines_) {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            if (line.rfind(prefix, 0) == 0) {
                return line;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || process_.state() == QProcess::NotRunning) {
            // The child may have printed its last lines between the read above and its end, so
            // they are collected and searched once more before giving up.
            read_available();
            for (const std::string& line : lines_) {
                if (line.rfind(prefix, 0) == 0) {
                    return line;
                }
            }
            return std::nullopt;
        }
        // Waits in slices of at most 100 ms so that the deadline and the child's state are checked
        // regularly.
        process_.waitForReadyRead(static_cast<int>(std::min<long long>(left.count(), 100)));
    }
}

bool Child::wait_finished(std::chrono::milliseconds timeout) {
    const bool done = process_.waitForFinished(static_cast<int>(timeout.count()));
    // Keeps what was printed up to this point, even when the child is about to be killed.
    read_available();
    if (!done) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    return done;
}

// Gives -1 for a child that crashed or was killed, and means something only once the child has
// ended.
int Child::exit_code() const {
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

std::vector<std::string> Child::lines() {
    read_available();
    return lines_;
}

// Returns every match in printed order, unlike wait_for_line, and does not wait for more output.
std::vector<std::string> Child::lines_with(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines()) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// Reading drains the buffer, so a second call returns only text that arrived since the first.
std::string Child::error_output() {
    return process_.readAllStandardError().toStdString();
}

} // namespace x11_driver

// Xlib last: its macros (None, Status, Bool) must not reach the Qt headers above.
#include <X11/Xlib.h>

namespace x11_driver {

void paint_root(std::uint32_t rgb) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        throw std::runtime_error("cannot open the X display");
    }
    const Window root = DefaultRootWindow(display);
    // Setting the background repaints nothing by itself; the clear below makes it visible. XSync
    // then waits until the server has handled both, so a following screenshot shows the new
    // colour.
    XSetWindowBackground(display, root, rgb);
    XClearWindow(display, root);
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace x11_driver
