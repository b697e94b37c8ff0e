// A stand-in main window that runs "Rebuild Templates" once, driven from outside with xdotool.
// Usage: builder_host <writable dir> [--exp] [--level] [--game-closed] [--no-tesseract]
// Console lines of the builder and "HISTORY: {line}" / "FLAG REFRESHED" lines go to standard
// output; it ends when the rebuild has returned.
#include <cstdio>
#include <iostream>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "config/paths.h"
#include "make_templates/rebuild.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: builder_host <writable dir> [--exp] [--level] [--game-closed] [--no-tesseract]\n",
                   stderr);
        return 2;
    }
    config::set_directories(argv[1], argv[1]);
    const bool game_closed = QCoreApplication::arguments().contains(QStringLiteral("--game-closed"));
    const bool no_tesseract = QCoreApplication::arguments().contains(QStringLiteral("--no-tesseract"));

    QLabel window(QStringLiteral("main window"));
    window.setWindowTitle(QStringLiteral("Builder Host"));
    window.setGeometry(100, 100, 300, 200);
    window.show();

    make_templates::RebuildHooks hooks;
    hooks.log = [](const QString& line) { std::cout << "HISTORY: " << line.toStdString() << std::endl; };
    hooks.refresh_templates_missing_flag = [] { std::cout << "FLAG REFRESHED" << std::endl; };
    make_templates::BuilderEnv env;
    env.game_visible = [game_closed](const std::string& title) {
        std::cout << "GAME CHECK: " << title << std::endl;
        return !game_closed;
    };
    if (no_tesseract) {
        env.tesseract = [] { return std::optional<std::filesystem::path>(); };
    }
    QTimer::singleShot(0, &window, [&] {
        make_templates::rebuild_templates(&window, hooks, env);
        QApplication::quit();
    });
    return QApplication::exec();
}
