/*
 * Shows segments one at a time in a modal window and turns key presses into template files. A key
 * press goes through keyPressEvent to _on_key, which saves, skips, steps back or removes, and then
 * _show displays the segment at idx or closes the window once none is left. The lists for sources,
 * labels, readings and saves run parallel to the segments and share their index. Each save records
 * what its file held before, which lets stepping back restore it.
 */
#include "make_templates/template_tool.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "config/paths.h"
#include "make_templates/key_table.h"
#include "make_templates/template_files.h"
#include "ocr/png_io.h"
#include "ocr/segmentation.h"
#include "ocr/templates.h"

namespace make_templates {

namespace {

// The style hint lets Qt choose another typewriter font where Courier is not installed.
QFont courier(int points, bool bold = false) {
    QFont font(QStringLiteral("Courier"), points, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// An empty colour leaves the label in the palette's own text colour. The parent owns the label.
QLabel* make_label(const QString& text, const QFont& font, const QString& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    if (!colour.isEmpty()) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    }
    return label;
}

QPixmap enlarged(const ocr::GrayImage& seg, int scale) {
    // The image borrows the segment's pixels without copying them. The second width is the row
    // length in bytes; without it QImage would expect rows padded to four bytes.
    const QImage image(seg.pixels.data(), seg.width, seg.height, seg.width, QImage::Format_Grayscale8);
    // Nearest neighbour: each pixel becomes a scale x scale block.
    return QPixmap::fromImage(
        image.scaled(seg.width * scale, seg.height * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// The strip is drawn at most this wide; a longer one is scaled down.
constexpr int STRIP_MAX_WIDTH = 760;
// Sideways the gap shrinks together with the segments; above and below them the gap and the label
// height keep their full size.
constexpr int STRIP_GAP = 8;
constexpr int STRIP_LABEL_HEIGHT = 20;

// Gives nothing when the file cannot be opened, which includes a file that does not exist, whereas
// an empty file gives an empty vector. _undo_save tells the two apart: nothing means delete, bytes
// mean write back.
std::optional<std::vector<std::uint8_t>> file_bytes(const std::filesystem::path& file) {
    QFile f(QString::fromStdU16String(file.u16string()));
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray data = f.readAll();
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

} // namespace

TemplateTool::TemplateTool(std::vector<ocr::GrayImage> segments_, std::filesystem::path template_dir_,
                           Mode mode, QWidget* parent, const QString& phase_label, std::ostream& out,
                           std::vector<std::filesystem::path> sources)
    : QDialog(parent), segments(std::move(segments_)), template_dir(std::move(template_dir_)),
      _parent(parent), _phase_label(phase_label), _mode(mode), _out(out), _sources(std::move(sources)) {
    // Brings the lists to one entry per segment. Without sources the paths stay empty, and an
    // empty path marks a segment from a fresh capture.
    _sources.resize(segments.size());
    _labels.resize(segments.size());
    _saved.resize(segments.size());
    const auto kind = mode == Mode::Exp ? ocr::TemplateKind::Exp : ocr::TemplateKind::Level;
    const auto known = mode == Mode::Exp ? ocr::_digit_templates() : ocr::_level_templates();
    for (const ocr::GrayImage& seg : segments) {
        // The readings are taken once, so templates saved in this window do not change the grey
        // labels of the strip.
        _read_as.push_back(ocr::match_segment(seg, *known, ocr::unknown_score(kind)).first);
    }
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(
        QStringLiteral("Template Builder [%1] \u2014 identify each character and press its key")
            .arg(QString::fromUtf8(mode_info(mode).name.data(), int(mode_info(mode).name.size()))));
    _set_icon(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window follows its contents and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!phase_label.isEmpty()) {
        layout->addSpacing(10);
        layout->addWidget(make_label(phase_label, courier(13, true), QStringLiteral("#b8860b"), this), 0,
                          Qt::AlignHCenter);
    }
    layout->addSpacing(10);
    lbl_info = make_label(QString(), courier(12), QString(), this);
    layout->addWidget(lbl_info, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    lbl_missing = make_label(QString(), courier(10), QString(), this);
    layout->addWidget(lbl_missing, 0, Qt::AlignHCenter);
    layout->addSpacing(4);

    // The whole strip gives the context: where the shown segment sits and what is known around it.
    auto* strip_row = new QHBoxLayout();
    strip_row->setContentsMargins(20, 4, 20, 4);
    lbl_strip = new QLabel(this);
    lbl_strip->setAlignment(Qt::AlignCenter);
    strip_row->addWidget(lbl_strip, 0, Qt::AlignHCenter);
    layout->addLayout(strip_row);

    auto* image_row = new QHBoxLayout();
    image_row->setContentsMargins(20, 4, 20, 4);
    lbl_img = new QLabel(this);
    lbl_img->setStyleSheet(QStringLiteral("background-color: #cccccc;"));
    lbl_img->setAlignment(Qt::AlignCenter);
    image_row->addWidget(lbl_img, 0, Qt::AlignHCenter);
    layout->addLayout(image_row);

    layout->addSpacing(4);
    const ModeInfo& info = mode_info(mode);
    layout->addWidget(make_label(QString::fromUtf8(info.key_hint.data(), int(info.key_hint.size())),
                                 courier(10), QStringLiteral("#555555"), this),
                      0, Qt::AlignHCenter);
    layout->addWidget(
        make_label(QStringLiteral("Left also goes back and undoes that save  |  Del then a key: "
                                  "remove that template"),
                   courier(10), QStringLiteral("#555555"), this),
        0, Qt::AlignHCenter);
    layout->addSpacing(10);

    _refresh_missing();
    // The contents are filled in before the window is placed, because the pictures decide its size
    // and the placement depends on that size.
    _show();
    _position_near_parent(this, _parent);
}

void TemplateTool::run() {
    // With no segments the constructor's _show has already called done, and exec would open the
    // window again with nothing to label.
    if (idx >= static_cast<int>(segments.size())) {
        return;
    }
    exec();
}

QString TemplateTool::info_text() const {
    return lbl_info->text();
}

QString TemplateTool::missing_text() const {
    return lbl_missing->text();
}

QString TemplateTool::labels_text() const {
    QString text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // A typed label wins over the reading. Readings "1" and "7" with the second segment
        // labelled 9 give "19".
        text += _labels[i] ? QString(QChar::fromLatin1(*_labels[i])) : QString::fromStdString(_read_as[i]);
    }
    return text;
}

void TemplateTool::_draw_strip() {
    // Starts with the left gap, then adds each segment with the gap to its right: widths 10 and 12
    // give 8 + 18 + 20 = 46. The width is therefore never zero in the division below.
    int width = STRIP_GAP;
    for (const ocr::GrayImage& seg : segments) {
        width += seg.width + STRIP_GAP;
    }
    // Short strips are not enlarged. A strip 1520 wide gets scale 0.5.
    const double scale = std::min(1.0, double(STRIP_MAX_WIDTH) / width);
    // One height serves all segments; drawImage stretches each picture to fill its box.
    const int seg_height = int(ocr::_SEG_HEIGHT * scale);
    QPixmap strip(int(width * scale), seg_height + 2 * STRIP_GAP + STRIP_LABEL_HEIGHT);
    strip.fill(QColor("#ffffff"));
    QPainter p(&strip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setFont(courier(11, true));
    double x = STRIP_GAP;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ocr::GrayImage& seg = segments[i];
        const QImage image(seg.pixels.data(), seg.width, seg.height, seg.width, QImage::Format_Grayscale8);
        const QRectF box(x * scale, STRIP_GAP, seg.width * scale, seg_height);
        p.drawImage(box, image);
        // The frame around the current segment lies three pixels outside its box, so it does not
        // cover the character.
        if (static_cast<int>(i) == idx) {
            p.setPen(QPen(QColor("#d02020"), 2));
            p.drawRect(box.adjusted(-3, -3, 3, 3));
        }
        // Labels typed here in green, what the loaded templates read in grey.
        p.setPen(QColor(_labels[i] ? "#007a1f" : "#888888"));
        const QString label =
            _labels[i] ? QString(QChar::fromLatin1(*_labels[i])) : QString::fromStdString(_read_as[i]);
        // The text box reaches one gap beyond the segment on both sides, which leaves a narrow
        // character room for its label.
        p.drawText(QRectF(box.left() - STRIP_GAP, STRIP_GAP + seg_height + 2, box.width() + 2 * STRIP_GAP,
                          STRIP_LABEL_HEIGHT),
                   Qt::AlignCenter, label);
        // x stays in unscaled pixels and is scaled only when drawing, so rounding does not add up
        // along the strip.
        x += seg.width + STRIP_GAP;
    }
    // The painter has to release the pixmap before the label takes it over.
    p.end();
    lbl_strip->setPixmap(strip);
}

void TemplateTool::keyPressEvent(QKeyEvent* event) {
    // Every key goes to the builder; the dialog's own Escape and Return handling is not used.
    _on_key(event->key(), event->text());
    event->accept();
}

// Called after each change of idx. An index one past the last segment ends the dialog as accepted,
// while Escape ends it as rejected.
void TemplateTool::_show() {
    if (idx >= static_cast<int>(segments.size())) {
        done(QDialog::Accepted);
        return;
    }
    _photo = enlarged(segments[static_cast<std::size_t>(idx)], DISPLAY_SCALE);
    lbl_img->setPixmap(_photo);
    _draw_strip();
    lbl_info->setText(QStringLiteral("Which character is this? Press its key to save.   (%1 / %2)")
                          .arg(idx + 1)
                          .arg(segments.size()));
}

void TemplateTool::_refresh_missing() {
    // Looks at the folder afresh each time, so saves, undos and removals all show up without
    // separate bookkeeping.
    const std::string missing = _missing_chars(template_dir, _mode);
    if (missing.empty()) {
        lbl_missing->setText(QStringLiteral("All templates present \u2713"));
        lbl_missing->setStyleSheet(QStringLiteral("color: #007a1f;"));
        return;
    }
    QStringList chars;
    for (char c : missing) {
        chars << QString(QChar::fromLatin1(c));
    }
    lbl_missing->setText(QStringLiteral("Missing: ") + chars.join(QLatin1Char(' ')));
    lbl_missing->setStyleSheet(QStringLiteral("color: #b00020;"));
}

// Works in two states. Normally a key acts on the current segment; after Delete, the next key only
// answers which template to remove, so even Escape then cancels the removal and leaves the window
// open.
void TemplateTool::_on_key(int key, const QString& text) {
    const KeyAction action = key_action(key, text);
    if (_removing) {
        // Delete asked which template to remove: a character's key names it, any other key cancels.
        _removing = false;
        if (action.kind == KeyAction::Save) {
            _remove_template(action.character);
        }
        // Also puts back the usual question, which the removal prompt had replaced. idx is
        // unchanged, so the same segment is still waiting.
        _show();
        return;
    }
    switch (action.kind) {
    case KeyAction::Save:
        _save_current(action.character);
        // Advances after a failed save too; that segment stays without a label, and stepping back
        // returns to it.
        ++idx;
        _show();
        break;
    case KeyAction::Skip:
        _out << "  Skipped segment " << idx + 1 << std::endl;
        ++idx;
        _show();
        break;
    case KeyAction::Back:
        // At the first segment there is nothing to go back to. Elsewhere the index moves first, so
        // that the undo applies to the segment being returned to.
        if (idx > 0) {
            --idx;
            _undo_save(idx);
            _show();
        }
        break;
    case KeyAction::Remove:
        _removing = true;
        lbl_info->setText(QStringLiteral("Remove which template? Press its key (any other key cancels)."));
        break;
    case KeyAction::Close:
        // Templates saved so far stay on disk; closing undoes nothing.
        done(QDialog::Rejected);
        break;
    case KeyAction::Nothing:
        break;
    }
}

void TemplateTool::_save_current(char character) {
    const auto i = static_cast<std::size_t>(idx);
    // A character seen while tracking is a look of it that the templates lack: it is kept beside
    // them, so that neither look is refused afterwards.
    const bool another_look = !_sources[i].empty();
    // A provisional path, so that the error box has something to name if template_path throws.
    std::filesystem::path file = template_dir / ocr::template_file_name(character).value_or("");
    try {
        file = template_path(character, template_dir, another_look);
        // Must be read before the save overwrites the file, as these bytes are the only copy of
        // the older template.
        std::optional<std::vector<std::uint8_t>> before = file_bytes(file);
        save_template(character, segments[i], file, _out);
        // Reached only when the write succeeded. The undo record, the label and the removal of the
        // kept character all depend on that, so a failed save loses nothing.
        _saved[i] = SavedFile{file, std::move(before)};
        _labels[i] = character;
        if (!_sources[i].empty()) {
            // A kept file that cannot be deleted raises no error, since the template itself is
            // already saved.
            std::error_code ec;
            std::filesystem::remove(_sources[i], ec);
        }
    } catch (const std::exception& e) {
        // The user learns which file failed; the builder then goes on with the next segment.
        QMessageBox::critical(
            this, QStringLiteral("Template Not Saved"),
            QStringLiteral("Could not write %1.\n\n%2")
                .arg(QString::fromStdU16String(file.u16string()), QString::fromUtf8(e.what())));
        // Take the keyboard back for the next segment (without a window manager nobody else does).
        activateWindow();
    }
    _refresh_missing();
}

// Saves are undone in reverse order, since Back moves one segment at a time. If segments 1 and 3
// were both saved as the same file, the record of 3 holds the picture from 1, and undoing 3 and
// then 1 brings back what was there at first.
void TemplateTool::_undo_save(int segment) {
    const auto i = static_cast<std::size_t>(segment);
    // The label goes even when no record is left, as after a skip or after the template was
    // removed.
    _labels[i].reset();
    if (!_saved[i]) {
        return;
    }
    // The record is taken out before the attempt, so an undo that fails is not tried a second
    // time.
    const SavedFile saved = std::move(*_saved[i]);
    _saved[i].reset();
    try {
        // Earlier bytes are written back; without any, the save had created the file, so it is
        // deleted. A file that is already gone is not an error for remove.
        if (saved.before) {
            ocr::write_file_atomically(*saved.before, saved.file);
        } else {
            std::filesystem::remove(saved.file);
        }
        // The save had deleted the kept character, so it is written again and can be offered in a
        // later run.
        if (!_sources[i].empty()) {
            ocr::write_png_gray(segments[i], _sources[i]);
        }
        _out << "  Undid template " << config::path_to_utf8(saved.file) << std::endl;
    } catch (const std::exception& e) {
        QMessageBox::critical(
            this, QStringLiteral("Template Not Restored"),
            QStringLiteral("Could not restore %1.\n\n%2")
                .arg(QString::fromStdU16String(saved.file.u16string()), QString::fromUtf8(e.what())));
        activateWindow();
    }
    _refresh_missing();
}

void TemplateTool::_remove_template(char character) {
    // The character goes with all its looks.
    for (const std::filesystem::path& file : template_files_of(character, template_dir)) {
        std::error_code ec;
        // A false result without an error code means the file had vanished in the meantime, which
        // needs no message.
        if (std::filesystem::remove(file, ec)) {
            _out << "  Removed template for '" << character << "' -> " << config::path_to_utf8(file)
                 << std::endl;
        } else if (ec) {
            QMessageBox::critical(
                this, QStringLiteral("Template Not Removed"),
                QStringLiteral("Could not remove %1.\n\n%2")
                    .arg(QString::fromStdU16String(file.u16string()), QString::fromStdString(ec.message())));
            activateWindow();
        }
        // Saves made here for that file can no longer be undone into it.
        for (auto& saved : _saved) {
            if (saved && saved->file == file) {
                saved.reset();
            }
        }
    }
    _refresh_missing();
}

void _position_near_parent(QWidget* win, QWidget* parent) {
    if (parent == nullptr) {
        return;
    }
    // Only the builder's own layout is brought up to date: the main window keeps its size.
    win->adjustSize();
    const QScreen* screen = parent->screen();
    // 300 stands in for a size that is not known yet.
    const int pw = win->width() > 0 ? win->width() : 300;
    const int ph = win->height() > 0 ? win->height() : 300;
    const QRect main = parent->frameGeometry();
    // The first choice is to the right of the main window, four pixels away and level with its
    // top.
    int x = main.x() + main.width() + 4;
    int y = main.y();
    if (screen != nullptr) {
        // The taskbar's part of the screen counts as off the screen; a builder that does not fit
        // beside the main window on either side is kept inside the rest.
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last column inside, so the edge is one further. On an area from 0
        // to 1919, a main window at 1400 and 400 wide puts x at 1804; a builder 500 wide would end
        // at 2304, beyond 1920, so it goes to the left at 1400 - 500 - 4 = 896.
        if (x + pw > area.right() + 1) {
            x = main.x() - pw - 4;
        }
        // The lower bound is applied last, so a builder larger than the area keeps its left and
        // top edges visible.
        x = std::max(area.left(), std::min(x, area.right() + 1 - pw));
        y = std::max(area.top(), std::min(y, area.bottom() + 1 - ph));
    }
    win->move(x, y);
}

void _set_icon(QWidget* win) {
    try {
        // Without an icon path the window keeps its default icon.
        if (const auto icon = config::get_icon_path()) {
            win->setWindowIcon(QIcon(QString::fromStdU16String(icon->u16string())));
        }
    } catch (const std::exception&) {
        // No icon is fine.
    }
}

} // namespace make_templates
