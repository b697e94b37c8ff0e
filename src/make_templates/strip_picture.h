#pragma once

#include <vector>

#include <QColor>
#include <QPixmap>
#include <QString>

#include "ocr/image.h"

// The picture of a row of segments with a short label under each, as the builder shows the strip
// it cuts templates from (and the looks of one character).
namespace make_templates {

struct StripLabel {
    QString text;
    QColor colour;
};

// Columns between two segments and around the row, and the height of the labels' line.
inline constexpr int STRIP_GAP = 8;
inline constexpr int STRIP_LABEL_HEIGHT = 20;

// The segments side by side at their own size, scaled down to fit `max_width` x `max_height`
// (the labels' line included) when they would not, with labels[i] under segment i and a red frame
// around segment `current` (none when it is out of range).
QPixmap strip_picture(const std::vector<ocr::GrayImage>& segments, const std::vector<StripLabel>& labels,
                      int current, int max_width, int max_height);

} // namespace make_templates
