// Watching over template completeness: the one-shot sample for the builder, the missing-templates
// notice, the flashing gear and the flag that the builder's runs settle.
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

#include "ocr/templates.h"
#include "ocr/unknown_characters.h"
#include "ui/exp_tracker.h"
#include "ui/recipes.h"
#include "ui/theme.h"

namespace {

// Time between two ticks. The colour changes on each tick, so one full red and gold cycle takes 2
// x 350 = 700 ms.
constexpr int GEAR_FLASH_MS = 350;

// "1 2 [": the characters separated by single blanks.
std::string spaced(const std::string& characters) {
    std::string out;
    for (char c : characters) {
        // The blank goes in front of each character except the first, so "12[" becomes "1 2 ["
        // with no blank at the end, and an empty string stays empty.
        if (!out.empty()) {
            out += ' ';
        }
        out += c;
    }
    return out;
}

// Appends the label to the popup's layout, so the order of the calls is the order of the lines
// from top to bottom. Only the vertical margins vary; the 14 pixels at the sides keep the lines
// aligned.
QLabel* notice_label(QWidget* popup, const QString& text, const QFont& font, const QColor& fg, int top,
                     int bottom) {
    QLabel* label = ui::_label(popup, text, font, fg, ui::DARK_BG);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(14, top, 14, bottom);
    popup->layout()->addWidget(label);
    return label;
}

} // namespace

void ExpTracker::_prime_templates_if_missing() {
    const std::string missing_exp = ocr::missing_templates(ocr::TemplateKind::Exp);
    const std::string missing_level = ocr::missing_templates(ocr::TemplateKind::Level);
    if (missing_exp.empty() && missing_level.empty()) {
        return;
    }
    // The sample has to be taken before the check, which chooses its instructions by
    // have_fresh_sample. With complete templates the early return above skips the capture.
    _state.have_fresh_sample = _engine->_take_template_sample();
    _check_missing_templates();
}

void ExpTracker::_check_missing_templates() {
    const std::string missing_exp = ocr::missing_templates(ocr::TemplateKind::Exp);
    const std::string missing_level = ocr::missing_templates(ocr::TemplateKind::Level);
    if (missing_exp.empty() && missing_level.empty()) {
        return;
    }
    // One template present in either set makes this false: with no EXP templates but a single
    // level template, the notice lists the missing characters instead of giving the first-time
    // instructions.
    const bool all_missing =
        missing_exp.size() == ocr::template_characters(ocr::TemplateKind::Exp).size() &&
        missing_level.size() == ocr::template_characters(ocr::TemplateKind::Level).size();
    _log(all_missing ? "No templates found \u2014 use \u2699 > Rebuild Templates to create them."
                     : "Some templates missing \u2014 OCR accuracy may be reduced.",
         true);
    // Must be set before the flash starts. The first tick runs inside _start_gear_flash, and with
    // the flag still false it would put the gear back to rest and end the chain at once.
    _state.templates_missing = true;
    _start_gear_flash();

    QWidget* popup = ui::_popup(this, "Missing Templates", _btn_gear);
    if (all_missing) {
        notice_label(popup, "No templates found.", ui::FONT_MONO(), ui::RED, 8, 8);
        const QString body = _state.have_fresh_sample
                                 ? QString("Templates are built from your screen so the digits\n"
                                           "match your resolution. A sample capture of the HUD\n"
                                           "has already been taken \u2014 you're ready to build:\n"
                                           "\n"
                                           "  Open \u2699 > Rebuild Templates")
                                 : QString("Templates are built from your screen so the digits\n"
                                           "match your resolution. No HUD sample could be captured\n"
                                           "yet \u2014 please log into Velmorra and have the game window\n"
                                           "open, then:\n"
                                           "\n"
                                           "  Open \u2699 > Rebuild Templates");
        notice_label(popup, body, ui::FONT_TINY(), ui::GOLD, 4, 4);
    } else {
        notice_label(popup, "Some templates are missing.\nOCR accuracy may be reduced.", ui::FONT_MONO(),
                     ui::RED, 8, 8);
        // Only a set with gaps gets a line. At least one of the two appears, because the case of
        // both being empty has already returned.
        if (!missing_exp.empty()) {
            notice_label(popup, QString::fromStdString("EXP:   " + spaced(missing_exp)), ui::FONT_MONO(),
                         ui::GOLD, 0, 0);
        }
        if (!missing_level.empty()) {
            notice_label(popup, QString::fromStdString("Level: " + spaced(missing_level)), ui::FONT_MONO(),
                         ui::GOLD, 0, 0);
        }
        notice_label(popup, "Use \u2699 > Rebuild Templates to fix this.", ui::FONT_TINY(), ui::MUTED, 6, 6);
    }
    ui::_closing_button(popup, "OK", ui::FONT_MONO_B(), ui::GREEN, 4, 10);
    // Shown after the labels and the button are in place, so it first appears with its full
    // content. The popup is not modal: this returns while it is still open.
    popup->show();
}

