// hud_sim: a stand-in for the game's window, for trying the tracker without the game.
// `hud_sim --help` lists its options and keys.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <QApplication>
#include <QTimer>

#include "config/exp_table.h"
#include "config/map_names.h"
#include "hud_window.h"

namespace {

// The defaults and ranges are written out by hand here, while Options holds the defaults in force
// and parse_options() checks most ranges, so a change to one needs the same change in the other.
const char* const USAGE = R"(Usage: hud_sim [OPTION]...
Opens a window that draws a stand-in for the game's HUD: the EXP number on its bar, the level and
the map name on the minimap. Once the window is shown it prints the client-area rectangles of the
EXP number, the level and the map name, and where the client area is on the screen:
  layout exp=L,T,W,H level=L,T,W,H map=L,T,W,H client=X,Y

Options:
  --title TEXT          the window title (default "Velmorra", the title the tracker looks for)
  --size WxH            the client area in pixels, each side at least 100 (default 1366x768)
  --exp-rate N          EXP gained per second (default 5000); passing the level's EXP levels up
  --tick-ms N           how often the EXP grows, in milliseconds, 10 to 1000 (default 1000): each
                        time by the EXP of that share of a second, so a finer tick shows the EXP
                        nearer to where it stands at any moment
  --level N             the level at the start, 1 to 200 (default 30)
  --exp N               the EXP within the level at the start (default 0)
  --map NAME            the map at the start (default: the first name of map_names.json)
  --jump-level N        the level, 1 to 200, that the J key moves to (default: none)
  --state-file FILE     after every change, FILE holds what the HUD shows, as one JSON object:
                        {"exp": N, "level": N, "loading": true|false, "map": "NAME"}
  --history-file FILE   after every change, one such JSON object with "time" (seconds since the
                        epoch, with milliseconds) is appended to FILE as a line of its own
  --help                prints this and ends

Keys (in the window):
  M   changes to the next map behind a short loading screen (the minimap blanked)
  B   shows a loading screen without changing the map
  L   levels up: the next level, EXP 0
  J   moves to the level given with --jump-level, EXP 0, like a level-up that skips levels
)";

// An empty `map` means none was chosen, and main() then fills it in. Empty file names turn the
// matching record off in HudWindow.
struct Options {
    QString title = "Velmorra";
    QSize size{1366, 768};
    double exp_rate = 5000;
    int tick_ms = 1000;
    int level = 30;
    long long exp = 0;
    std::string map;
    int jump_level = 0; // 0: the J key does nothing
    QString state_file;
    QString history_file;
};

// Ends the process with status 2. Since it never returns, the parsing code can go on after a check
// as if the value were good.
[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "hud_sim: %s (try hud_sim --help)\n", message.c_str());
    std::exit(2);
}

// Accepts exactly two whole numbers around a lower-case x: "1366x768" passes, while "1366",
// "1366x768x2" and "99x768" give nullopt.
std::optional<QSize> parse_size(const QString& text) {
    auto parts = text.split('x');
    bool ok_w = false, ok_h = false;
    if (parts.size() != 2) {
        return std::nullopt;
    }
    int w = parts[0].toInt(&ok_w), h = parts[1].toInt(&ok_h);
    if (!ok_w || !ok_h || w < 100 || h < 100) {
        return std::nullopt;
    }
    return QSize(w, h);
}

// Starts at 1 because the first argument is the program's name. A repeated option overwrites the
// earlier value, and the first mistake ends the program.
Options parse_options(const QStringList& args) {
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument and moves `i` onto it, so the loop's own step then lands on the
        // next option: with --level at 1 and 40 at 2, `i` becomes 2, then 3. `a` still refers to
        // the option's name, which the error messages need.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                usage_error(a.toStdString() + " needs a value");
            }
            return args[++i];
        };
        // Stays true for the text options; only the number conversions can clear it, for the
        // shared check after the chain.
        bool ok = true;
        if (a == "--title") {
            o.title = value();
        } else if (a == "--size") {
            auto s = parse_size(value());
            if (!s) {
                usage_error("--size takes WIDTHxHEIGHT, each at least 100");
            }
            o.size = *s;
        } else if (a == "--exp-rate") {
            o.exp_rate = value().toDouble(&ok);
        } else if (a == "--tick-ms") {
            o.tick_ms = value().toInt(&ok);
            // A failed conversion yields 0, which is out of range too; testing `ok` first leaves
            // such input to the "takes a number" message.
            if (ok && (o.tick_ms < 10 || o.tick_ms > 1000)) {
                usage_error("--tick-ms takes 10 to 1000 milliseconds");
            }
        } else if (a == "--level") {
            // Only the number format is checked here. HudState clamps the level to 1..200 and
            // raises a negative EXP to 0, so --level 250 starts at 200.
            o.level = value().toInt(&ok);
        } else if (a == "--exp") {
            o.exp = value().toLongLong(&ok);
        } else if (a == "--map") {
            o.map = value().toStdString();
        } else if (a == "--jump-level") {
            o.jump_level = value().toInt(&ok);
            if (ok && (o.jump_level < 1 || o.jump_level > 200)) {
                usage_error("--jump-level takes a level from 1 to 200");
            }
        } else if (a == "--state-file") {
            o.state_file = value();
        } else if (a == "--history-file") {
            o.history_file = value();
        } else {
            usage_error("unknown option " + a.toStdString());
        }
        if (!ok) {
            usage_error(a.toStdString() + " takes a number");
        }
    }
    return o;
}

QString rect_text(QRect r) {
    return QString("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

} // namespace

int main(int argc, char** argv) {
    // Before the application object, which needs a display: the help needs none.
    for (int i = 1; i < argc; ++i) {
        // Looks at every argument, so --help wins wherever it stands, even after a wrong option.
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // Read back from Qt rather than argv, after QApplication has taken out the options it handles
    // itself, such as -platform; parse_options() would refuse those as unknown.
    Options o = parse_options(QApplication::arguments());

    auto maps = config::load_map_names();
    if (o.map.empty()) {
        // With an empty list this name stays for good, as next_map() then changes nothing.
        o.map = maps.empty() ? "Ashen Quarry II" : maps.front();
    }
    HudState state([](int level) { return static_cast<std::int64_t>(exp_table::exp_for_level(level)); },
                   o.level, o.exp, o.map, maps);
    // The constructor already writes the first state and history records and starts the growth
    // timer, though no tick arrives before the event loop runs. `state` is moved from and must not
    // be used afterwards.
    HudWindow window(std::move(state), o.size, {o.exp_rate, o.tick_ms}, {o.state_file, o.history_file},
                     o.jump_level);
    window.setWindowTitle(o.title);
    // At the top-left of the screen, as a game usually is, and in the same place on every start:
    // Windows would cascade each new window otherwise.
    window.move(0, 0);
    window.show();
    // Runs from the event loop, after show(), so that the printed position is that of the window
    // on the screen. At the default size the line reads exp=673,738,162,11 level=47,734,61,30
    // map=14,12,215,18, followed by the client position.
    QTimer::singleShot(0, &window, [&window] {
        const QPoint client = window.mapToGlobal(QPoint(0, 0));
        std::printf("layout exp=%s level=%s map=%s client=%d,%d\n", qPrintable(rect_text(window.exp_rect())),
                    qPrintable(rect_text(window.level_rect())), qPrintable(rect_text(window.map_rect())),
                    client.x(), client.y());
        // Into a pipe stdout is block-buffered, so without this a waiting script would not get the
        // line until the program ends.
        std::fflush(stdout);
    });
    return QApplication::exec();
}
