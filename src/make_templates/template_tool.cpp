// The builder window: its layout, its size on the screen, and what it shows.
#include "make_templates/template_tool.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include "config/paths.h"
#include "make_templates/strip_picture.h"
#include "make_templates/template_files.h"
#include "ocr/not_characters.h"
#include "ocr/template_folder.h"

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

// The strip is drawn at most this wide and this high (labels included); a longer one is scaled
// down, and a small screen gets a lower one.
constexpr int STRIP_MAX_WIDTH = 760;
constexpr int STRIP_HEIGHTS[] = {136, 96, 66};
// The window's frame and title bar, which are not known before the window is shown.
constexpr int FRAME_WIDTH = 16;
constexpr int FRAME_HEIGHT = 40;

const QString NO_CHARACTER = QStringLiteral("\u00d7");

StripLabel strip_label(const QString& text, const char* colour) {
    return {text, QColor(colour)};
}

} // namespace

TemplateTool::TemplateTool(ocr::SegmentLine line, std::filesystem::path template_dir_, Mode mode,
                           QWidget* parent, const QString& phase_label, std::ostream& out,
                           ToolOptions options)
    : QDialog(parent), _line(std::move(line)), template_dir(std::move(template_dir_)),
      _not_characters_dir(template_dir.parent_path() / "not_characters"), _parent(parent),
      _phase_label(phase_label), _mode(mode),
      _kind(mode == Mode::Exp ? ocr::TemplateKind::Exp : ocr::TemplateKind::Level), _out(out),
      _options(std::move(options)) {
    for (const ocr::Span& span : _line.spans) {
        ocr::GrayImage seg(span.end - span.begin, _line.image.height);
        for (int y = 0; y < seg.height; ++y) {
            std::copy_n(_line.image.row(y) + span.begin, seg.width, seg.row(y));
        }
        segments.push_back(std::move(seg));
    }
    _options.sources.resize(segments.size());
    _labels.resize(segments.size());
    _saved.resize(segments.size());
    _skipped.resize(segments.size());
    _proposals.resize(segments.size());

    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(
        QStringLiteral("Template Builder [%1] \u2014 identify each character and press its key")
            .arg(QString::fromUtf8(mode_info(mode).name.data(), int(mode_info(mode).name.size()))));
    _set_icon(this);
    _build_layout();
    _refresh_known();
    idx = _next_offered(0);
    _fit_to_screen();
    _show();
    _position_near_parent(this, _parent);
    _start_reader();
}

void TemplateTool::_build_layout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window follows its contents and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!_phase_label.isEmpty()) {
        layout->addSpacing(10);
        layout->addWidget(make_label(_phase_label, courier(13, true), QStringLiteral("#b8860b"), this), 0,
                          Qt::AlignHCenter);
    }
    layout->addSpacing(10);
    lbl_info = make_label(QString(), courier(12), QString(), this);
    layout->addWidget(lbl_info, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    lbl_missing = make_label(QString(), courier(10), QString(), this);
    layout->addWidget(lbl_missing, 0, Qt::AlignHCenter);
    lbl_looks = make_label(QString(), courier(10), QStringLiteral("#555555"), this);
    layout->addWidget(lbl_looks, 0, Qt::AlignHCenter);
    layout->addSpacing(4);

    // The whole strip gives the context: where the shown segment sits and what is known around it.
    auto* strip_row = new QHBoxLayout();
    strip_row->setContentsMargins(20, 4, 20, 4);
    lbl_strip = new QLabel(this);
    lbl_strip->setAlignment(Qt::AlignCenter);
    strip_row->addWidget(lbl_strip, 0, Qt::AlignHCenter);
    layout->addLayout(strip_row);
    lbl_proposal = make_label(QString(), courier(11, true), QStringLiteral("#1f5fbf"), this);
    layout->addWidget(lbl_proposal, 0, Qt::AlignHCenter);

    auto* image_row = new QHBoxLayout();
    image_row->setContentsMargins(20, 4, 20, 4);
    lbl_img = new QLabel(this);
    lbl_img->setStyleSheet(QStringLiteral("background-color: #cccccc;"));
    lbl_img->setAlignment(Qt::AlignCenter);
    image_row->addWidget(lbl_img, 0, Qt::AlignHCenter);
    layout->addLayout(image_row);

    layout->addSpacing(4);
    const ModeInfo& info = mode_info(_mode);
    QLabel* hint = make_label(QString::fromUtf8(info.key_hint.data(), int(info.key_hint.size())), courier(10),
                              QStringLiteral("#555555"), this);
    hint->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
}

