// The main window's rows, top to bottom, and what the window does once it is built.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "config/settings.h"
#include "ui/app_icon.h"
#include "ui/exp_tracker.h"
#include "ui/history_panel.h"
#include "ui/recipes.h"
#include "ui/setting_texts.h"
#include "ui/text_var.h"
#include "ui/theme.h"
#include "ui/window_drag.h"

namespace {

// A plain row: its own background and the given insets around a horizontal or vertical line-up.
template <typename Layout>
QWidget* make_row(QWidget* parent, Layout*& layout, int left, int top, int right, int bottom) {
    // The caller's pointer type picks the layout: a QHBoxLayout* gives a horizontal row, a
    // QVBoxLayout* a vertical one. The row belongs to `parent` and the layout to the row, so
    // neither is deleted by hand. With spacing 0, the gaps in a row are just those its builder
    // adds.
    auto* row = new QWidget(parent);
    layout = new Layout(row);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    return row;
}

// Measures one digit so that label widths can be given in characters. With a digit 7 px wide, the
// four-character level label becomes 28 px.
int char_width(const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
}

} // namespace

// Needs _settings and _engine to exist already: the rows read settings while they are built, and
// the startup step at the end calls the engine directly. The row builders fill the widget members,
// so the name table must come after them, and the startup lines come last because they write into
// the history panel.
void ExpTracker::_build_ui() {
    setWindowTitle("Velmorra EXP Tracker");
    ui::_set_icon(this);
    // This replaces the whole set of flags rather than adding one. Qt hides a visible window when
    // its flags change, so a later change would need another show().
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ui::DARK_BG);
    setPalette(pal);
    setAutoFillBackground(true);

    // Holds the interval text for the window's whole life. The Config popup's entry field edits
    // this same object, so the text is there even while no popup is open.
    _var_interval = new ui::TextVar(QString::fromStdString(ui::interval_text(_settings->mapping())), this);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->setSizeConstraint(QLayout::SetFixedSize); // fixed size, following the content
    rows->addWidget(_build_title_bar());
    rows->addWidget(_build_map_row());
    rows->addWidget(_build_cards());
    rows->addWidget(_build_level_row());
    rows->addWidget(_build_ocr_row());
    rows->addWidget(_build_region_buttons());
    rows->addWidget(_build_control_buttons());
    rows->addWidget(_build_history());

    // Tests and tools find the widgets by these names.
    const std::pair<QWidget*, const char*> names[] = {
        {dot, "dot"},
        {_btn_gear, "btn_gear"},
        {lbl_map, "lbl_map"},
        {lbl_exph, "lbl_exph"},
        {lbl_gained, "lbl_gained"},
        {lbl_session_time, "lbl_session_time"},
        {lbl_tnl, "lbl_tnl"},
        {lbl_curexp, "lbl_curexp"},
        {lbl_level, "lbl_level"},
        {lbl_ocr, "lbl_ocr"},
        {_btn_setup, "btn_setup"},
        {btn_read_map, "btn_read_map"},
        {btn_start, "btn_start"},
        {btn_stop, "btn_stop"},
        {btn_reset, "btn_reset"},
        {log, "log"},
    };
    // Dereferences each pointer, so a widget added to the table must have been created by one of
    // the row builders above.
    for (const auto& [widget, name] : names) {
        widget->setObjectName(name);
    }

    // Presses and drags anywhere in the window move it.
    _drag = new ui::WindowDrag(this);
    _drag->watch(this);

    _write_startup_lines_and_timers();
}

QWidget* ExpTracker::_build_title_bar() {
    QHBoxLayout* line = nullptr;
    QWidget* bar = make_row(this, line, 0, 6, 0, 6);
    bar->setObjectName("title_bar");
    // The selector names this one widget, so the background rule does not spread to the labels and
    // the button inside the bar.
    bar->setStyleSheet(QString("QWidget#title_bar { background-color: %1; }").arg(ui::TITLE_BG.name()));
    bar->setAttribute(Qt::WA_StyledBackground);

    line->addSpacing(10);
    line->addWidget(
        ui::_label(bar, "  VELMORRA  EXP  TRACKER", ui::consolas(9, true), ui::GOLD, ui::TITLE_BG));
    line->addSpacing(10);
    // Takes up the free width, which keeps the title at the left and pushes the gear and the dot
    // to the right edge.
    line->addStretch(1);

    _btn_gear = new QPushButton(QString::fromUtf8("\u2699"), bar);
    _btn_gear->setCursor(Qt::PointingHandCursor);
    // Without keyboard focus, a click on the gear leaves the focus where it was.
    _btn_gear->setFocusPolicy(Qt::NoFocus);
    _show_gear_resting();
    connect(_btn_gear, &QPushButton::clicked, this, [this] { _open_settings(); });
    line->addWidget(_btn_gear);
    line->addSpacing(4);

    // Together with the 4 px above, this puts 14 px between the gear and the dot.
    line->addSpacing(10);
    dot = ui::_label(bar, QString::fromUtf8("\u25CF"), ui::consolas(11), ui::MUTED, ui::TITLE_BG);
    line->addWidget(dot);
    line->addSpacing(10);
    return bar;
}

