#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>

// Colours and fonts of the whole interface. The 16 colour slots are filled once at start, before
// any widget exists, and only read afterwards; every widget takes its colours from them when built.
namespace ui {

struct Palette {
    const char* DARK_BG;
    const char* PANEL_BG;
    const char* TITLE_BG;
    const char* GOLD;
    const char* GREEN;
    const char* RED;
    const char* BLUE;
    const char* MUTED;
    const char* ENTRY_BG;
    const char* ENTRY_FG;
    const char* LOG_BG;
    const char* LOG_FG;
    const char* LVL_FG;
    const char* BTN_BG;
    const char* BTN_GREEN_BG;
    const char* BTN_RED_BG;
};

// Theme name to palette, in the order the choices are offered.
const std::vector<std::pair<std::string, Palette>>& THEMES();

// The colour slots; they hold the "dark" palette until a theme is applied.
extern QColor DARK_BG, PANEL_BG, TITLE_BG, GOLD, GREEN, RED, BLUE, MUTED, ENTRY_BG, ENTRY_FG, LOG_BG, LOG_FG,
    LVL_FG, BTN_BG, BTN_GREEN_BG, BTN_RED_BG;

// Copies the palette named `name` into the slots; an unknown name gives "dark".
void _apply_theme(const std::string& name);

// "Dark Amber" for "dark_amber": underscores to blanks, each word capitalised.
QString theme_display_name(const std::string& name);

// A "Consolas" font of `points`, falling back to a monospaced family where it is missing.
QFont consolas(int points, bool bold = false);

// The five named fonts.
QFont FONT_MONO();
QFont FONT_MONO_B();
QFont FONT_BIG();
QFont FONT_SMALL();
QFont FONT_TINY();

// "color: #rrggbb; background-color: #rrggbb;" for widget style sheets.
QString colors_css(const QColor& fg, const QColor& bg);

} // namespace ui