void TemplateTool::_fit_to_screen() {
    const QScreen* screen = _parent != nullptr ? _parent->screen() : QGuiApplication::primaryScreen();
    int widest = 1;
    int highest = 1;
    for (const ocr::GrayImage& seg : segments) {
        widest = std::max(widest, seg.width);
        highest = std::max(highest, seg.height);
    }
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    _strip_max_width = std::max(100, std::min(STRIP_MAX_WIDTH, area.width() - FRAME_WIDTH - 40));
    // The largest enlargement and strip that let the whole window fit; the segment gets smaller
    // first, since the strip shows where it sits.
    for (int strip_height : STRIP_HEIGHTS) {
        _strip_max_height = strip_height;
        for (_scale = DISPLAY_SCALE; _scale >= 1; --_scale) {
            lbl_img->setFixedSize(widest * _scale, highest * _scale);
            _draw_strip();
            layout()->activate();
            if (sizeHint().height() + FRAME_HEIGHT <= area.height() &&
                sizeHint().width() + FRAME_WIDTH <= area.width()) {
                return;
            }
        }
    }
    _scale = 1; // a screen smaller than this is not one the game runs on
    lbl_img->setFixedSize(widest, highest);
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

QString TemplateTool::proposal_text() const {
    return lbl_proposal->text();
}

QString TemplateTool::_label_of(std::size_t i) const {
    if (_labels[i]) {
        return _labels[i]->kind == Proposal::NotCharacter ? NO_CHARACTER
                                                          : QString(QChar::fromLatin1(_labels[i]->character));
    }
    switch (_proposals[i].kind) {
    case Proposal::Character:
        return QString(QChar::fromLatin1(_proposals[i].character));
    case Proposal::NotCharacter:
        return NO_CHARACTER;
    case Proposal::None:
        break;
    }
    return QStringLiteral("?");
}

QString TemplateTool::labels_text() const {
    QString text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        text += _label_of(i);
    }
    return text;
}

void TemplateTool::_refresh_known() {
    _known = ocr::load_template_folder(template_dir, mode_info(_mode).characters);
    ocr::add_not_characters(_known, _kind, _not_characters_dir);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        _proposals[i] = known_proposal(segments[i], _known, _kind);
    }
    add_reader_proposals(_proposals, _read, segments, _known);
    _refresh_missing();
}

void TemplateTool::_draw_strip() {
    std::vector<StripLabel> labels;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const char* colour = "#aaaaaa"; // no proposal
        if (_labels[i]) {
            colour = "#007a1f";
        } else if (_proposals[i].source == Proposal::Reader) {
            colour = "#1f5fbf";
        } else if (_proposals[i].source != Proposal::Nobody) {
            colour = "#555555";
        }
        labels.push_back(strip_label(_label_of(i), colour));
    }
    lbl_strip->setPixmap(strip_picture(segments, labels, idx, _strip_max_width, _strip_max_height));
}

void TemplateTool::_show() {
    if (idx >= static_cast<int>(segments.size())) {
        done(QDialog::Accepted);
        return;
    }
    const auto i = static_cast<std::size_t>(idx);
    _photo = enlarged(segments[i], _scale);
    lbl_img->setPixmap(_photo);
    _draw_strip();
    lbl_info->setText(QStringLiteral("Which character is this? Press its key to save.   (%1 / %2)")
                          .arg(idx + 1)
                          .arg(segments.size()));
    // Short enough never to widen the window while it is shown.
    const Proposal& p = _proposals[i];
    QString proposal;
    if (p.kind == Proposal::Character) {
        proposal = QStringLiteral("Proposed: %1 (%2)")
                       .arg(QChar::fromLatin1(p.character))
                       .arg(p.source == Proposal::Reader ? QStringLiteral("read by Tesseract")
                                                         : QStringLiteral("its template matches"));
    } else if (p.kind == Proposal::NotCharacter) {
        proposal = QStringLiteral("Proposed: no character (%1)")
                       .arg(p.source == Proposal::Block        ? QStringLiteral("a solid block")
                            : p.source == Proposal::Remembered ? QStringLiteral("marked so before")
                                                               : QStringLiteral("a piece, or two in one"));
    } else if (_reading) {
        proposal = QStringLiteral("Reading the characters with Tesseract\u2026");
    } else {
        proposal = QStringLiteral("No proposal: press its key, X for no character, or Space");
    }
    lbl_proposal->setText(proposal);
}

void TemplateTool::_refresh_missing() {
    const std::string missing = _missing_chars(template_dir, _mode);
    if (missing.empty()) {
        lbl_missing->setText(QStringLiteral("All templates present \u2713"));
        lbl_missing->setStyleSheet(QStringLiteral("color: #007a1f;"));
    } else {
        QStringList chars;
        for (char c : missing) {
            chars << QString(QChar::fromLatin1(c));
        }
        lbl_missing->setText(QStringLiteral("Missing: ") + chars.join(QLatin1Char(' ')));
        lbl_missing->setStyleSheet(QStringLiteral("color: #b00020;"));
    }
    // The further looks, so that one learned wrongly can be found and removed.
    QStringList looks;
    for (char c : mode_info(_mode).characters) {
        const std::size_t n = template_files_of(c, template_dir).size();
        if (n > 1) {
            looks << QStringLiteral("%1 (%2)").arg(QChar::fromLatin1(c)).arg(n);
        }
    }
    lbl_looks->setVisible(!looks.isEmpty());
    lbl_looks->setText(QStringLiteral("Several looks: ") + looks.join(QStringLiteral(", ")) +
                       QStringLiteral("  \u2014  Del, then the key, lists them"));
}

void TemplateTool::keyPressEvent(QKeyEvent* event) {
    // Every key goes to the builder; the dialog's own Escape and Return handling is not used. A
    // key held down labels one segment, not every segment after it.
    if (!event->isAutoRepeat()) {
        _on_key(event->key(), event->text());
    }
    event->accept();
}

void TemplateTool::_error_box(const QString& title, const QString& what, const std::filesystem::path& file,
                              const QString& why) {
    QMessageBox::critical(
        this, title,
        QStringLiteral("%1 %2.\n\n%3").arg(what, QString::fromStdU16String(file.u16string()), why));
    // Take the keyboard back for the next key (without a window manager nobody else does).
    activateWindow();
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
        y = std::max(area.top(), std::min(y, area.bottom() + 1 - ph - FRAME_HEIGHT));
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
