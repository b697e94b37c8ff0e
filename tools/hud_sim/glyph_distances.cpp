// Measures how far apart the matcher's scores lie for captures of the same character and of
// different characters, over HUD sizes and fonts, so that the "unknown character" limit rests on
// figures. Each case draws the EXP text and the level as the simulator does, takes the segments
// of a first capture as templates, and scores the segments of further captures against them.
//
// Usage: glyph_distances   (prints one row per font, size and reader, then the extremes)
// "same max" is the worst score of a character against its own template, "other min" the best
// score against another character's template.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "ocr/image_ops.h"
#include "ocr/prepare_steps.h"
#include "ocr/segmentation.h"
#include "ocr/templates.h"

namespace {

struct FontCase {
    const char* family;
    bool antialias;
};

struct Figures {
    double same_max = 0.0;                                      // worst score of a right match
    double other_min = std::numeric_limits<double>::infinity(); // best score of a wrong template
    int compared = 0;
    int skipped = 0; // captures whose segments did not line up with their characters
    std::string same_pair;
    std::string other_pair;
};

QFont fitting_font(const FontCase& fc, const QString& text, QRect box) {
    QFont font(fc.family);
    font.setStyleStrategy(fc.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    for (int px = 40; px > 4; --px) {
        font.setPixelSize(px);
        const QRect ink = QFontMetrics(font).tightBoundingRect(text);
        if (ink.width() <= box.width() - 2 && ink.height() <= box.height() - 2) {
            break;
        }
    }
    return font;
}

// The box as the simulator places it, drawn light on its dark ground, as an RGB capture.
ocr::RgbImage capture(const FontCase& fc, const QString& text, QSize box_size, bool centred) {
    QImage image(box_size, QImage::Format_RGB888);
    image.fill(QColor(centred ? "#14141a" : "#1c1c22"));
    QPainter p(&image);
    const QRect box(QPoint(0, 0), box_size);
    const QFont font = fitting_font(fc, text, box);
    p.setFont(font);
    p.setPen(QColor("#f2f2f2"));
    const QRect ink = QFontMetrics(font).tightBoundingRect(text);
    const int x = centred ? (box.width() - ink.width()) / 2 - ink.left() : 1 - ink.left();
    const int y = (box.height() - ink.height()) / 2 - ink.top();
    p.drawText(x, y, text);
    p.end();
    ocr::RgbImage rgb;
    rgb.width = image.width();
    rgb.height = image.height();
    rgb.pixels.resize(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
    for (int row = 0; row < rgb.height; ++row) {
        std::copy_n(image.constScanLine(row), rgb.width * 3, rgb.at(0, row));
    }
    return rgb;
}

std::vector<ocr::GrayImage> segments_of(const ocr::RgbImage& rgb, bool level) {
    ocr::GrayImage prepared;
    if (level) {
        ocr::prepare_level_into(rgb, 40, prepared);
        return ocr::segment_exp_image(prepared, 3);
    }
    ocr::prepare_exp_into(rgb, 40, prepared);
    return ocr::segment_exp_image(prepared, ocr::_SEG_MIN_WIDTH);
}

void measure(const FontCase& fc, QSize client, bool level, Figures& fig) {
    const QSize box = level ? QSize(int(client.width() * 0.0452), int(client.height() * 0.0396))
                            : QSize(int(client.width() * 0.1189), int(client.height() * 0.0146));
    // Texts as the simulator shows them, the font fitted to each text as there. The EXP texts stop
    // at "[": the reader never matches what follows it, and the box's height sets the font anyway.
    const std::vector<std::string> texts =
        level ? std::vector<std::string>{"38", "120", "145", "167", "189", "200", "93", "57", "104", "111"}
              : std::vector<std::string>{"1234567[", "8901234[", "5678901[",
                                         "3456789[", "2109876[", "9988776["};
    // The first capture of a character gives its template; every later one is scored against
    // all templates known by then.
    ocr::TemplateSet templates;
    for (const std::string& text : texts) {
        const auto segs = segments_of(capture(fc, QString::fromStdString(text), box, level), level);
        if (segs.size() != text.size()) {
            ++fig.skipped;
            continue;
        }
        for (std::size_t i = 0; i < segs.size(); ++i) {
            const std::string character(1, text[i]);
            if (!templates.contains(character)) {
                // Brought to the match size as loading does.
                templates.entries.emplace_back(
                    character, ocr::resize_lanczos(segs[i], ocr::_MATCH_WIDTH, ocr::_MATCH_HEIGHT));
                continue;
            }
            for (const auto& entry : templates.entries) {
                // Against a one-entry set the score is the distance to exactly that template.
                ocr::TemplateSet one;
                one.entries.push_back(entry);
                const double score = ocr::match_segment(segs[i], one).second;
                if (entry.first == character && score > fig.same_max) {
                    fig.same_max = score;
                    fig.same_pair = character + " in " + text;
                } else if (entry.first != character && score < fig.other_min) {
                    fig.other_min = score;
                    fig.other_pair = character + " as " + entry.first + " in " + text;
                }
            }
            ++fig.compared;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const FontCase fonts[] = {
        {"DejaVu Sans Mono", false}, {"DejaVu Sans Mono", true}, {"DejaVu Sans", true},
        {"DejaVu Serif", true},      {"Nimbus Sans", true},      {"Nimbus Mono PS", true},
        {"Nimbus Roman", false},
    };
    const QSize sizes[] = {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440}};
    double worst_same = 0.0;
    double best_other = std::numeric_limits<double>::infinity();
    std::printf("%-18s %-3s %-9s %-5s %9s %9s %6s %7s  %s\n", "font", "aa", "size", "read", "same max",
                "other min", "segs", "skipped", "worst same / nearest other");
    for (const FontCase& fc : fonts) {
        for (QSize size : sizes) {
            for (bool level : {false, true}) {
                Figures fig;
                measure(fc, size, level, fig);
                std::printf("%-18s %-3s %4dx%-4d %-5s %9.2f %9.2f %6d %7d  %s / %s\n", fc.family,
                            fc.antialias ? "yes" : "no", size.width(), size.height(), level ? "level" : "exp",
                            fig.same_max, fig.other_min, fig.compared, fig.skipped, fig.same_pair.c_str(),
                            fig.other_pair.c_str());
                if (fig.compared > 0) {
                    worst_same = std::max(worst_same, fig.same_max);
                    best_other = std::min(best_other, fig.other_min);
                }
            }
        }
    }
    std::printf("\nworst score of a right match: %.2f\nbest score of a wrong template: %.2f\n", worst_same,
                best_other);
    return 0;
}
