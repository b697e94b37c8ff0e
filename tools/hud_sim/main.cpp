// hud_sim: a stand-in for the game's window, for trying the tracker without the game.
//
//   hud_sim [--title T] [--size WxH] [--exp-rate N] [--level N] [--exp N] [--map NAME]
//           [--state-file FILE]
//
// Keys: M changes the map behind a short loading screen (the minimap blanked), B shows a loading
// screen without changing the map, L levels up. It prints the client-area rectangles of the EXP
// number, the level and the map name, and where the client area is on the screen, on standard
// output once it is shown.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <QApplication>
#include <QTimer>

#include "config/exp_table.h"
#include "config/map_names.h"
#include "hud_window.h"

namespace {

struct Options {
    QString title = "Velmorra";
    QSize size{1366, 768};
    double exp_rate = 5000;
    int level = 30;
    long long exp = 0;
    std::string map;
    QString state_file;
};

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "hud_sim: %s\n", message.c_str());
    std::exit(2);
}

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

Options parse_options(const QStringList& args) {
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                usage_error(a.toStdString() + " needs a value");
            }
            return args[++i];
        };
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
        } else if (a == "--level") {
            o.level = value().toInt(&ok);
        } else if (a == "--exp") {
            o.exp = value().toLongLong(&ok);
        } else if (a == "--map") {
            o.map = value().toStdString();
        } else if (a == "--state-file") {
            o.state_file = value();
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
    QApplication app(argc, argv);
    Options o = parse_options(QApplication::arguments());

    auto maps = config::load_map_names();
    if (o.map.empty()) {
        o.map = maps.empty() ? "Ashen Quarry II" : maps.front();
    }
    HudState state([](int level) { return static_cast<std::int64_t>(exp_table::exp_for_level(level)); },
                   o.level, o.exp, o.map, maps);
    HudWindow window(std::move(state), o.size, o.exp_rate, o.state_file);
    window.setWindowTitle(o.title);
    // At the top-left of the screen, as a game usually is, and in the same place on every start:
    // Windows would cascade each new window otherwise.
    window.move(0, 0);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        const QPoint client = window.mapToGlobal(QPoint(0, 0));
        std::printf("layout exp=%s level=%s map=%s client=%d,%d\n", qPrintable(rect_text(window.exp_rect())),
                    qPrintable(rect_text(window.level_rect())), qPrintable(rect_text(window.map_rect())),
                    client.x(), client.y());
        std::fflush(stdout);
    });
    return QApplication::exec();
}
