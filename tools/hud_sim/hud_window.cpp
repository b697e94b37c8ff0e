#include "hud_window.h"

#include <cmath>

#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QSaveFile>

namespace {

// How long a loading screen blanks the minimap.
constexpr int LOADING_MS = 1200;

// Same fractions of the client area as the tracker's auto-detection.
QRect fraction_rect(QSize size, double left, double top, double width, double height) {
    return QRect(static_cast<int>(size.width() * left), static_cast<int>(size.height() * top),
                 static_cast<int>(size.width() * width), static_cast<int>(size.height() * height));
}

// The largest crisp monospaced font whose drawn text fits inside `box` with a pixel to spare.
QFont fitting_font(const QString& text, QRect box) {
    QFont font("DejaVu Sans Mono");
    font.setStyleStrategy(QFont::NoAntialias);
    for (int px = 40; px > 4; --px) {
        font.setPixelSize(px);
        QRect ink = QFontMetrics(font).tightBoundingRect(text);
        if (ink.width() <= box.width() - 2 && ink.height() <= box.height() - 2) {
            break;
        }
    }
    return font;
}

// Draws `text` with its ink box vertically centred in `box`, starting at the box's left edge + 1.
// The font is sized once per box, for the widest text the box shows (`widest`), as a game's HUD
// keeps one size whatever the number: a digit looks the same at every level.
void draw_text_in(QPainter& p, const QString& text, const QString& widest, QRect box, bool centred) {
    QFont font = fitting_font(widest, box);
    p.setFont(font);
    QRect ink = QFontMetrics(font).tightBoundingRect(text);
    int x = centred ? box.left() + (box.width() - ink.width()) / 2 - ink.left() : box.left() + 1 - ink.left();
    int y = box.top() + (box.height() - ink.height()) / 2 - ink.top();
    p.drawText(x, y, text);
}

} // namespace

HudWindow::HudWindow(HudState state, QSize client_size, HudGrowth growth, HudRecordFiles files,
                     int jump_level)
    : state_(std::move(state)), growth_(growth), files_(std::move(files)), jump_level_(jump_level) {
    setFixedSize(client_size);
    setFocusPolicy(Qt::StrongFocus);
    connect(&timer_, &QTimer::timeout, this, &HudWindow::tick);
    // A coarse timer may fire 5 % off its interval: too much for a tick of a tenth of a second.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(growth_.tick_ms);
    loading_timer_.setSingleShot(true);
    connect(&loading_timer_, &QTimer::timeout, this, [this] {
        loading_ = false;
        for (; maps_pending_ > 0; --maps_pending_) {
            state_.next_map();
        }
        changed();
    });
    write_state_file();
    append_history();
}

QRect HudWindow::exp_rect() const {
    return fraction_rect(size(), 0.493, 0.961, 0.1189, 0.0146);
}
QRect HudWindow::level_rect() const {
    return fraction_rect(size(), 0.0347, 0.9561, 0.0452, 0.0396);
}
QRect HudWindow::map_rect() const {
    QRect minimap(8, 8, std::max(160, width() / 6), std::max(90, height() / 7));
    return QRect(minimap.left() + 6, minimap.top() + 4, minimap.width() - 12, 18);
}

void HudWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Scenery: a plain sky and ground, darker than the HUD text so it never reads as text.
    p.fillRect(rect(), QColor("#2a3b55"));
    p.fillRect(QRect(0, height() * 2 / 3, width(), height() / 3), QColor("#33422a"));

    // Bottom HUD strip with the EXP bar across it.
    int strip_top = static_cast<int>(height() * 0.95);
    p.fillRect(QRect(0, strip_top, width(), height() - strip_top), QColor("#101014"));
    QRect exp_box = exp_rect();
    QRect bar(width() / 5, exp_box.top() - 1, width() * 3 / 5, exp_box.height() + 2);
    p.fillRect(bar, QColor("#1c1c22"));
    // The fill is dark enough to stay below the reader's brightness threshold.
    p.fillRect(QRect(bar.left(), bar.top(), static_cast<int>(bar.width() * state_.fill()), bar.height()),
               QColor("#2c5a2c"));
    p.setPen(QColor("#f2f2f2"));
    draw_text_in(p, QString::fromStdString(state_.exp_text()), "8888888888[88.88%]", exp_box, false);

    // Level digits, light on a dark plate.
    QRect level_box = level_rect();
    p.fillRect(level_box.adjusted(-4, -2, 4, 2), QColor("#14141a"));
    p.setPen(QColor("#f2f2f2"));
    draw_text_in(p, QString::number(state_.level()), "200", level_box, true);

    // Minimap with the map name along its top.
    QRect name_box = map_rect();
    QRect minimap(8, 8, name_box.width() + 12, std::max(90, height() / 7));
    if (loading_) {
        p.fillRect(minimap, Qt::black);
        return;
    }
    p.fillRect(minimap, QColor("#1a2028"));
    p.fillRect(QRect(minimap.left() + 10, minimap.top() + 30, minimap.width() - 20, minimap.height() - 40),
               QColor("#26303c"));
    QFont map_font("DejaVu Sans");
    map_font.setPixelSize(13);
    map_font.setBold(true);
    p.setFont(map_font);
    p.setPen(QColor("#eeeeee"));
    p.drawText(name_box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(state_.map()));
}

void HudWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_M) {
        show_loading(true);
    } else if (event->key() == Qt::Key_B) {
        show_loading(false);
    } else if (event->key() == Qt::Key_L) {
        state_.level_up();
        changed();
    } else if (event->key() == Qt::Key_J && jump_level_ > 0) {
        state_.jump_to_level(jump_level_);
        changed();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void HudWindow::show_loading(bool then_next_map) {
    // Keys pressed during a loading screen add up: each M is one more map when it ends.
    if (then_next_map) {
        ++maps_pending_;
    }
    loading_ = true;
    loading_timer_.start(LOADING_MS);
    changed();
}

void HudWindow::tick() {
    carry_ += growth_.per_second * growth_.tick_ms / 1000.0;
    auto whole = static_cast<std::int64_t>(std::floor(carry_));
    carry_ -= static_cast<double>(whole);
    state_.gain(whole);
    changed();
}

void HudWindow::changed() {
    update();
    write_state_file();
    append_history();
}

QString HudWindow::state_json() const {
    return QString(R"({"exp": %1, "level": %2, "loading": %4, "map": "%3"})")
        .arg(state_.exp())
        .arg(state_.level())
        .arg(QString::fromStdString(state_.map()).replace('\\', "\\\\").replace('"', "\\\""))
        .arg(loading_ ? "true" : "false");
}

// What the HUD shows, for scripts that compare the tracker's readings with the truth.
void HudWindow::write_state_file() const {
    if (files_.state.isEmpty()) {
        return;
    }
    QSaveFile file(files_.state);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.write(state_json().toUtf8());
    file.commit();
}

// Every state with the moment it began, so that a script can tell what was shown at any time
// without sampling the state file (a sampler falls behind on a busy machine).
void HudWindow::append_history() {
    const QString state = state_json();
    if (files_.history.isEmpty() || state == last_history_) {
        return;
    }
    last_history_ = state;
    QFile file(files_.history);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    QString line = state;
    line.insert(1, QString(R"("time": %1, )").arg(now, 0, 'f', 3));
    file.write((line + "\n").toUtf8());
}
