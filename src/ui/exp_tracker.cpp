#include "ui/exp_tracker.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "base/logging.h"
#include "config/map_names.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/tesseract_lookup.h"
#include "ocr/map_name_reader.h"
#include "ocr/templates.h"
#include "ocr/unknown_characters.h"
#include "tracker/session_log.h"
#include "ui/history_panel.h"
#include "ui/text_var.h"
#include "ui/theme.h"

namespace ui {

// Tells calls handed to the UI thread whether the window still exists.
struct UiAlive {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

} // namespace ui

namespace {

QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ExpTracker::ExpTracker(tracker::TrackerDeps deps, config::SaveConfig save_config)
    : _alive(std::make_shared<ui::UiAlive>()) {
    _alive->receiver = this;
    // One style on every platform, so the theme's colours reach menus and popups the same way.
    QApplication::setStyle("Fusion");

    // Whether this is a first start is decided before the load, which never creates the file.
    std::error_code ec;
    _state.first_run = !std::filesystem::exists(config::writable_path({config::CONFIG_FILE_NAME}), ec);
    auto loaded = config::load_config_reporting_damage();
    _settings = std::make_unique<config::Settings>(std::move(loaded.cfg), std::move(save_config));
    _state.config_damaged = loaded.damaged;
    // Widgets take their colours when they are made, so the theme comes before any of them.
    ui::_apply_theme(_settings->theme());

    ocr::load_templates();
    _locate_tesseract();
    ocr::set_map_names(config::load_map_names());
    // A session log that cannot be created ends the start-up here.
    tracker::ensure_csv();
    _state.exp_table_problem = deps.exp_table_problem;
    _engine = std::make_unique<tracker::TrackerEngine>(*this, *_settings, std::move(deps));

    _build_ui();
    _place_window();
    // Characters kept while tracking in an earlier run still wait to be labelled.
    if (ocr::count_unknown_segments().total() > 0) {
        _unknown_characters_seen();
    }
}

ExpTracker::~ExpTracker() {
    std::lock_guard lock(_alive->mutex);
    _alive->receiver = nullptr;
}

void ExpTracker::_locate_tesseract() {
    _state.tesseract_ok = false;
    const auto found = config::resolve_tesseract(_settings->tesseract_path());
    if (!found) {
        logging::log().error("Tesseract not found in config, common paths, or PATH");
        return;
    }
    ocr::set_tesseract_path(*found);
    _state.tesseract_ok = true;
    logging::log().info("Using tesseract at: {}", config::path_to_utf8(*found));
}

void ExpTracker::_place_window() {
    // Used as stored: a monitor left of or above the primary one has negative coordinates. The
    // position is that of the window's inside, not of its frame: before the window is shown the
    // frame is not known on every system, and a position restored one way and stored the other
    // moves the window by the title bar at every start.
    adjustSize();
    const QPoint inside(_settings->window_x(), _settings->window_y());
    setGeometry(QRect(inside, size()));
}

int ExpTracker::run() {
    show();
    return QApplication::exec();
}

void ExpTracker::closeEvent(QCloseEvent* event) {
    _on_close();
    event->accept();
}

void ExpTracker::_on_close() {
    if (_closed) {
        return;
    }
    _closed = true;
    // Stops tracking, finalises the session, stores the position and saves (a failed save is
    // logged and the window still closes).
    _engine->_on_close(geometry().x(), geometry().y());
    {
        std::lock_guard lock(_alive->mutex);
        _alive->receiver = nullptr;
    }
    // The popups belong to the window and go with it.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            child->close();
        }
    }
    hide();
    QApplication::quit();
}

bool ExpTracker::_has_active_session() const {
    return _engine->state().active_session.has_value();
}

// --- TrackerView ---

void ExpTracker::_log(const std::string& message, bool highlight) {
    log->append_line(qs(message), highlight, QTime::currentTime());
}

void ExpTracker::set_lbl_curexp(const std::string& text) {
    lbl_curexp->setText(qs(text));
}
void ExpTracker::set_lbl_gained(const std::string& text) {
    lbl_gained->setText(qs(text));
}
void ExpTracker::set_lbl_session_time(const std::string& text) {
    lbl_session_time->setText(qs(text));
}
void ExpTracker::set_lbl_exph(const std::string& text) {
    lbl_exph->setText(qs(text));
}
void ExpTracker::set_lbl_tnl(const std::string& text) {
    lbl_tnl->setText(qs(text));
}
void ExpTracker::set_lbl_level(const std::string& text) {
    lbl_level->setText(qs(text));
}
void ExpTracker::set_lbl_map(const std::string& text) {
    lbl_map->setText(qs(text));
}
void ExpTracker::set_lbl_ocr(const std::string& text) {
    lbl_ocr->setText(qs(text));
}
void ExpTracker::set_btn_start_enabled(bool enabled) {
    btn_start->setEnabled(enabled);
}
void ExpTracker::set_btn_stop_enabled(bool enabled) {
    btn_stop->setEnabled(enabled);
}
void ExpTracker::set_dot_colour(tracker::DotColour colour) {
    const QColor& fg = colour == tracker::DotColour::GREEN ? ui::GREEN : ui::MUTED;
    dot->setStyleSheet(ui::colors_css(fg, ui::TITLE_BG));
}

void ExpTracker::show_warning(const std::string& title, const std::string& text) {
    QMessageBox::warning(this, qs(title), qs(text));
}
void ExpTracker::show_info(const std::string& title, const std::string& text) {
    QMessageBox::information(this, qs(title), qs(text));
}

std::string ExpTracker::var_interval() const {
    return _var_interval->get().toStdString();
}

void ExpTracker::_log_region_status() {
    static const std::pair<config::RegionKey, const char*> KEYS[] = {{config::RegionKey::EXP, "EXP"},
                                                                     {config::RegionKey::MAP, "Map"},
                                                                     {config::RegionKey::LEVEL, "Level"}};
    for (const auto& [key, label] : KEYS) {
        const auto region = _settings->region(key);
        if (region) {
            _log(std::string(label) + " region: (" + std::to_string(region->left) + "," +
                 std::to_string(region->top) + ") " + std::to_string(region->width) + "x" +
                 std::to_string(region->height));
        }
    }
}

void ExpTracker::post_to_ui(std::function<void()> fn) {
    std::lock_guard lock(_alive->mutex);
    if (_alive->receiver == nullptr) {
        return; // the window is gone: what a worker hands over now is dropped
    }
    QMetaObject::invokeMethod(
        _alive->receiver,
        [alive = _alive, fn = std::move(fn)] {
            {
                std::lock_guard inner(alive->mutex);
                if (alive->receiver == nullptr) {
                    return;
                }
            }
            fn();
        },
        Qt::QueuedConnection);
}

void ExpTracker::schedule(int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, this, [alive = _alive, fn = std::move(fn)] {
        {
            std::lock_guard lock(alive->mutex);
            if (alive->receiver == nullptr) {
                return;
            }
        }
        fn();
    });
}