void ExpTracker::_unknown_characters_seen() {
    // A character on screen that cannot be read stops the readings, so it keeps the gear
    // flashing like a missing EXP template does, level digits included.
    _state.templates_missing = true;
    // Repeated sightings do not speed up the flashing, since this returns early while a chain is
    // running.
    _start_gear_flash();
}

void ExpTracker::_start_gear_flash() {
    if (_state.gear_flash_running) {
        return; // one chain of ticks at a time
    }
    _state.gear_flash_running = true;
    // The first tick inverts this, so a new flash begins with red.
    _state.gear_flash_state = false;
    // The new number makes a tick still pending from an earlier chain stale.
    ++_gear_flash_chain;
    _gear_flash_tick();
}

void ExpTracker::_gear_flash_tick() {
    _gear_flash_step(_gear_flash_chain);
}

// Each step draws one colour and schedules the next with the same chain number, so the number
// works as the chain's identity.
void ExpTracker::_gear_flash_step(int chain) {
    // A tick of a chain that was stopped and replaced since it was scheduled ends quietly.
    if (chain != _gear_flash_chain) {
        return;
    }
    // The flag is read afresh on each tick, so clearing it is enough to end the flash, at the
    // latest one interval later.
    if (!_state.templates_missing) {
        _show_gear_resting();
        _state.gear_flash_running = false;
        return;
    }
    _state.gear_flash_state = !_state.gear_flash_state;
    const QColor& fg = _state.gear_flash_state ? ui::RED : ui::GOLD;
    _btn_gear->setFont(ui::consolas(9, true));
    // The hover and pressed rules repeat the resting colours; otherwise the pointer over the gear
    // could interrupt the flash.
    _btn_gear->setStyleSheet(QString("QPushButton { %1 border: none; padding: 0px 2px; }"
                                     "QPushButton:hover, QPushButton:pressed { %1 }")
                                 .arg(ui::colors_css(fg, ui::TITLE_BG)));
    // With `this` as context the timer is dropped when the tracker is destroyed. `chain` is
    // captured by value, so the tick keeps its own number even after the member has moved on.
    QTimer::singleShot(GEAR_FLASH_MS, this, [this, chain] { _gear_flash_step(chain); });
}

// Recomputes the flag from the templates and the unlabelled characters. A gap in the level set
// alone makes _check_missing_templates start the flash, but is let go here.
void ExpTracker::_refresh_templates_missing_flag() {
    const std::string missing_exp = ocr::missing_templates(ocr::TemplateKind::Exp);
    const std::string missing_level = ocr::missing_templates(ocr::TemplateKind::Level);
    const int unlabelled = ocr::count_unknown_segments().total();
    // Read before the flag is overwritten, so that the completion message appears only on the
    // change from missing to complete and not on each later refresh.
    const bool was_missing = _state.templates_missing;
    // Missing level characters alone no longer keep the gear flashing; characters seen while
    // tracking and still unlabelled do, whichever read they came from.
    _state.templates_missing = !missing_exp.empty() || unlabelled > 0;
    if (was_missing && !_state.templates_missing) {
        _show_gear_resting();
        // Reset by hand, because the pending tick will return at its chain check before it gets to
        // the line that clears this.
        _state.gear_flash_running = false;
        // Without this step, a flash restarted within 350 ms would run beside the old chain if the
        // numbers matched. For example, chain 3 is stopped and the number becomes 4; a restart
        // makes it 5, and the tick still carrying 3 ends.
        ++_gear_flash_chain;
        if (!missing_level.empty()) {
            _log("EXP templates complete. Level still missing: " + spaced(missing_level) +
                 " (build anytime via \u2699 > Rebuild Templates).");
        } else {
            _log("Templates complete \u2014 gear indicator cleared.");
        }
    } else if (_state.templates_missing) {
        if (!missing_exp.empty()) {
            _log("EXP templates still incomplete \u2014 missing: " + spaced(missing_exp), true);
        }
        if (unlabelled > 0) {
            _log(std::to_string(unlabelled) + (unlabelled == 1 ? " character" : " characters") +
                     " seen while tracking still unlabelled \u2014 use \u2699 > Rebuild Templates.",
                 true);
        }
        // Does nothing if the gear is already flashing; otherwise it starts a new chain.
        _start_gear_flash();
    }
}
