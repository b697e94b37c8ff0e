#include "ui/app_icon.h"

#include <cmath>
#include <stdexcept>

#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPolygon>
#include <QWidget>

#include "base/logging.h"
#include "config/paths.h"
#include "ui/ico_file.h"

namespace ui {

namespace {

constexpr int ICON_SIZE = 64;
constexpr QPoint CENTRE{32, 34};

// The emblem's corners as offsets from the centre, symmetric about the vertical middle line.
constexpr int EMBLEM[22][2] = {{0, -28},  {4, -18},  {14, -20},  {8, -11}, {26, -5}, {14, 1},
                               {28, 8},   {16, 8},   {18, 18},   {7, 12},  {4, 28},  {0, 20},
                               {-4, 28},  {-7, 12},  {-18, 18},  {-16, 8}, {-28, 8}, {-14, 1},
                               {-26, -5}, {-8, -11}, {-14, -20}, {-4, -18}};

// The bold face of Consolas; where it is missing, the bold face of a monospaced family.
QFont icon_font() {
    QFont font;
    font.setFamilies({"Consolas", "DejaVu Sans Mono", "Liberation Mono"});
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    font.setPixelSize(16);
    return font;
}

} // namespace

QImage _generate_icon() {
    QImage image(ICON_SIZE, ICON_SIZE, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);

    QPolygon emblem;
    for (const auto& [dx, dy] : EMBLEM) {
        emblem << QPoint(CENTRE.x() + dx, CENTRE.y() + dy);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#c0392b"));
    painter.drawPolygon(emblem);

    // Centre the text by its inked box, raised by 3 px; the origin is the top of the text line.
    const QFont font = icon_font();
    const QFontMetrics metrics(font);
    const QRect ink = metrics.tightBoundingRect("EXP");
    const int tw = ink.width();
    const int th = ink.height();
    const int x = CENTRE.x() - static_cast<int>(std::floor(tw / 2.0));
    const int y = CENTRE.y() - static_cast<int>(std::floor(th / 2.0)) - 3;
    // The inked box measured from the line's top starts at ascent + ink.top(); draw so the
    // letters' ink starts that far below the origin, as the measurement assumed.
    painter.setFont(font);
    painter.setPen(QColor("#f5c842"));
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.drawText(QPoint(x, y + metrics.ascent()), "EXP");
    painter.end();
    return image;
}

void _set_icon(QWidget* root) {
    auto path = config::get_icon_path();
    if (!path) {
        try {
            const QImage icon = _generate_icon();
            const auto target = config::writable_path({config::ICON_FILE_NAME});
            write_ico(target, {icon, icon.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                               icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)});
            path = target;
        } catch (const std::exception& e) {
            logging::log_failure(spdlog::level::debug, "Could not generate fallback icon", e);
            return;
        }
    }
    try {
        const QString file = QString::fromStdU16String(path->u16string());
        QImageReader reader(file);
        if (!reader.canRead()) {
            throw std::runtime_error("not a readable icon: " + config::path_to_utf8(*path));
        }
        const QIcon icon(file);
        if (icon.availableSizes().isEmpty()) {
            throw std::runtime_error("no images in icon: " + config::path_to_utf8(*path));
        }
        root->setWindowIcon(icon);
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::debug, "Could not set window icon", e);
    }
}

} // namespace ui
