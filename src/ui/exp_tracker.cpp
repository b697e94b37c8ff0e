#include "ui/exp_tracker.h"

#include <QApplication>

ExpTracker::ExpTracker() {
    setWindowTitle("Velmorra EXP Tracker");
}

int ExpTracker::run() {
    show();
    return QApplication::exec();
}
