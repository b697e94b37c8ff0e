/*
 * Creates the styled widgets the windows share and works out where popups go. The widgets are
 * handed to Qt parents, which own them, so callers keep the returned pointers only to address
 * them. The placement functions are plain arithmetic on points and rectangles. A popup is tied to
 * them by a helper object that places it once while it is empty and again whenever it is shown or
 * resized.
 */
#include "ui/recipes.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/text_var.h"
#include "ui/theme.h"

namespace ui {

namespace {

// Toolkits report an empty window as 0 x 0; the placement then assumes this size.
constexpr QSize EMPTY_POPUP_SIZE{160, 120};

// Each side is replaced on its own, so 0 x 300 becomes 160 x 300.
QSize requested_or_default(QSize size) {
    return QSize(size.width() > 0 ? size.width() : EMPTY_POPUP_SIZE.width(),
                 size.height() > 0 ? size.height() : EMPTY_POPUP_SIZE.height());
}

void set_window_background(QWidget* window, const QColor& bg) {
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, bg);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

} // namespace

QLabel* _label(QWidget* parent, const QString& text, const QFont& font, const QColor& fg, const QColor& bg) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(colors_css(fg, bg));
    return label;
}

std::pair<QLabel*, QLabel*> _card(QWidget* parent, QGridLayout* grid, const QString& label,
                                  const QString& value, int col, int row, const QString* sub) {
    auto* card = new QFrame(parent);
    // The name limits the style rule to this frame. QLabel is itself a QFrame, so a rule for plain
    // QFrame would reach the labels inside too.
    card->setObjectName("card");
    card->setStyleSheet(QString("QFrame#card { background-color: %1; }").arg(PANEL_BG.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(0);
    column->addWidget(_label(card, label, FONT_SMALL(), MUTED, PANEL_BG), 0, Qt::AlignLeft);
    auto* value_label = _label(card, value, FONT_BIG(), GOLD, PANEL_BG);
    column->addWidget(value_label, 0, Qt::AlignLeft);
    QLabel* sub_label = nullptr;
    if (sub != nullptr) {
        sub_label = _label(card, *sub, consolas(10), MUTED, PANEL_BG);
        column->addWidget(sub_label, 0, Qt::AlignLeft);
    }
    // Takes up spare height, so the texts stay at the top when the grid makes the card taller than
    // its content.
    column->addStretch(1);
    // The grid expects the row first, while this function takes the column first.
    grid->addWidget(card, row, col);
    return {value_label, sub_label};
}

QLineEdit* _entry(QWidget* parent, TextVar* var, int width) {
    auto* entry = new QLineEdit(var->get(), parent);
    entry->setFont(FONT_MONO());
    entry->setFrame(false);
    entry->setStyleSheet(QString("QLineEdit { %1 border: 2px solid %2; padding: 0px; }")
                             .arg(colors_css(ENTRY_FG, ENTRY_BG), ENTRY_BG.name()));
    QPalette pal = entry->palette();
    pal.setColor(QPalette::Text, ENTRY_FG); // the caret takes this colour
    entry->setPalette(pal);
    const int char_width = entry->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The digits, the 2-pixel border on both sides and 4 pixels more: at 7 pixels per digit, a
    // width of 5 gives 35 + 4 + 4 = 43.
    entry->setFixedWidth(char_width * width + 2 * 2 + 4);
    // textEdited fires for the user's typing but not for setText(), so a change coming from `var`
    // is not sent back to it. In the other direction, equal text is skipped because setText()
    // would move the caret to the end while the user types in the middle.
    QObject::connect(entry, &QLineEdit::textEdited, var, &TextVar::set);
    QObject::connect(var, &TextVar::changed, entry, [entry](const QString& text) {
        if (entry->text() != text) {
            entry->setText(text);
        }
    });
    return entry;
}

QPushButton* _btn(QWidget* parent, const QString& text, std::function<void()> cmd, const QColor& bg,
                  const QColor& fg) {
    auto* button = new QPushButton(text, parent);
    button->setFont(FONT_MONO_B());
    button->setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, for example in an entry.
    button->setFocusPolicy(Qt::NoFocus);
    const QString look = colors_css(fg, bg);
    button->setStyleSheet(QString("QPushButton { %1 border: none; padding: 4px 8px; }"
                                  "QPushButton:hover, QPushButton:pressed { %1 }"
                                  "QPushButton:disabled { color: %2; background-color: %3; }")
                              .arg(look, MUTED.name(), bg.name()));
    // The callback is stored in the connection and goes away with the button. An empty `cmd` is
    // allowed and makes the click do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [cmd = std::move(cmd)] {
        if (cmd) {
            cmd();
        }
    });
    return button;
}

