#include <QApplication>

#include "ui/exp_tracker.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ExpTracker tracker;
    return tracker.run();
}
