#include "make_templates/template_tool.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include "config/paths.h"
#include "make_templates/key_table.h"
#include "make_templates/template_files.h"
#include "ocr/templates.h"

namespace make_templates {

namespace {

QFont courier(int points, bool bold = false) {
    QFont font(QStringLiteral("Courier"), points, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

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
    const QImage image(seg.pixels.data(), seg.width, seg.height, seg.width, QImage::Format_Grayscale8);
    // Nearest neighbour: each pixel becomes a scale x scale block.
    return QPixmap::fromImage(
        image.scaled(seg.width * scale, seg.height * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace

TemplateTool::TemplateTool(std::vector<ocr::GrayImage> segments_, std::filesystem::path template_dir_,
                           Mode mode, QWidget* parent, const QString& phase_label, std::ostream& out)
    : QDialog(parent), segments(std::move(segments_)), template_dir(std::move(template_dir_)),
      _parent(parent), _phase_label(phase_label), _mode(mode), _out(out) {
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
    layout->addSpacing(10);

    _refresh_missing();
    _show();
    _position_near_parent(this, _parent);
}

void TemplateTool::run() {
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

void TemplateTool::keyPressEvent(QKeyEvent* event) {
    // Every key goes to the builder; the dialog's own Escape and Return handling is not used.
    _on_key(event->key(), event->text());
    event->accept();
}

void TemplateTool::_show() {
    if (idx >= static_cast<int>(segments.size())) {
        done(QDialog::Accepted);
        return;
    }
    _photo = enlarged(segments[static_cast<std::size_t>(idx)], DISPLAY_SCALE);
    lbl_img->setPixmap(_photo);
    lbl_info->setText(QStringLiteral("Which character is this? Press its key to save.   (%1 / %2)")
                          .arg(idx + 1)
                          .arg(segments.size()));
}

void TemplateTool::_refresh_missing() {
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

void TemplateTool::_on_key(int key, const QString& text) {
    const KeyAction action = key_action(key, text);
    switch (action.kind) {
    case KeyAction::Save:
        _save_current(action.character);
        ++idx;
        _show();
        break;
    case KeyAction::Skip:
        _out << "  Skipped segment " << idx + 1 << std::endl;
        ++idx;
        _show();
        break;
    case KeyAction::Back:
        if (idx > 0) {
            --idx;
            _show();
        }
        break;
    case KeyAction::Close:
        done(QDialog::Rejected);
        break;
    case KeyAction::Nothing:
        break;
    }
}

void TemplateTool::_save_current(char character) {
    try {
        save_template(character, segments[static_cast<std::size_t>(idx)], template_dir, _out);
    } catch (const std::exception& e) {
        // The user learns which file failed; the builder then goes on with the next segment.
        const std::filesystem::path file = template_dir / ocr::template_file_name(character).value_or("");
        QMessageBox::critical(
            this, QStringLiteral("Template Not Saved"),
            QStringLiteral("Could not write %1.\n\n%2")
                .arg(QString::fromStdU16String(file.u16string()), QString::fromUtf8(e.what())));
        // Take the keyboard back for the next segment (without a window manager nobody else does).
        activateWindow();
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
    const int pw = win->width() > 0 ? win->width() : 300;
    const int ph = win->height() > 0 ? win->height() : 300;
    const QRect main = parent->frameGeometry();
    int x = main.x() + main.width() + 4;
    int y = main.y();
    if (screen != nullptr) {
        // The taskbar's part of the screen counts as off the screen; a builder that does not fit
        // beside the main window on either side is kept inside the rest.
        const QRect area = screen->availableGeometry();
        if (x + pw > area.right() + 1) {
            x = main.x() - pw - 4;
        }
        x = std::max(area.left(), std::min(x, area.right() + 1 - pw));
        y = std::max(area.top(), std::min(y, area.bottom() + 1 - ph));
    }
    win->move(x, y);
}

void _set_icon(QWidget* win) {
    try {
        if (const auto icon = config::get_icon_path()) {
            win->setWindowIcon(QIcon(QString::fromStdU16String(icon->u16string())));
        }
    } catch (const std::exception&) {
        // No icon is fine.
    }
}

} // namespace make_templates
