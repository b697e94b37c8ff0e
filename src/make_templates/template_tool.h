#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QPixmap>
#include <QString>

#include "make_templates/modes.h"
#include "make_templates/proposals.h"
#include "ocr/hud_text_reader.h"
#include "ocr/image.h"
#include "ocr/templates.h"

class QKeyEvent;
class QLabel;

namespace make_templates {

struct ToolOptions {
    // One file per segment that is removed once its segment is labelled (and written back when
    // that label is undone): the characters kept while tracking. Empty for a fresh capture.
    std::vector<std::filesystem::path> sources;
    // The Tesseract that proposes characters the templates cannot settle; none: only the
    // templates propose.
    std::optional<std::filesystem::path> tesseract;
};

// The builder window: shows the whole strip of segments with a proposal under each, and one
// segment at a time enlarged. Enter takes every proposal; a character's key saves the shown
// segment as that character's template, X marks it as no character (remembered beside the
// templates, so that the piece is not offered again). Going back undoes what was done to the
// segment gone back to; Delete followed by a character's key removes that character's template,
// or one of its looks. Modal to the whole program while open, and sized to fit the screen.
class TemplateTool : public QDialog {
    Q_OBJECT
public:
    // The largest enlargement of the shown segment; a smaller screen gets a smaller one.
    static constexpr int DISPLAY_SCALE = 4;

    // `line` holds the segments where they were cut from (the reader reads them there).
    TemplateTool(ocr::SegmentLine line, std::filesystem::path template_dir, Mode mode, QWidget* parent,
                 const QString& phase_label, std::ostream& out, ToolOptions options = {});

    // Shows the window and runs the event loop until it has closed.
    void run();

    int index() const { return idx; }
    QString info_text() const;
    QString missing_text() const;
    QString proposal_text() const;
    // The characters under the strip, one per segment: the label given in this window, else the
    // proposal ("×" for no character, "?" for none).
    QString labels_text() const;
    // True once the reader has answered (or when there is none).
    bool proposals_complete() const { return !_reading; }
    int display_scale() const { return _scale; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ReaderAnswer {
        ocr::HudReads reads;
        std::string error;
    };
    // What a save or a mark replaced, so that going back can put it back.
    struct SavedFile {
        std::filesystem::path file;
        std::optional<std::vector<std::uint8_t>> before; // nothing: there was no file
    };
    // What was given to a segment in this window.
    struct Label {
        Proposal::Kind kind = Proposal::Character;
        char character = '\0';
    };

    void _build_layout();
    void _fit_to_screen();
    void _start_reader();
    void _reader_done(const ReaderAnswer& answer);
    void _refresh_known();
    void _show();
    void _refresh_missing();
    void _on_key(int key, const QString& text);
    void _on_look_key(const QString& text, int key);
    bool _save(std::size_t i, char character);
    bool _mark(std::size_t i);
    void _accept_all();
    void _undo(int segment);
    void _ask_which_look(char character);
    void _remove_look(char character, std::size_t look);
    void _remove_template(char character);
    void _forget_not_characters();
    void _forget_saves_into(const std::filesystem::path& file);
    void _draw_strip();
    void _error_box(const QString& title, const QString& what, const std::filesystem::path& file,
                    const QString& why);
    bool _offered(std::size_t i) const;
    int _next_offered(int from) const;
    int _previous_offered(int from) const;
    QString _label_of(std::size_t i) const;

    std::vector<ocr::GrayImage> segments;
    ocr::SegmentLine _line;
    std::filesystem::path template_dir;
    std::filesystem::path _not_characters_dir;
    int idx = 0;
    QWidget* _parent;
    QString _phase_label;
    Mode _mode;
    ocr::TemplateKind _kind;
    std::ostream& _out;
    ToolOptions _options;
    QLabel* lbl_info = nullptr;
    QLabel* lbl_missing = nullptr;
    QLabel* lbl_looks = nullptr;
    QLabel* lbl_proposal = nullptr;
    QLabel* lbl_img = nullptr;
    QLabel* lbl_strip = nullptr;
    QPixmap _photo;
    int _scale = DISPLAY_SCALE;
    int _strip_max_width = 760;
    int _strip_max_height = 136;
    // The templates of the window's folder and the pieces remembered as no character: what the
    // preview names, read again after every change.
    ocr::TemplateSet _known;
    bool _reading = false;
    ocr::HudReads _read;                       // what each of the reader's reads said
    std::vector<Proposal> _proposals;          // per segment
    std::vector<std::optional<Label>> _labels; // per segment: what was given here
    std::vector<std::optional<SavedFile>> _saved;
    std::vector<bool> _skipped; // per segment: passed over with Space
    // Delete was pressed: the next key names a template; then, for a character with further
    // looks, which look.
    bool _removing = false;
    std::optional<char> _choosing_look;
};

// Puts `win` 4 pixels right of `parent`, or left of it when there is no room on the right, and
// keeps it on the screen.
void _position_near_parent(QWidget* win, QWidget* parent);
// The icon file's icon, if there is one; failures are ignored.
void _set_icon(QWidget* win);

} // namespace make_templates
