#pragma once

#include <QString>

// What a key press in the builder window does.
namespace make_templates {

struct KeyAction {
    enum Kind { Nothing, Save, Skip, Back, Close, Remove, NotCharacter, AcceptAll };
    Kind kind = Nothing;
    char character = '\0'; // for Save: the character to save as
};

// Judged by the key code for Space, BackSpace (and Left: back), Delete (remove a template), Return
// and Enter (accept every proposal) and Escape (their texts are not empty), and otherwise by the
// text the key produced: exactly one of 0-9 [ ] . % saves, in either mode, and x or X marks the
// segment as no character. Everything else (other arrows, modifiers alone, other letters) does
// nothing.
KeyAction key_action(int key, const QString& text);

} // namespace make_templates
