#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "config/region.h"
#include "config/region_limits.h"

class QEvent;
class QLabel;
class QMouseEvent;
class QScreen;

// An overlay over one screen, showing a still of the screen under 25 % black, on which the user drags out a
// rectangle. The overlay is a second top-level window of the UI thread: open() shows it and returns, so the
// main window's timers and posted calls go on while it is up. The callback is called exactly once,
// after the overlay has been hidden: with the rectangle in physical screen pixels, or with nothing
// (Escape, or a rectangle of 10 pixels or less in width or height). A rectangle larger than the
// size limit is refused while it is dragged: the band turns red, the prompt says why, and the
// overlay waits for another drag.
class RegionSelector : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(std::optional<config::Region>)>;

    // The largest rectangle taken, in physical pixels, and what it frames ("EXP number").
    struct SizeLimit {
        config::RegionSizeLimit size;
        QString what;
    };

    static constexpr const char* DEFAULT_PROMPT = "Drag over the target area, then release";
    static constexpr const char* BAND_COLOUR = "#00ff88";
    // The band while it is larger than the size limit.
    static constexpr const char* TOO_LARGE_COLOUR = "#ff4040";
    // How much the black over the still of the screen hides of it.
    static constexpr double DIM_OPACITY = 0.25;
    // A side must be strictly longer than this to count as a selection.
    static constexpr int MIN_SIDE = 10;

    // Builds the overlay over `screen` (the primary screen when null); nothing is shown until open().
    explicit RegionSelector(Callback callback, const QString& prompt = {}, QScreen* screen = nullptr,
                            std::optional<SizeLimit> limit = std::nullopt);
    ~RegionSelector() override;
    RegionSelector(const RegionSelector&) = delete;
    RegionSelector& operator=(const RegionSelector&) = delete;

    // Shows the overlay and takes the keyboard; returns at once.
    void open();
    // open(), then runs a local event loop until the selection has finished.
    void run();

    bool is_finished() const { return _finished; }
    QWidget* overlay() const { return root.data(); }
    QLabel* prompt_label() const { return _label; }
    // The rubber band in overlay coordinates, or nothing before the first press.
    std::optional<QRectF> band() const { return rect_id; }
    // The band is larger than the size limit (drawn in TOO_LARGE_COLOUR).
    bool band_too_large() const { return _too_large; }

signals:
    // Emitted once, right after the callback was handed its result.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _press(const QMouseEvent& event);
    void _drag(const QMouseEvent& event);
    void _release(const QMouseEvent& event);
    void _cancel();
    void _finish(std::optional<config::Region> result);
    void _place_label();
    void _paint_band();
    // Overlay (logical) position to a physical screen pixel, rounding.
    QPoint _to_physical(const QPointF& pos) const;
    // The rectangle from `start` to `pos` in physical screen pixels.
    config::Region _region_to(const QPointF& pos) const;
    // Marks the band too large or not and shows the prompt or, with `released`, why the rectangle
    // was not taken.
    void _show_size(const config::Region& region, bool released);

    Callback callback;
    std::optional<QPointF> start;  // press position, overlay coordinates
    std::optional<QRectF> rect_id; // the rubber band, from `start` to the pointer
    QPointer<QWidget> root;        // the overlay window
    QWidget* canvas = nullptr;     // fills the overlay, receives the mouse
    QLabel* _label = nullptr;
    QScreen* _screen = nullptr;
    QPixmap _still; // the screen as it was when the overlay opened
    QString _prompt_text;
    std::optional<SizeLimit> _limit;
    bool _too_large = false;
    bool _finished = false;
};
