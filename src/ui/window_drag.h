#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace ui {

// Lets the user move a window by pressing the left button on any of its widgets and dragging.
// It only watches the events: the widgets still handle them, so a button dragged and released
// over itself still clicks.
class WindowDrag : public QObject {
    Q_OBJECT
public:
    explicit WindowDrag(QWidget* window);

    // Watches `widget` and everything inside it (call again for widgets added later).
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QPoint grab_offset_; // pointer minus window corner, in screen pixels
    bool dragging_ = false;
    quint64 press_time_ = 0;
};

} // namespace ui
