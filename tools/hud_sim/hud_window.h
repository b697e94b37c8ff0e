#pragma once

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "hud_state.h"

// Where the window writes what it shows after every change; an empty name writes nothing.
struct HudRecordFiles {
    QString state;   // the current state, replaced as a whole
    QString history; // one line per change, appended
};

// How the EXP grows: `per_second` on average, in steps every `tick_ms` milliseconds.
struct HudGrowth {
    double per_second = 0.0;
    int tick_ms = 1000;
};

// The stand-in game window: a client area of a chosen size with the HUD drawn where the tracker's
// auto-detection expects it (EXP bar and level along the bottom edge, minimap top left).
class HudWindow : public QWidget {
    Q_OBJECT
public:
    // `jump_level` is where the J key moves the level (0: nowhere).
    HudWindow(HudState state, QSize client_size, HudGrowth growth, HudRecordFiles files, int jump_level);

    // Client-area rectangles of the EXP number, the level digits and the map name.
    QRect exp_rect() const;
    QRect level_rect() const;
    QRect map_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tick();
    void changed();
    QString state_json() const;
    void write_state_file() const;
    void append_history();
    // Blanks the minimap for a moment, like the game's loading screen; then changes the map or not.
    void show_loading(bool then_next_map);

    HudState state_;
    HudGrowth growth_;
    double carry_ = 0.0;
    HudRecordFiles files_;
    int jump_level_;
    QString last_history_; // the state last appended to the history file
    QTimer timer_;
    bool loading_ = false;
    int maps_pending_ = 0;
    QTimer loading_timer_;
};
