// Measures how far apart the matcher's scores lie for captures of the same character and of
// different characters, over HUD sizes and fonts, so that the "unknown character" limit rests on
// figures. Each case draws the EXP text and the level as the simulator does, takes the segments
// of a first capture as templates, and scores the segments of further captures against them.
//
// Usage: glyph_distances [--fixed]   (one row per font, size and reader, the extremes, then how
// candidate rules for "unknown" fare)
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

// One later capture of a character: its score against every template of the set.
struct Scored {
    std::string character;
    std::vector<std::pair<std::string, double>> scores;
};

struct Figures {
    std::vector<Scored> scored;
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
// The EXP box also shows the bar's fill behind its left `bar` share, in the simulator's colours: the
// reader's enlargement blends each glyph's edges with what lies behind it.
ocr::RgbImage capture(const FontCase& fc, const QString& text, const QString& fit_text, QSize box_size,
                      bool centred, double bar = 0.0) {
    QImage image(box_size, QImage::Format_RGB888);
    image.fill(QColor(centred ? "#14141a" : "#1c1c22"));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, static_cast<int>(box_size.width() * bar), box_size.height()), QColor("#2c5a2c"));
    const QRect box(QPoint(0, 0), box_size);
    const QFont font = fitting_font(fc, fit_text.isEmpty() ? text : fit_text, box);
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
    if (level) {
        return ocr::segment_exp_image(ocr::prepare_level(rgb, 40), 3);
    }
    return ocr::segment_exp_image(ocr::prepare_exp(rgb, 40), ocr::_SEG_MIN_WIDTH);
}

// --fixed: one font size per box, fitted to the widest text it shows, as a game's HUD keeps it.
bool fixed_size = false;

void measure(const FontCase& fc, QSize client, bool level, Figures& fig) {
    const QSize box = level ? QSize(int(client.width() * 0.0452), int(client.height() * 0.0396))
                            : QSize(int(client.width() * 0.1189), int(client.height() * 0.0146));
    // Texts as the simulator shows them, the font fitted to each text as there. The EXP texts stop
    // at "[": the reader never matches what follows it, and the box's height sets the font anyway.
    const std::vector<std::string> texts =
        level ? std::vector<std::string>{"38", "120", "145", "167", "189", "200", "93", "57", "104", "111"}
              : std::vector<std::string>{"1234567[", "8901234[", "5678901[",
                                         "3456789[", "2109876[", "9988776["};
    // The first capture of a character gives its template; every later one is scored against the
    // whole set.
    ocr::TemplateSet templates;
    std::vector<std::pair<std::string, ocr::GrayImage>> later;
    // Where the bar's fill ends in each EXP capture: the digits lie in the box's left half.
    const double bars[] = {0.25, 0.0, 0.45, 0.1, 1.0, 0.35};
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string& text = texts[t];
        const QString fit = fixed_size ? (level ? QString("200") : QString("8888888888[88.88%]")) : QString();
        const double bar = level ? 0.0 : bars[t % 6];
        const auto segs = segments_of(capture(fc, QString::fromStdString(text), fit, box, level, bar), level);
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
            } else {
                later.emplace_back(character, segs[i]);
            }
        }
    }
    for (const auto& [character, seg] : later) {
        Scored sc{character, {}};
        for (const auto& entry : templates.entries) {
            // Against a one-entry set the score is the distance to exactly that template.
            ocr::TemplateSet one;
            one.entries.push_back(entry);
            const double score = ocr::_closest_template(seg, one).score;
            sc.scores.emplace_back(entry.first, score);
            if (entry.first == character && score > fig.same_max) {
                fig.same_max = score;
                fig.same_pair = character;
            } else if (entry.first != character && score < fig.other_min) {
                fig.other_min = score;
                fig.other_pair = character + " as " + entry.first;
            }
        }
        ++fig.compared;
        fig.scored.push_back(std::move(sc));
    }
}

// A candidate rule: the best template is taken when its score is at most `ratio` times the second
// best's and at most `cap`; otherwise the segment is unknown.
struct Rule {
    const char* name;
    double ratio;
    double cap;
};

