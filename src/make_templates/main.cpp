// make_templates: the template builder on its own, without the tracker's window.
//
//   make_templates [--exp | --level]
//
// Works in the folder of the executable, like the tracker: reads the debug images there, writes
// the templates below "templates", and prints its progress on standard output.
#include <exception>
#include <iostream>

#include <QApplication>

#include "base/logging.h"
#include "config/paths.h"
#include "make_templates/builder_run.h"

int main(int argc, char** argv) {
    try {
        QApplication app(argc, argv);
        // The phases open and close windows one after another; closing one must not end the run.
        QApplication::setQuitOnLastWindowClosed(false);
        make_templates::main(config::writable_dir(), nullptr, QCoreApplication::arguments());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_templates: " << e.what() << std::endl;
        return 1;
    }
}
