// The builder window's keys: saving, marking, accepting the proposals, going back.
#include <exception>
#include <ostream>
#include <system_error>

#include <QFile>
#include <QLabel>

#include "config/paths.h"
#include "make_templates/key_table.h"
#include "make_templates/template_files.h"
#include "make_templates/template_tool.h"
#include "ocr/not_characters.h"
#include "ocr/png_io.h"

namespace make_templates {

namespace {

std::optional<std::vector<std::uint8_t>> file_bytes(const std::filesystem::path& file) {
    QFile f(QString::fromStdU16String(file.u16string()));
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray data = f.readAll();
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

} // namespace

bool TemplateTool::_offered(std::size_t i) const {
    // A piece marked as no character before is not asked about again; one marked in this window
    // can still be gone back to.
    return _labels[i] || _proposals[i].source != Proposal::Remembered;
}

int TemplateTool::_next_offered(int from) const {
    const int n = static_cast<int>(segments.size());
    while (from < n && !_offered(static_cast<std::size_t>(from))) {
        ++from;
    }
    return from;
}

int TemplateTool::_previous_offered(int from) const {
    while (from >= 0 && !_offered(static_cast<std::size_t>(from))) {
        --from;
    }
    return from;
}

void TemplateTool::_on_key(int key, const QString& text) {
    if (_choosing_look) {
        _on_look_key(text, key);
        return;
    }
    const KeyAction action = key_action(key, text);
    if (_removing) {
        // Delete asked which template to remove: a character's key names it, X the pieces marked
        // as no character, any other key cancels.
        _removing = false;
        if (action.kind == KeyAction::Save) {
            _remove_template(action.character);
        } else if (action.kind == KeyAction::NotCharacter) {
            _forget_not_characters();
        }
        if (!_choosing_look) {
            _show();
        }
        return;
    }
    const auto i = static_cast<std::size_t>(idx);
    switch (action.kind) {
    case KeyAction::Save:
        _save(i, action.character);
        idx = _next_offered(idx + 1);
        _show();
        break;
    case KeyAction::NotCharacter:
        _mark(i);
        idx = _next_offered(idx + 1);
        _show();
        break;
    case KeyAction::AcceptAll:
        _accept_all();
        break;
    case KeyAction::Skip:
        _out << "  Skipped segment " << idx + 1 << std::endl;
        _skipped[i] = true;
        idx = _next_offered(idx + 1);
        _show();
        break;
    case KeyAction::Back:
        if (const int back = _previous_offered(idx - 1); back >= 0) {
            idx = back;
            _undo(idx);
            _show();
        }
        break;
    case KeyAction::Remove:
        _removing = true;
        lbl_info->setText(QStringLiteral("Remove which template? Press its key (any other key cancels)."));
        break;
    case KeyAction::Close:
        done(QDialog::Rejected);
        break;
    case KeyAction::Nothing:
        break;
    }
}

bool TemplateTool::_save(std::size_t i, char character) {
    // A character seen while tracking is a look of it that the templates lack, and so is a second
    // segment labelled as one character in this window: each is kept beside the others, so that
    // no look labelled is refused afterwards.
    bool another_look = !_options.sources[i].empty();
    for (std::size_t j = 0; j < segments.size(); ++j) {
        another_look = another_look || (j != i && _labels[j] && _labels[j]->kind == Proposal::Character &&
                                        _labels[j]->character == character && _saved[j]);
    }
    std::filesystem::path file = template_dir / ocr::template_file_name(character).value_or("");
    bool saved = false;
    try {
        file = template_path(character, template_dir, another_look);
        std::optional<std::vector<std::uint8_t>> before = file_bytes(file);
        save_template(character, segments[i], file, _out);
        _saved[i] = SavedFile{file, std::move(before)};
        _labels[i] = Label{Proposal::Character, character};
        _skipped[i] = false;
        if (!_options.sources[i].empty()) {
            std::error_code ec;
            std::filesystem::remove(_options.sources[i], ec);
        }
        saved = true;
    } catch (const std::exception& e) {
        // The user learns which file failed; the builder then goes on with the next segment.
        _error_box(QStringLiteral("Template Not Saved"), QStringLiteral("Could not write"), file,
                   QString::fromUtf8(e.what()));
    }
    _refresh_known();
    return saved;
}

bool TemplateTool::_mark(std::size_t i) {
    bool marked = false;
    try {
        const std::filesystem::path file =
            ocr::remember_not_character(_kind, segments[i], _not_characters_dir);
        _out << "  Marked segment " << i + 1 << " as no character -> " << config::path_to_utf8(file)
             << std::endl;
        _saved[i] = SavedFile{file, std::nullopt};
        _labels[i] = Label{Proposal::NotCharacter, '\0'};
        _skipped[i] = false;
        if (!_options.sources[i].empty()) {
            std::error_code ec;
            std::filesystem::remove(_options.sources[i], ec);
        }
        marked = true;
    } catch (const std::exception& e) {
        _error_box(QStringLiteral("Mark Not Saved"), QStringLiteral("Could not write into"),
                   _not_characters_dir, QString::fromUtf8(e.what()));
    }
    _refresh_known();
    return marked;
}

void TemplateTool::_accept_all() {
    // What the templates read or the player marked before needs nothing written; what the reader
    // proposed, or a block, is taken as if its key had been pressed. Segments passed over with
    // Space stay as they are.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (_labels[i] || _skipped[i]) {
            continue;
        }
        const Proposal p = _proposals[i]; // a save changes what the others are proposed
        if (p.source != Proposal::Reader && p.source != Proposal::Block) {
            continue;
        }
        if (p.kind == Proposal::Character) {
            _save(i, p.character);
        } else if (p.kind == Proposal::NotCharacter) {
            _mark(i);
        }
    }
    // Then the first segment that still needs the player, or the end.
    idx = static_cast<int>(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!_labels[i] && !_skipped[i] && _proposals[i].kind == Proposal::None) {
            idx = static_cast<int>(i);
            break;
        }
    }
    _show();
}

void TemplateTool::_undo(int segment) {
    const auto i = static_cast<std::size_t>(segment);
    _labels[i].reset();
    _skipped[i] = false;
    if (!_saved[i]) {
        return;
    }
    const SavedFile saved = std::move(*_saved[i]);
    _saved[i].reset();
    try {
        if (saved.before) {
            ocr::write_file_atomically(*saved.before, saved.file);
        } else {
            std::filesystem::remove(saved.file);
        }
        if (!_options.sources[i].empty()) {
            ocr::write_png_gray(segments[i], _options.sources[i]);
        }
        _out << "  Undid " << config::path_to_utf8(saved.file) << std::endl;
    } catch (const std::exception& e) {
        _error_box(QStringLiteral("Template Not Restored"), QStringLiteral("Could not restore"), saved.file,
                   QString::fromUtf8(e.what()));
    }
    _refresh_known();
}

} // namespace make_templates
