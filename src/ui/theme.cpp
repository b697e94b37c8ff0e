/*
 * Keeps three built-in palettes as colour strings and copies one of them into the shared colour
 * slots that widgets read. The slots start out as "dark", and _apply_theme replaces all of them
 * together. A style sheet made by colors_css holds the colours of that moment, so a later theme
 * change does not reach it. The fonts are built anew on each call and do not depend on the theme.
 */
#include "ui/theme.h"

#include <QStringList>

namespace ui {

namespace {

// The values are matched to the fields of Palette by position alone. Since all are strings, two
// swapped entries still compile and simply colour the wrong slots.
constexpr Palette DARK = {"#0d0d1a", "#111124", "#1a1228", "#f5c842", "#4cff6e", "#ff4c6e",
                          "#4cc8ff", "#555577", "#1a1228", "#f5c842", "#070710", "#6a6a8a",
                          "#6a6a8a", "#1a1a2a", "#1a2218", "#2a1a1a"};
constexpr Palette DARK_AMBER = {"#1e1005", "#2e1a06", "#110900", "#ffc84a", "#bbdd44", "#ff6633",
                                "#ffb340", "#8a6a38", "#2e1a06", "#ffc84a", "#130b02", "#9a7a4a",
                                "#9a7a4a", "#2a1808", "#1f2408", "#2a1008"};
// Slot names stand for roles, not hues: on this light background GOLD is the dark brown #5a3010.
constexpr Palette AMBER = {"#e8d2a0", "#f5dea8", "#d9a35c", "#5a3010", "#4a7c1e", "#c53e1e",
                           "#3e8fc0", "#9a7a4a", "#fff5e0", "#5a3010", "#dfc58c", "#6a4820",
                           "#6a4820", "#d9b978", "#c5d49a", "#e8b8a0"};

// A new colour needs a Palette field, a value in each palette, an assignment here, and a slot
// definition and declaration.
void fill_slots(const Palette& p) {
    DARK_BG = QColor(p.DARK_BG);
    PANEL_BG = QColor(p.PANEL_BG);
    TITLE_BG = QColor(p.TITLE_BG);
    GOLD = QColor(p.GOLD);
    GREEN = QColor(p.GREEN);
    RED = QColor(p.RED);
    BLUE = QColor(p.BLUE);
    MUTED = QColor(p.MUTED);
    ENTRY_BG = QColor(p.ENTRY_BG);
    ENTRY_FG = QColor(p.ENTRY_FG);
    LOG_BG = QColor(p.LOG_BG);
    LOG_FG = QColor(p.LOG_FG);
    LVL_FG = QColor(p.LVL_FG);
    BTN_BG = QColor(p.BTN_BG);
    BTN_GREEN_BG = QColor(p.BTN_GREEN_BG);
    BTN_RED_BG = QColor(p.BTN_RED_BG);
}

} // namespace

QColor DARK_BG{DARK.DARK_BG}, PANEL_BG{DARK.PANEL_BG}, TITLE_BG{DARK.TITLE_BG}, GOLD{DARK.GOLD},
    GREEN{DARK.GREEN}, RED{DARK.RED}, BLUE{DARK.BLUE}, MUTED{DARK.MUTED}, ENTRY_BG{DARK.ENTRY_BG},
    ENTRY_FG{DARK.ENTRY_FG}, LOG_BG{DARK.LOG_BG}, LOG_FG{DARK.LOG_FG}, LVL_FG{DARK.LVL_FG},
    BTN_BG{DARK.BTN_BG}, BTN_GREEN_BG{DARK.BTN_GREEN_BG}, BTN_RED_BG{DARK.BTN_RED_BG};

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const std::vector<std::pair<std::string, Palette>>& THEMES() {
    static const std::vector<std::pair<std::string, Palette>> themes = {
        {"dark", DARK}, {"dark_amber", DARK_AMBER}, {"amber", AMBER}};
    return themes;
}

// The match is exact and case-sensitive: "amber" finds its palette, while the display form "Amber"
// ends at the dark fallback.
void _apply_theme(const std::string& name) {
    for (const auto& [theme_name, palette] : THEMES()) {
        if (theme_name == name) {
            fill_slots(palette);
            return;
        }
    }
    fill_slots(DARK);
}

QString theme_display_name(const std::string& name) {
    QStringList words = QString::fromStdString(name).split('_');
    for (auto& word : words) {
        word = word.toLower();
        // Two underscores in a row or an empty name give an empty word, which has no first letter
        // to change.
        if (!word.isEmpty()) {
            word[0] = word[0].toUpper();
        }
    }
    return words.join(' ');
}

QFont consolas(int points, bool bold) {
    QFont font;
    // Consolas ships with Windows; elsewhere the first monospaced family found stands in.
    font.setFamilies({"Consolas", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"});
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QFont FONT_MONO() {
    return consolas(9);
}
QFont FONT_MONO_B() {
    return consolas(9, true);
}
QFont FONT_BIG() {
    return consolas(13, true);
}
QFont FONT_SMALL() {
    return consolas(7);
}
QFont FONT_TINY() {
    return consolas(8);
}

// Gives bare declarations without a selector, so callers can place them inside their own rules.
// QColor::name() leaves out any alpha.
QString colors_css(const QColor& fg, const QColor& bg) {
    return QString("color: %1; background-color: %2;").arg(fg.name(), bg.name());
}

} // namespace ui
