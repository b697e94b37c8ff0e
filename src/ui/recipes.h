#pragma once

#include <functional>
#include <utility>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The building blocks every window of the program is made of.
namespace ui {

class TextVar;

// One statistic card in cell (row, col) of `grid`: the title, the value and, when `sub` is not
// null, a sub-label. Returns the value label and the sub-label (null without `sub`).
std::pair<QLabel*, QLabel*> _card(QWidget* parent, QGridLayout* grid, const QString& label,
                                  const QString& value, int col, int row, const QString* sub = nullptr);

// A single-line entry `width` characters wide whose text is bound to `var` both ways.
QLineEdit* _entry(QWidget* parent, TextVar* var, int width);

// A flat button with a hand cursor that looks the same at rest, under the pointer and pressed.
QPushButton* _btn(QWidget* parent, const QString& text, std::function<void()> cmd, const QColor& bg,
                  const QColor& fg);

// A label with the given font and colours.
QLabel* _label(QWidget* parent, const QString& text, const QFont& font, const QColor& fg, const QColor& bg);

// Where a popup of size `popup` goes: below the anchor (above it when it does not fit), left
// edges aligned (right edges when it does not fit). An empty size counts as 160 x 120. `area` is
// the screen's available area; a popup that fits neither way is kept inside it.
QPoint popup_position(QPoint anchor_pos, QSize anchor_size, QSize popup, QRect area);
// Without an anchor: right of the main window, or left of it when it does not fit.
QPoint popup_position_beside(QPoint main_pos, int main_width, QSize popup, QRect area);

// `pos` moved just enough for a window of `size` to lie inside `area` (its top-left corner wins
// when it is larger than the area).
QPoint keep_inside(QPoint pos, QSize size, QRect area);

// An empty, non-modal, always-on-top popup owned by `owner`, placed by the rules above, and placed
// again by them with its real size when it is shown or changes size. Its layout is a QVBoxLayout
// without margins that fixes the popup's size to its content; the caller fills it and shows it.
// It is deleted when closed.
QWidget* _popup(QWidget* owner, const QString& title, QWidget* anchor_widget = nullptr);

// A centred button that closes `popup`, with the given margins above and below.
QPushButton* _closing_button(QWidget* popup, const QString& text, const QFont& font, const QColor& fg,
                             int margin_above, int margin_below);

} // namespace ui
