#pragma once

#include <QImage>

class QWidget;

namespace ui {

// The drawn 64 x 64 icon: the red emblem with "EXP" in gold on a transparent background.
QImage _generate_icon();

// Gives `root` its window icon: "icon.ico" when one is found, else the drawn icon, written first
// as "icon.ico" in the writable directory (64, 32 and 16 pixels). Failures keep the toolkit's
// default icon and are logged at DEBUG.
void _set_icon(QWidget* root);

} // namespace ui
