/*
 * Maps one key press to a KeyAction without keeping any state. Key codes are tried first, and the
 * typed text is looked at only when no code matched.
 */
#include "make_templates/key_table.h"

#include <Qt>

namespace make_templates {

KeyAction key_action(int key, const QString& text) {
    switch (key) {
    case Qt::Key_Space:
        return {KeyAction::Skip};
    case Qt::Key_Backspace:
    case Qt::Key_Left:
        return {KeyAction::Back};
    case Qt::Key_Delete:
        return {KeyAction::Remove};
    case Qt::Key_Escape:
        return {KeyAction::Close};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {KeyAction::AcceptAll};
    default:
        break;
    }
    if (text.size() != 1) {
        return {};
    }
    const QChar c = text.at(0);
    // isDigit also accepts digits of other scripts; the limit of 128 leaves only 0-9, so the cast
    // to char loses nothing.
    if (c.isDigit() && c.unicode() < 128) {
        return {KeyAction::Save, static_cast<char>(c.unicode())};
    }
    if (c == QLatin1Char('x') || c == QLatin1Char('X')) {
        return {KeyAction::NotCharacter};
    }
    for (char accepted : {'[', ']', '.', '%'}) {
        if (c == QLatin1Char(accepted)) {
            return {KeyAction::Save, accepted};
        }
    }
    return {};
}

} // namespace make_templates
