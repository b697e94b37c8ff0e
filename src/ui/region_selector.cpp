#include "ui/region_selector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QWidget>

namespace {

QFont prompt_font() {
    QFont font(QStringLiteral("Segoe UI"), 14, QFont::Bold);
    // Off Windows "Segoe UI" is rarely there: let the font system pick a bold sans-serif.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void paint_black(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

RegionSelector::RegionSelector(Callback callback_, const QString& prompt, QScreen* screen,
                               std::optional<SizeLimit> limit)
    : callback(std::move(callback_)), _screen(screen ? screen : QGuiApplication::primaryScreen()),
      _limit(std::move(limit)) {
    // A tool window: no taskbar entry, and it does not count as the application's last window.
    root = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    root->setWindowTitle(QStringLiteral("Select region"));
    paint_black(root);
    // Set the geometry by hand: a full-screen request is not honoured without a window manager.
    root->setGeometry(_screen->geometry());

    canvas = new QWidget(root);
    paint_black(canvas);
    canvas->setGeometry(0, 0, root->width(), root->height());
    canvas->setCursor(Qt::CrossCursor);
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->setMouseTracking(false);

    const QString text = prompt.isEmpty() ? QString::fromUtf8(DEFAULT_PROMPT) : prompt;
    _prompt_text = text + QStringLiteral("  |  Esc to cancel");
    _label = new QLabel(_prompt_text, root);
    _label->setFont(prompt_font());
    paint_black(_label);
    // Drags may start on the prompt too.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    _place_label();

    root->installEventFilter(this);
    canvas->installEventFilter(this);
}

RegionSelector::~RegionSelector() {
    delete root.data();
}

void RegionSelector::open() {
    if (_finished || !root) {
        return;
    }
    // A still of the screen, dimmed, instead of a see-through window: without a compositor a
    // translucent window is drawn solid black and hides what it asks to select.
    _still = _screen->grabWindow(0);
    root->show();
    root->raise();
    root->activateWindow();
    canvas->setFocus(Qt::ActiveWindowFocusReason);
}

void RegionSelector::run() {
    open();
    if (_finished) {
        return;
    }
    QEventLoop loop;
    connect(this, &RegionSelector::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RegionSelector::eventFilter(QObject* watched, QEvent* event) {
    if (_finished) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            _cancel();
            return true;
        }
        break;
    case QEvent::Resize:
        if (watched == root) {
            canvas->setGeometry(0, 0, root->width(), root->height());
            _place_label();
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == canvas && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _press(*static_cast<QMouseEvent*>(event));
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (watched == canvas && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            _drag(*static_cast<QMouseEvent*>(event));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == canvas && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _release(*static_cast<QMouseEvent*>(event));
            return true;
        }
        break;
    case QEvent::Paint:
        if (watched == canvas) {
            _paint_band();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void RegionSelector::_press(const QMouseEvent& event) {
    start = event.position();
    rect_id = QRectF(*start, *start);
    _show_size(_region_to(*start), false);
    canvas->update();
}

void RegionSelector::_drag(const QMouseEvent& event) {
    if (!rect_id || !start) {
        return;
    }
    rect_id = QRectF(*start, event.position());
    _show_size(_region_to(event.position()), false);
    canvas->update();
}

void RegionSelector::_release(const QMouseEvent& event) {
    if (!start) {
        // The button was already down when the overlay appeared: wait for a real press.
        return;
    }
    const config::Region region = _region_to(event.position());
    if (region.width <= MIN_SIDE || region.height <= MIN_SIDE) {
        _finish(std::nullopt);
        return;
    }
    if (_limit && !config::region_fits(region, _limit->size)) {
        // Not taken: the red band stays to show what was dragged, and the next press starts anew.
        start.reset();
        _show_size(region, true);
        canvas->update();
        return;
    }
    _finish(region);
}

config::Region RegionSelector::_region_to(const QPointF& pos) const {
    const QPoint p1 = _to_physical(*start);
    const QPoint p2 = _to_physical(pos);
    return {std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::abs(p2.x() - p1.x()),
            std::abs(p2.y() - p1.y())};
}

void RegionSelector::_show_size(const config::Region& region, bool released) {
    _too_large = _limit && !config::region_fits(region, _limit->size);
    QString text = _prompt_text;
    if (_too_large) {
        const QString sizes = QStringLiteral("%1x%2 px, at most %3x%4")
                                  .arg(region.width)
                                  .arg(region.height)
                                  .arg(_limit->size.max_width)
                                  .arg(_limit->size.max_height);
        text = released
                   ? QStringLiteral("Too large for the %1 (%2): drag again over it alone  |  Esc to cancel")
                         .arg(_limit->what, sizes)
                   : QStringLiteral("Too large for the %1: %2  |  Esc to cancel").arg(_limit->what, sizes);
    }
    if (_label->text() != text) {
        _label->setText(text);
        _place_label();
    }
}

void RegionSelector::_cancel() {
    _finish(std::nullopt);
}

void RegionSelector::_finish(std::optional<config::Region> result) {
    if (_finished) {
        return;
    }
    _finished = true;
    // The overlay leaves the screen before anyone hears the result.
    root->hide();
    root->deleteLater();
    if (callback) {
        callback(result);
    }
    emit finished();
}

void RegionSelector::_place_label() {
    _label->adjustSize();
    const int x = (root->width() - _label->width()) / 2;
    // Centre of the label at 5 % of the overlay's height.
    const int y = static_cast<int>(std::lround(root->height() * 0.05 - _label->height() / 2.0));
    _label->move(x, y);
    _label->raise();
}

void RegionSelector::_paint_band() {
    QPainter painter(canvas);
    if (!_still.isNull()) {
        painter.drawPixmap(canvas->rect(), _still);
        painter.fillRect(canvas->rect(), QColor(0, 0, 0, static_cast<int>(std::lround(255 * DIM_OPACITY))));
    }
    if (!rect_id) {
        return;
    }
    QPen pen{QColor(QString::fromUtf8(_too_large ? TOO_LARGE_COLOUR : BAND_COLOUR))};
    pen.setWidth(2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect_id->normalized());
}

QPoint RegionSelector::_to_physical(const QPointF& pos) const {
    // Qt keeps a screen's origin in device pixels and scales only the offsets inside the screen;
    // the overlay starts at the screen's origin.
    const double ratio = _screen->devicePixelRatio();
    const QPoint origin = _screen->geometry().topLeft();
    return {origin.x() + static_cast<int>(std::lround(pos.x() * ratio)),
            origin.y() + static_cast<int>(std::lround(pos.y() * ratio))};
}