// QRect's right() and bottom() are the last pixels inside, so + 1 gives the true edge. In an area
// 1920 wide starting at 0, a window 300 wide at x = 1800 moves to 1620. One 2000 wide would get
// -80, which the outer max raises to 0; this order makes the top-left corner win.
QPoint keep_inside(QPoint pos, QSize size, QRect area) {
    const int x = std::max(area.left(), std::min(pos.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

// Take an anchor of 40 x 30 at (1800, 1000), a popup of 200 x 150 and an area of 1920 x 1080 at
// the origin. Below, y is 1032 and the popup would end at 1182, so it goes above at 1000 - 150 - 2
// = 848. Its right end would be 2000, so the right edges are aligned at x = 1800 + 40 - 200 =
// 1640.
QPoint popup_position(QPoint anchor_pos, QSize anchor_size, QSize popup, QRect area) {
    const QSize size = requested_or_default(popup);
    int y = anchor_pos.y() + anchor_size.height() + 2;
    if (y + size.height() > area.bottom() + 1) {
        y = anchor_pos.y() - size.height() - 2;
    }
    int x = anchor_pos.x();
    if (x + size.width() > area.right() + 1) {
        x = anchor_pos.x() + anchor_size.width() - size.width();
    }
    return keep_inside({x, y}, size, area);
}

// With a main window 300 wide at x = 1500 and a popup 200 wide in an area ending at 1920, the
// right side would need 1804 + 200 = 2004, so x becomes 1500 - 200 - 4 = 1296. The tops are
// aligned unless the popup would leave the area.
QPoint popup_position_beside(QPoint main_pos, int main_width, QSize popup, QRect area) {
    const QSize size = requested_or_default(popup);
    int x = main_pos.x() + main_width + 4;
    if (x + size.width() > area.right() + 1) {
        x = main_pos.x() - size.width() - 4;
    }
    return keep_inside({x, main_pos.y()}, size, area);
}

namespace {

// Places a popup by the rules above again once its content gives it its real size: placed while
// still empty, a popup near the screen's edge would run off it.
class PopupPlacer : public QObject {
public:
    PopupPlacer(QWidget* popup, QWidget* owner, QWidget* anchor)
        : QObject(popup), popup_(popup), owner_(owner), anchor_(anchor) {
        popup->installEventFilter(this);
    }

    // Looks up the screen, size and anchor afresh on each call, so a moved owner is taken into
    // account. An invalid size hint of -1 x -1 is raised to 0 x 0, which the placement functions
    // then replace with the assumed size.
    void place() const {
        const QScreen* screen = owner_ != nullptr ? owner_->screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            screen = QGuiApplication::primaryScreen();
        }
        const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 0, 0);
        // Shown, the frame counts too; before that only the requested size is known.
        const QSize size =
            popup_->isVisible() ? popup_->frameGeometry().size() : popup_->sizeHint().expandedTo(QSize(0, 0));
        QPoint pos;
        if (anchor_ != nullptr) {
            pos = popup_position(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size(), size, area);
        } else if (owner_ != nullptr) {
            pos = popup_position_beside(owner_->pos(), owner_->frameGeometry().width(), size, area);
        }
        if (pos != popup_->pos()) {
            popup_->move(pos);
        }
    }

protected:
    // It only watches: returning false lets the popup handle the event itself. Moves are not acted
    // on, so a popup the user drags away stays there until it is shown or resized again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == popup_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
            place();
        }
        return false;
    }

private:
    // The placer is the popup's child and cannot outlive it, so a plain pointer is enough here.
    // The owner and the anchor may be destroyed earlier; their QPointers then turn null and
    // place() falls back to the next rule.
    QWidget* popup_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> anchor_;
};

} // namespace

QWidget* _popup(QWidget* owner, const QString& title, QWidget* anchor_widget) {
    // The Window flag makes this a separate window in spite of its parent, while the parent still
    // deletes it along with itself.
    auto* popup = new QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setWindowTitle(title);
    popup->setWindowModality(Qt::NonModal);
    // Palettes do not reach separate windows, so each popup gets the theme's background itself.
    set_window_background(popup, DARK_BG);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize); // not resizable: the content decides the size

    // The popup owns the placer, so nobody has to delete it. This first placement works with the
    // assumed size, because the caller has not added any content yet.
    auto* placer = new PopupPlacer(popup, owner, anchor_widget);
    placer->place();
    return popup;
}

// The popup must already have a layout, as those from _popup do. The row is appended to it, so
// call this after adding whatever should stand above the button.
QPushButton* _closing_button(QWidget* popup, const QString& text, const QFont& font, const QColor& fg,
                             int margin_above, int margin_below) {
    auto* row = new QWidget(popup);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, margin_above, 0, margin_below);
    auto* button = new QPushButton(text, row);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QPushButton { %1 border: none; padding: 2px 6px; }"
                                  "QPushButton:hover, QPushButton:pressed { %1 }")
                              .arg(colors_css(fg, DARK_BG)));
    line->addWidget(button, 0, Qt::AlignHCenter);
    popup->layout()->addWidget(row);
    // Closing also deletes a popup made by _popup, so the returned button must not be used after
    // that.
    QObject::connect(button, &QPushButton::clicked, popup, &QWidget::close);
    return button;
}

} // namespace ui
