#pragma once

#include <string>

#include <QMessageBox>

namespace exp_tracker {

// A message box shown before (or instead of) the main window.
struct StartUpBox {
    QMessageBox::Icon icon = QMessageBox::Warning;
    std::string title;
    std::string text;
    // The DEBUG line logged when the box cannot be shown.
    std::string failure_line;
    // Qt ends the process when it cannot open a display; the process then ends with this status.
    int status_without_display = 0;
};

// Shows `box` with one OK button, owned by a hidden temporary window, until the user dismisses it.
// Needs no QApplication yet and leaves none behind. Never throws.
void _show_start_up_box(int& argc, char** argv, const StartUpBox& box);

} // namespace exp_tracker
