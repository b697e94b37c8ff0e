// The start-up notice shown when no Tesseract executable was found.
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "ui/exp_tracker.h"
#include "ui/recipes.h"
#include "ui/theme.h"

namespace {

// A page that offers the Windows installer of Tesseract.
constexpr const char* TESSERACT_INSTALLER_PAGE = "https://github.com/UB-Mannheim/tesseract/wiki";

// Only builds the label. The caller adds it to the popup's layout, and the order of those calls
// sets the order of the lines.
QWidget* padded_label(QWidget* popup, const QString& text, const QFont& font, const QColor& fg, int top,
                      int bottom) {
    QLabel* label = ui::_label(popup, text, font, fg, ui::DARK_BG);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(14, top, 14, bottom);
    return label;
}

} // namespace

// Reads the result of an earlier search from tesseract_ok and does not search itself, so the flag
// has to be settled before this is called.
void ExpTracker::_check_tesseract() {
    if (_state.tesseract_ok) {
        return;
    }
    // Logged as well as shown, so the reason stays in the history after the popup is closed.
    _log("Tesseract not found \u2014 map name detection disabled (optional install).");
    QWidget* popup = ui::_popup(this, "Tesseract Not Found", _btn_gear);
    popup->layout()->addWidget(
        padded_label(popup,
                     "Tesseract OCR is not installed or could not be found.\n"
                     "Map name detection is disabled \u2014 all other tracking works normally.",
                     ui::FONT_MONO(), ui::GOLD, 8, 8));
    // The adjacent literals join into one string before arg() puts the page address in place of
    // %1. A percent sign followed by a digit elsewhere in this text would also be read as a place
    // marker.
    const QString help = QString("To enable map tracking, install Tesseract:\n"
                                 "\n"
                                 "1. Install from:\n"
                                 "   %1\n"
                                 "2. Either accept the default install path, or set\n"
                                 "   \"tesseract_path\" in exp_tracker_config.json\n"
                                 "   to the full path of tesseract.exe")
                             .arg(TESSERACT_INSTALLER_PAGE);
    popup->layout()->addWidget(padded_label(popup, help, ui::FONT_TINY(), ui::MUTED, 4, 4));
    ui::_closing_button(popup, "OK", ui::FONT_MONO_B(), ui::GREEN, 4, 10);
    popup->show();
}