// Sets the font and the style sheet as a whole, so a call also replaces any other look the gear
// has been given. The button must exist by then. %1 is the muted resting look, %2 the gold one
// under the mouse.
void ExpTracker::_show_gear_resting() {
    _btn_gear->setFont(ui::consolas(9));
    _btn_gear->setStyleSheet(
        QString("QPushButton { %1 border: none; padding: 0px 2px; }"
                "QPushButton:hover, QPushButton:pressed { %2 }")
            .arg(ui::colors_css(ui::MUTED, ui::TITLE_BG), ui::colors_css(ui::GOLD, ui::TITLE_BG)));
}

QWidget* ExpTracker::_build_map_row() {
    QVBoxLayout* column = nullptr;
    QWidget* row = make_row(this, column, 10, 6, 10, 0);
    column->addWidget(ui::_label(row, "MAP", ui::FONT_SMALL(), ui::MUTED, ui::DARK_BG), 0, Qt::AlignLeft);
    // Looked up once, while the row is built; a region set later does not change this text by
    // itself.
    const bool has_map_region = _settings->region(config::RegionKey::MAP).has_value();
    lbl_map = ui::_label(row, has_map_region ? "(click READ MAP)" : "(no map region set)",
                         ui::consolas(10, true), ui::BLUE, ui::DARK_BG);
    // The label gets the column's width whatever its text is, so the alignment is what keeps a
    // short name at the left.
    lbl_map->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The window has a fixed size that follows its content: a long misread must not widen it.
    lbl_map->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(lbl_map);
    return row;
}

// Lays out four cards in two columns: EXP / HR above GAINED THIS SESSION on the left, TIME TO NEXT
// LVL above CURRENT EXP on the right. The placeholders stay until the engine sets the labels.
QWidget* ExpTracker::_build_cards() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    // The row's 10 px and 6 px insets plus the cards' own 4 px margins.
    grid->setContentsMargins(14, 10, 14, 10);
    // Equals the 4 px margins of two neighbouring cards added together.
    grid->setSpacing(8);
    // Equal stretch shares spare width evenly between the columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const QString no_time = "--:--:--";
    lbl_exph = ui::_card(panel, grid, "EXP / HR", "--", 0, 0).first;
    // Only this card passes a second text, so both labels of the returned pair are kept here; the
    // other cards keep just the first.
    std::tie(lbl_gained, lbl_session_time) =
        ui::_card(panel, grid, "GAINED THIS SESSION", "--", 1, 0, &no_time);
    lbl_tnl = ui::_card(panel, grid, "TIME TO NEXT LVL", no_time, 0, 1).first;
    lbl_curexp = ui::_card(panel, grid, "CURRENT EXP", "--", 1, 1).first;
    return panel;
}

QWidget* ExpTracker::_build_level_row() {
    QHBoxLayout* line = nullptr;
    QWidget* row = make_row(this, line, 10, 2, 10, 2);
    line->addWidget(ui::_label(row, "Level:", ui::FONT_MONO(), ui::MUTED, ui::DARK_BG));
    line->addSpacing(4);
    lbl_level = ui::_label(row, QString::number(_settings->character_level()), ui::FONT_MONO(), ui::LVL_FG,
                           ui::DARK_BG);
    // Room for four digits. A step from 99 to 100 therefore leaves the label, and with it the
    // content-sized window, at the same width.
    lbl_level->setFixedWidth(char_width(ui::FONT_MONO()) * 4);
    lbl_level->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(lbl_level);
    line->addStretch(1);
    return row;
}

QWidget* ExpTracker::_build_ocr_row() {
    QHBoxLayout* line = nullptr;
    QWidget* row = make_row(this, line, 10, 1, 10, 1);
    line->addWidget(ui::_label(row, "OCR:", ui::FONT_TINY(), ui::MUTED, ui::DARK_BG));
    line->addSpacing(4);
    lbl_ocr = ui::_label(row, "(not started)", ui::FONT_TINY(), ui::MUTED, ui::DARK_BG);
    // The window follows its content, so a status text of changing length would resize it. The
    // width stays at 44 digits, and longer text does not widen the row.
    lbl_ocr->setFixedWidth(char_width(ui::FONT_TINY()) * 44);
    lbl_ocr->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(lbl_ocr);
    line->addSpacing(4);
    line->addStretch(1);
    return row;
}

