// A stand-in main window for the region commands, driven from outside with xdotool.
// Usage: region_pick_host exp|map|level <writable dir>
// It runs the command once and prints what the user would see, one line each:
//   "HISTORY: {line}", "MAIN HIDDEN", "MAIN SHOWN ticks={n}", "MAP LABEL: {text}", "SAVE FAILED".
// It ends once the main window is back and the command has finished.
#include <cstdio>
#include <exception>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "config/config_file.h"
#include "config/paths.h"
#include "config/region.h"
#include "ui/region_picking.h"

namespace {

void print_line(const QString& line) {
    std::fputs((line + QStringLiteral("\n")).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Reports the main window's hiding and showing, with the timer ticks seen while it was away.
class VisibilityWatch : public QObject {
public:
    explicit VisibilityWatch(QWidget* window) : window_(window) {
        connect(&tick_, &QTimer::timeout, this, [this] { ++ticks_; });
        tick_.start(50);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Hide) {
            ticks_ = 0;
            hidden_ = true;
            print_line(QStringLiteral("MAIN HIDDEN"));
        } else if (watched == window_ && event->type() == QEvent::Show && hidden_) {
            print_line(QStringLiteral("MAIN SHOWN ticks=%1").arg(ticks_));
            // Quit once the rest of the completion step has run.
            QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
        }
        return false;
    }

private:
    QWidget* window_;
    QTimer tick_;
    int ticks_ = 0;
    bool hidden_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: region_pick_host exp|map|level <writable dir>\n", stderr);
        return 2;
    }
    const std::string which = argv[1];
    config::set_directories(argv[2], argv[2]);
    const ui::RegionCommand& command = which == "map"     ? ui::MAP_REGION_COMMAND
                                       : which == "level" ? ui::LEVEL_REGION_COMMAND
                                                          : ui::EXP_REGION_COMMAND;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Region Pick Host"));
    auto* map_label = new QLabel(QStringLiteral("Old Map Name"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(map_label);
    window.setGeometry(1500, 40, 300, 120);
    VisibilityWatch watch(&window);

    config::Config cfg = config::load_config();
    ui::RegionPickHooks hooks;
    hooks.log = [](const QString& line) { print_line(QStringLiteral("HISTORY: ") + line); };
    hooks.save_region = [&cfg](config::RegionKey key, const config::Region& region) {
        cfg[std::string(config::region_key_name(key))] = config::region_to_json(region);
        try {
            config::save_config(cfg);
            return true;
        } catch (const std::exception& e) {
            print_line(QStringLiteral("SAVE FAILED"));
            return false;
        }
    };
    hooks.reset_map_label = [map_label] {
        map_label->setText(QStringLiteral("(click READ MAP)"));
        print_line(QStringLiteral("MAP LABEL: ") + map_label->text());
    };

    window.show();
    QTimer::singleShot(0, &window, [&] { ui::run_region_command(&window, command, hooks); });
    const int status = QApplication::exec();
    print_line(QStringLiteral("END MAP LABEL: ") + map_label->text());
    return status;
}
