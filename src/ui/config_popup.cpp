// The Config popup: the poll interval and the theme choice.
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

#include "config/settings.h"
#include "ui/exp_tracker.h"
#include "ui/recipes.h"
#include "ui/theme.h"

namespace {

// The entry edits the window's own variable, so the text typed here is what var_interval()
// returns, and it is still there when the popup is opened again.
QWidget* interval_row(QWidget* popup, ui::TextVar* var) {
    auto* row = new QWidget(popup);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(0);
    line->addWidget(ui::_label(row, "Poll interval (s):", ui::FONT_MONO(), ui::MUTED, ui::DARK_BG));
    line->addSpacing(4);
    line->addWidget(ui::_entry(row, var, 4));
    line->addStretch(1);
    return row;
}

// Builds one choice without connecting it; the caller adds the selection and the click handler.
// The normal, hover and pressed states all use %1, so the colours stay put under the pointer. The
// ring is a circle because the 8 px indicator plus a 1 px border on both sides is 10 px wide, and
// the radius is half of that, 5 px.
QRadioButton* theme_button(QWidget* parent, const std::string& name) {
    auto* button = new QRadioButton(ui::theme_display_name(name), parent);
    button->setFont(ui::FONT_MONO());
    // The indicator is drawn here so its ring shows on every background.
    button->setStyleSheet(
        QString("QRadioButton { %1 } QRadioButton:hover, QRadioButton:pressed { %1 }"
                "QRadioButton::indicator { width: 8px; height: 8px; border-radius: 5px;"
                " border: 1px solid %2; background-color: %3; }"
                "QRadioButton::indicator:checked { background-color: %2; }")
            .arg(ui::colors_css(ui::GOLD, ui::DARK_BG), ui::GOLD.name(), ui::DARK_BG.name()));
    // Sets the same colours in the palette as well, for the parts the style takes from there and
    // not from the sheet.
    QPalette pal = button->palette();
    pal.setColor(QPalette::Base, ui::DARK_BG); // the indicator's background
    pal.setColor(QPalette::Window, ui::DARK_BG);
    pal.setColor(QPalette::WindowText, ui::GOLD);
    pal.setColor(QPalette::Text, ui::GOLD);
    button->setPalette(pal);
    return button;
}

// The off switch of reading map changes without READ MAP.
QWidget* auto_map_row(QWidget* popup, bool checked, std::function<void(bool)> toggled) {
    auto* row = new QWidget(popup);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 4, 12, 4);
    line->setSpacing(0);
    auto* box = new QCheckBox("Read map changes automatically", row);
    box->setFont(ui::FONT_MONO());
    box->setStyleSheet(QString("QCheckBox { %1 } QCheckBox:hover, QCheckBox:pressed { %1 }"
                               "QCheckBox::indicator { width: 8px; height: 8px; border: 1px solid %2;"
                               " background-color: %3; }"
                               "QCheckBox::indicator:checked { background-color: %2; }")
                           .arg(ui::colors_css(ui::GOLD, ui::DARK_BG), ui::GOLD.name(), ui::DARK_BG.name()));
    // Must stay before the connect below: setting the stored state after it would emit toggled for
    // a checked box, and merely opening the popup would save the configuration.
    box->setChecked(checked);
    QObject::connect(box, &QCheckBox::toggled, row, std::move(toggled));
    line->addWidget(box);
    line->addStretch(1);
    return row;
}

} // namespace

void ExpTracker::_open_config() {
    QWidget* popup = ui::_popup(this, "Config", _btn_gear);
    popup->layout()->addWidget(interval_row(popup, _var_interval));

    auto* row = new QWidget(popup);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 4, 12, 4);
    line->setSpacing(0);
    line->addWidget(ui::_label(row, "Theme:", ui::FONT_MONO(), ui::MUTED, ui::DARK_BG));
    auto* group = new QButtonGroup(row);
    const std::string current = _settings->theme();
    for (const auto& [name, palette] : ui::THEMES()) {
        QRadioButton* button = theme_button(row, name);
        group->addButton(button);
        // A stored name that is not a theme leaves every button unselected.
        button->setChecked(name == current);
        line->addSpacing(6);
        line->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this, name = name] { _set_theme(name); });
    }
    line->addStretch(1);
    popup->layout()->addWidget(row);
    popup->layout()->addWidget(
        auto_map_row(popup, _settings->auto_map(), [this](bool on) { _set_auto_map(on); }));

    QPushButton* close = ui::_closing_button(popup, "CLOSE", ui::FONT_MONO(), ui::MUTED, 4, 8);
    close->setCursor(Qt::ArrowCursor);
    popup->show();
}

void ExpTracker::_set_theme(const std::string& name) {
    _settings->set_theme(name);
    // A failed save is logged; the choice stays in memory and goes with the next save.
    if (!_settings->save()) {
        _log("Theme set to '" + name + "' \u2014 restart to apply.");
    }
}

void ExpTracker::_set_auto_map(bool on) {
    _settings->set_auto_map(on);
    // The choice holds for this run; a failed save is logged and the next save takes it.
    _settings->save();
}