// What a rule does over every scored capture: with the full set, and with the character's own
// template left out (a digit the builder never saw).
struct Outcome {
    int refused_known = 0; // full set, read as "?"
    int wrong_full = 0;    // full set, read as another character
    int wrong_missing = 0; // own template left out, read as another character
    int total = 0;
};

std::string decide(const Scored& sc, const std::string& left_out, const Rule& rule) {
    std::string best = "?";
    double first = std::numeric_limits<double>::infinity();
    double second = first;
    for (const auto& [t, score] : sc.scores) {
        if (t == left_out) {
            continue;
        }
        if (score < first) {
            second = first;
            first = score;
            best = t;
        } else if (score < second) {
            second = score;
        }
    }
    return first <= rule.ratio * second && first <= rule.cap ? best : "?";
}

void evaluate(const Figures& fig, const Rule& rule, Outcome& out) {
    for (const Scored& sc : fig.scored) {
        ++out.total;
        const std::string full = decide(sc, "", rule);
        out.refused_known += full == "?";
        out.wrong_full += full != "?" && full != sc.character;
        out.wrong_missing += decide(sc, sc.character, rule) != "?";
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fixed_size = argc > 1 && std::string(argv[1]) == "--fixed";
    const FontCase fonts[] = {
        {"DejaVu Sans Mono", false}, {"DejaVu Sans Mono", true}, {"DejaVu Sans", true},
        {"DejaVu Serif", true},      {"Nimbus Sans", true},      {"Nimbus Mono PS", true},
        {"Nimbus Roman", false},
    };
    const QSize sizes[] = {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440}};
    constexpr double any = std::numeric_limits<double>::infinity();
    const Rule rules[] = {
        {"limit 18", any, 18},        {"limit 38.7", any, 38.7},  {"ratio .5", 0.5, any},
        {"ratio .6", 0.6, any},       {"ratio .7", 0.7, any},     {"ratio .5 + 40", 0.5, 40},
        {"ratio .55 + 40", 0.55, 40}, {"ratio .6 + 40", 0.6, 40}, {"ratio .65 + 40", 0.65, 40},
        {"ratio .5 + 30", 0.5, 30},   {"ratio .5 + 25", 0.5, 25}};
    constexpr int n_rules = sizeof(rules) / sizeof(rules[0]);
    Outcome all_fonts[2][n_rules];
    Outcome simulator[2][n_rules]; // the simulator's own font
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
                for (int r = 0; r < n_rules; ++r) {
                    evaluate(fig, rules[r], all_fonts[level][r]);
                    if (std::string(fc.family) == "DejaVu Sans Mono" && !fc.antialias) {
                        evaluate(fig, rules[r], simulator[level][r]);
                    }
                }
                if (fig.compared > 0) {
                    worst_same = std::max(worst_same, fig.same_max);
                    best_other = std::min(best_other, fig.other_min);
                }
            }
        }
    }
    std::printf("\nworst score of a right match: %.2f\nbest score of a wrong template: %.2f\n", worst_same,
                best_other);
    std::printf("\nRules: refused = a known character read as \"?\", wrong = read as another character,\n"
                "wrong-m = read as another character when its own template is missing.\n");
    std::printf("%-15s %-5s | all fonts: %7s %6s %7s %5s | simulator: %7s %6s %7s %5s\n", "rule", "read",
                "refused", "wrong", "wrong-m", "total", "refused", "wrong", "wrong-m", "total");
    for (int level = 0; level < 2; ++level) {
        for (int r = 0; r < n_rules; ++r) {
            const Outcome& a = all_fonts[level][r];
            const Outcome& m = simulator[level][r];
            std::printf("%-15s %-5s |            %7d %6d %7d %5d |            %7d %6d %7d %5d\n",
                        rules[r].name, level ? "level" : "exp", a.refused_known, a.wrong_full,
                        a.wrong_missing, a.total, m.refused_known, m.wrong_full, m.wrong_missing, m.total);
        }
    }
    return 0;
}
