/*
 * Draws the row in two steps: it first measures the segments at their own size to find one common
 * scale, then paints each with its frame and label. Positions are kept in unscaled columns and
 * multiplied by the scale only when drawn.
 */
#include "make_templates/strip_picture.h"

#include <algorithm>

#include <QFont>
#include <QImage>
#include <QPainter>

namespace make_templates {

QPixmap strip_picture(const std::vector<ocr::GrayImage>& segments, const std::vector<StripLabel>& labels,
                      int current, int max_width, int max_height) {
    // Starts with the left gap, and each segment adds its right one: widths 10 and 12 give 8 + 18
    // + 20 = 46.
    int width = STRIP_GAP;
    int height = 1;
    for (const ocr::GrayImage& seg : segments) {
        width += seg.width + STRIP_GAP;
        height = std::max(height, seg.height);
    }
    // Gaps and label line are not scaled vertically, so they come off first: 136 leaves 100, and a
    // segment 200 high gets scale 0.5.
    const int room = std::max(1, max_height - 2 * STRIP_GAP - STRIP_LABEL_HEIGHT);
    const double scale = std::min({1.0, double(max_width) / width, double(room) / height});
    const int seg_height = std::max(1, int(height * scale));
    QPixmap strip(std::max(1, int(width * scale)), seg_height + 2 * STRIP_GAP + STRIP_LABEL_HEIGHT);
    strip.fill(QColor("#ffffff"));
    QPainter p(&strip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("Courier"), 11, QFont::Bold);
    font.setStyleHint(QFont::TypeWriter);
    p.setFont(font);
    double x = STRIP_GAP;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ocr::GrayImage& seg = segments[i];
        // Wraps the segment's pixels without copying; the explicit row length is needed because
        // the rows are not padded to four bytes.
        const QImage image(seg.pixels.data(), seg.width, seg.height, seg.width, QImage::Format_Grayscale8);
        const QRectF box(x * scale, STRIP_GAP, seg.width * scale, seg.height * scale);
        p.drawImage(box, image);
        if (static_cast<int>(i) == current) {
            p.setPen(QPen(QColor("#d02020"), 2));
            p.drawRect(box.adjusted(-3, -3, 3, 3));
        }
        if (i < labels.size()) {
            p.setPen(labels[i].colour);
            p.drawText(QRectF(box.left() - STRIP_GAP, STRIP_GAP + seg_height + 2, box.width() + 2 * STRIP_GAP,
                              STRIP_LABEL_HEIGHT),
                       Qt::AlignCenter, labels[i].text);
        }
        x += seg.width + STRIP_GAP;
    }
    p.end();
    return strip;
}

} // namespace make_templates
