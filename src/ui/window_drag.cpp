#include "ui/window_drag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ui {

WindowDrag::WindowDrag(QWidget* window) : QObject(window), window_(window) {}

void WindowDrag::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (!child->isWindow()) {
            child->installEventFilter(this);
        }
    }
}

bool WindowDrag::eventFilter(QObject* /*watched*/, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        // An ignored press travels on to the parents; the first widget it reached is the pressed one.
        if (!dragging_ || mouse->timestamp() != press_time_) {
            press_time_ = mouse->timestamp();
            grab_offset_ = global - window_->pos();
            dragging_ = true;
        }
        return false;
    }
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        dragging_ = false;
        return false;
    }
    if (type == QEvent::MouseMove && dragging_ && (mouse->buttons() & Qt::LeftButton)) {
        // Working from the screen position keeps the grabbed point under the pointer, and a move
        // event that travels on to a parent widget moves the window to the same place again.
        const QPoint target = global - grab_offset_;
        if (target != window_->pos()) {
            window_->move(target);
        }
    }
    return false;
}

} // namespace ui
