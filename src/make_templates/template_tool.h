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
#include "ocr/image.h"

class QKeyEvent;
class QLabel;

namespace make_templates {

// The builder window: shows one segment at a time, 4 x enlarged, below the whole strip of segments
// with the shown one framed and the characters known so far under each, and saves it as the
// template of the key the user presses. Going back undoes the save of the segment gone back to;
// Delete followed by a character's key removes that character's template. Modal to the whole
// program while open.
class TemplateTool : public QDialog {
    Q_OBJECT
public:
    static constexpr int DISPLAY_SCALE = 4;

    // `sources`, when given, holds one file per segment that is removed once its segment is
    // labelled (and written back when that label is undone): the characters kept while tracking.
    TemplateTool(std::vector<ocr::GrayImage> segments, std::filesystem::path template_dir, Mode mode,
                 QWidget* parent, const QString& phase_label, std::ostream& out,
                 std::vector<std::filesystem::path> sources = {});

    // Shows the window and runs the event loop until it has closed.
    void run();

    int index() const { return idx; }
    QString info_text() const;
    QString missing_text() const;
    // The characters under the strip, one per segment: the label typed in this window, else what
    // the loaded templates read ("?" for none).
    QString labels_text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _show();
    void _refresh_missing();
    void _on_key(int key, const QString& text);
    void _save_current(char character);
    void _undo_save(int segment);
    void _remove_template(char character);
    void _draw_strip();

    // What a save replaced, so that going back can put it back.
    struct SavedFile {
        std::filesystem::path file;
        std::optional<std::vector<std::uint8_t>> before; // nothing: there was no file
    };

    std::vector<ocr::GrayImage> segments;
    std::filesystem::path template_dir;
    int idx = 0;
    QWidget* _parent;
    QString _phase_label;
    Mode _mode;
    std::ostream& _out;
    QLabel* lbl_info = nullptr;
    QLabel* lbl_missing = nullptr;
    QLabel* lbl_img = nullptr;
    QLabel* lbl_strip = nullptr;
    QPixmap _photo;
    std::vector<std::filesystem::path> _sources;
    std::vector<std::string> _read_as;            // per segment: what the loaded templates read
    std::vector<std::optional<char>> _labels;     // per segment: the key saved in this window
    std::vector<std::optional<SavedFile>> _saved; // per segment: what its save replaced
    bool _removing = false;                       // Delete was pressed: the next key names a template
};

// Puts `win` 4 pixels right of `parent`, or left of it when there is no room on the right.
void _position_near_parent(QWidget* win, QWidget* parent);
// The icon file's icon, if there is one; failures are ignored.
void _set_icon(QWidget* win);

} // namespace make_templates
