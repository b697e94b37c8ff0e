#pragma once

#include <QWidget>

// The main window object: its constructor runs the start-up steps and builds the window.
class ExpTracker : public QWidget {
    Q_OBJECT
public:
    ExpTracker();

    // Runs the event loop until the window has been closed.
    int run();
};
