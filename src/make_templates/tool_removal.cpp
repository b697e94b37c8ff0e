// The builder window's removals: a character's template, one of its looks, or the pieces marked as
// no character.
#include <ostream>
#include <system_error>

#include <QLabel>

#include "config/paths.h"
#include "make_templates/key_table.h"
#include "make_templates/strip_picture.h"
#include "make_templates/template_files.h"
#include "make_templates/template_tool.h"
#include "ocr/not_characters.h"
#include "ocr/png_io.h"

namespace make_templates {

void TemplateTool::_forget_saves_into(const std::filesystem::path& file) {
    // Saves made here for that file can no longer be undone into it.
    for (auto& saved : _saved) {
        // Only the entry is emptied and its slot stays, because _saved is indexed by segment like
        // _labels.
        if (saved && saved->file == file) {
            saved.reset();
        }
    }
}

// With no file nothing happens, and a single look is deleted at once. With several, nothing is
// deleted yet: _on_look_key does that once a key answers the question.
void TemplateTool::_remove_template(char character) {
    const std::vector<std::filesystem::path> files = template_files_of(character, template_dir);
    if (files.size() > 1) {
        _ask_which_look(character);
        return;
    }
    if (!files.empty()) {
        _remove_look(character, 0);
    }
}

void TemplateTool::_ask_which_look(char character) {
    const std::vector<std::filesystem::path> files = template_files_of(character, template_dir);
    std::vector<ocr::GrayImage> looks;
    std::vector<StripLabel> labels;
    for (const std::filesystem::path& file : files) {
        try {
            looks.push_back(ocr::read_png_gray(file));
        } catch (const std::exception&) {
            looks.emplace_back(1, 100, 255); // still listed, so that it can be removed
        }
        // The size is read before the push, so the first look is labelled 1, the digit that
        // removes index 0.
        labels.push_back({QString::number(labels.size() + 1), QColor("#b00020")});
    }
    // While this is set, _reader_done does not redraw, so a late answer leaves the question on
    // screen.
    _choosing_look = character;
    lbl_strip->setPixmap(strip_picture(looks, labels, -1, _strip_max_width, _strip_max_height));
    lbl_info->setText(QStringLiteral("Remove which look of '%1'? Press 1-%2, Del for all of them.")
                          .arg(QChar::fromLatin1(character))
                          .arg(files.size()));
    lbl_proposal->setText(QStringLiteral("Any other key keeps them."));
}

// Needs _choosing_look to be set, since it is dereferenced unchecked. The files are counted again
// here, so the digit is checked against what is on disk now.
void TemplateTool::_on_look_key(const QString& text, int key) {
    const char character = *_choosing_look;
    _choosing_look.reset();
    const std::size_t looks = template_files_of(character, template_dir).size();
    const KeyAction action = key_action(key, text);
    if (action.kind == KeyAction::Remove) {
        // Goes from the last look down, because removing look 0 while others remain moves the
        // second file into its place. With three looks, going upwards would remove the first, then
        // the third, and leave the second behind.
        for (std::size_t n = looks; n > 0; --n) {
            _remove_look(character, n - 1);
        }
    } else if (action.kind == KeyAction::Save && action.character >= '1' &&
               static_cast<std::size_t>(action.character - '0') <= looks) {
        // With three looks, '2' removes index 1, while '4' fails the test above and removes
        // nothing.
        _remove_look(character, static_cast<std::size_t>(action.character - '1'));
    }
    _show();
}

void TemplateTool::_remove_look(char character, std::size_t look) {
    const std::vector<std::filesystem::path> files = template_files_of(character, template_dir);
    if (look >= files.size()) {
        return;
    }
    const std::filesystem::path& file = files[look];
    std::error_code ec;
    // A file that is already gone returns false without an error and counts as removed. After a
    // real error the saves and the other looks stay as they were.
    if (!std::filesystem::remove(file, ec) && ec) {
        _error_box(QStringLiteral("Template Not Removed"), QStringLiteral("Could not remove"), file,
                   QString::fromStdString(ec.message()));
        return;
    }
    _out << "  Removed template for '" << character << "' -> " << config::path_to_utf8(file) << std::endl;
    _forget_saves_into(file);
    // The first look keeps the character's own name ("3.png"), which says the template is there:
    // the next look takes its place.
    if (look == 0 && files.size() > 1) {
        // The list dates from before the removal, so files[1] is still the second look. Later
        // looks keep their names, and if the move fails the first look is still gone, so the
        // refresh below runs either way.
        std::filesystem::rename(files[1], file, ec);
        if (ec) {
            _error_box(QStringLiteral("Template Not Moved"), QStringLiteral("Could not rename"), files[1],
                       QString::fromStdString(ec.message()));
        } else {
            _out << "  Moved " << config::path_to_utf8(files[1]) << " -> " << config::path_to_utf8(file)
                 << std::endl;
            _forget_saves_into(files[1]);
        }
    }
    _refresh_known();
}

void TemplateTool::_forget_not_characters() {
    const int n = ocr::forget_not_characters(_kind, _not_characters_dir);
    _out << "  Forgot " << n << (n == 1 ? " piece" : " pieces") << " marked as no character" << std::endl;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Only segments marked as no character lose their label and save; those labelled otherwise
        // keep both.
        if (_labels[i] && _labels[i]->kind == Proposal::NotCharacter) {
            _labels[i].reset();
            _saved[i].reset();
        }
    }
    _refresh_known();
}

} // namespace make_templates