// SET MAP is handled by the window itself, READ MAP by the engine. The handlers look up _engine
// when clicked, not while the row is built.
QWidget* ExpTracker::_build_region_buttons() {
    QHBoxLayout* line = nullptr;
    QWidget* row = make_row(this, line, 10, 6, 10, 2);
    _btn_setup = ui::_btn(
        row, "SET MAP", [this] { _set_map_region(); }, ui::BTN_BG, ui::MUTED);
    line->addWidget(_btn_setup);
    line->addSpacing(5);
    btn_read_map = ui::_btn(
        row, "READ MAP", [this] { _engine->_read_map_once(); }, ui::BTN_BG, ui::BLUE);
    line->addWidget(btn_read_map);
    line->addSpacing(5);
    line->addStretch(1);
    return row;
}

QWidget* ExpTracker::_build_control_buttons() {
    QHBoxLayout* line = nullptr;
    QWidget* row = make_row(this, line, 10, 2, 10, 8);
    btn_start = ui::_btn(
        row, "START", [this] { _engine->_start(); }, ui::BTN_GREEN_BG, ui::GREEN);
    btn_stop = ui::_btn(
        row, "STOP", [this] { _engine->_stop(); }, ui::BTN_RED_BG, ui::RED);
    // Tracking is not running yet, so only START can be pressed. The engine switches both buttons
    // through the view from then on.
    btn_stop->setEnabled(false);
    btn_reset = ui::_btn(
        row, "RESET", [this] { _engine->_reset(); }, ui::BTN_BG, ui::BLUE);
    // Adds the buttons in reading order with 5 px after each one, RESET included; the stretch then
    // keeps them together at the left.
    for (QPushButton* button : {btn_start, btn_stop, btn_reset}) {
        line->addWidget(button);
        line->addSpacing(5);
    }
    line->addStretch(1);
    return row;
}

QWidget* ExpTracker::_build_history() {
    QVBoxLayout* column = nullptr;
    QWidget* row = make_row(this, column, 10, 0, 10, 8);
    column->addWidget(ui::_label(row, "SESSION HISTORY", ui::FONT_SMALL(), ui::MUTED, ui::DARK_BG));
    // _log() writes to this panel, so no history line may be logged before this row is built.
    log = new ui::HistoryPanel(row);
    column->addWidget(log);
    return row;
}

// Writes the history lines in a fixed order: the ready line, problems met while loading, what the
// engine recovers, the regions, then the first-run tip. The timed calls come last and run from the
// event loop, after building has finished.
void ExpTracker::_write_startup_lines_and_timers() {
    _log("Ready. Open the game, check the regions (\u2699 > Reset Regions), then press START.");
    // Only the log knew: the player saw their regions and settings gone without a reason.
    if (_state.config_damaged == config::DamagedFile::KEPT) {
        // Highlighted, like the other two problem lines, to stand out from the ordinary ones. A
        // state that is neither KEPT nor NOT_KEPT writes nothing about the settings file.
        _log("Settings file was damaged and has been reset; the old file is kept as "
             "exp_tracker_config.json.corrupt",
             true);
    } else if (_state.config_damaged == config::DamagedFile::NOT_KEPT) {
        _log("Settings file was damaged and has been reset; the old file could not be kept aside and "
             "is replaced at the next save",
             true);
    }
    // Without the table the cards stay at "--" while CURRENT EXP rises; the log alone was not seen.
    if (!_state.exp_table_problem.empty()) {
        _log("EXP table could not be loaded (" + _state.exp_table_problem +
                 ") \u2014 no level limits, no %/hr and no time to level.",
             true);
    }
    _engine->_recover_open_session();
    _log_region_status();
    if (_state.first_run) {
        _log("Tip: more themes are available under \u2699 > Config.");
    }
    // A call still pending when the window is destroyed is dropped, which is why these functions
    // may capture `this`.
    schedule(100, [this] { _check_tesseract(); });
    // At most 31 checks: this one and 30 more, a second apart. The engine starts with no followed
    // window rectangle, so the first following tick treats any window it finds as new.
    schedule(500, [this] { _engine->_startup_auto_detect(30); });
    schedule(1500, [this] { _engine->_track_window_tick(); });
}
