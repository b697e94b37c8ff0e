#include "glyph_renderings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

#include <QColor>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "config/exp_table.h"
#include "config/region.h"
#include "hud_state.h"
#include "ocr/capture.h"
#include "ocr/plausible_reading.h"
#include "ocr/readers.h"

namespace glyphs {
namespace {

// The simulator's box fractions of the client area (hud_window.cpp).
QSize exp_box(QSize client) {
    return {static_cast<int>(client.width() * 0.1189), static_cast<int>(client.height() * 0.0146)};
}
QSize level_box(QSize client) {
    return {static_cast<int>(client.width() * 0.0452), static_cast<int>(client.height() * 0.0396)};
}

// The texts the simulator fits its fonts to: one size per box, whatever the number.
const QString EXP_WIDEST = "8888888888[88.88%]";
const QString LEVEL_WIDEST = "200";

struct Colours {
    QColor text;
    QColor bar;   // the EXP bar's ground
    QColor fill;  // the bar's fill, dark enough to stay below the reader's threshold
    QColor plate; // the level's ground
};

// The simulator's colours first; the others are what another game might use.
const Colours SCHEMES[] = {
    {QColor("#f2f2f2"), QColor("#1c1c22"), QColor("#2c5a2c"), QColor("#14141a")},
    {QColor("#ffe9a0"), QColor("#202030"), QColor("#3b3b8a"), QColor("#101018")},
    {QColor("#e0f0ff"), QColor("#101010"), QColor("#5a2c2c"), QColor("#1a1010")},
};

struct FontCase {
    const char* family;
    bool antialias;
};

const FontCase SIMULATOR_FONT = {"DejaVu Sans Mono", false};

// The simulator's own font drawn off screen, then fonts of Debian packages (fonts-dejavu,
// fonts-liberation, fonts-freefont-ttf, fonts-noto-mono, fonts-terminus-otb).
const FontCase FONTS[] = {
    {"DejaVu Sans Mono", false}, {"DejaVu Sans", true},      {"DejaVu Sans", false},
    {"DejaVu Serif", true},      {"Liberation Mono", true},  {"Liberation Mono", false},
    {"Liberation Sans", true},   {"Liberation Sans", false}, {"FreeSans", true},
    {"FreeMono", false},         {"Noto Mono", true},        {"Noto Mono", false},
    {"Terminus", false},
};

// The largest font of the family whose ink of `text` fits the box with a pixel to spare.
QFont fitting_font(const FontCase& fc, const QString& text, QSize box) {
    QFont font(fc.family);
    // Without kerning each character's ink lies where its advance puts it (Capture::ink).
    font.setKerning(false);
    font.setStyleStrategy(fc.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    for (int px = 60; px > 4; --px) {
        font.setPixelSize(px);
        const QRect ink = QFontMetrics(font).tightBoundingRect(text);
        if (ink.width() <= box.width() - 2 && ink.height() <= box.height() - 2) {
            break;
        }
    }
    return font;
}

ocr::RgbImage to_rgb(const QImage& image) {
    const QImage rgb888 = image.convertToFormat(QImage::Format_RGB888);
    ocr::RgbImage rgb;
    rgb.width = rgb888.width();
    rgb.height = rgb888.height();
    rgb.pixels.resize(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
    for (int row = 0; row < rgb.height; ++row) {
        std::copy_n(rgb888.constScanLine(row), rgb.width * 3, rgb.at(0, row));
    }
    return rgb;
}

// Each character's ink columns when `text` is drawn with its pen at x.
std::vector<std::pair<double, double>> ink_columns(const QFont& font, const QString& text, int x) {
    const QFontMetrics fm(font);
    std::vector<std::pair<double, double>> ink;
    for (int i = 0; i < text.size(); ++i) {
        const QRect r = fm.tightBoundingRect(text.mid(i, 1));
        const int pen = x + fm.horizontalAdvance(text.left(i));
        ink.emplace_back(pen + r.left(), pen + r.left() + r.width());
    }
    return ink;
}

// The EXP box as the simulator draws it: text from the box's left edge + 1, vertically centred,
// over the bar whose fill ends `fill` of the way across the box.
Capture draw_exp(const QFont& font, const QString& text, QSize box, double fill, const Colours& c) {
    QImage image(box, QImage::Format_RGB32);
    image.fill(c.bar);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, static_cast<int>(box.width() * fill), box.height()), c.fill);
    p.setFont(font);
    p.setPen(c.text);
    const QRect ink = QFontMetrics(font).tightBoundingRect(text);
    const int x = 1 - ink.left();
    p.drawText(x, (box.height() - ink.height()) / 2 - ink.top(), text);
    p.end();
    return {to_rgb(image), text.toStdString(), ink_columns(font, text, x), true, {}};
}

// The level box: the digits centred on their plate.
Capture draw_level(const QFont& font, const QString& text, QSize box, const Colours& c) {
    QImage image(box, QImage::Format_RGB32);
    image.fill(c.plate);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(c.text);
    const QRect ink = QFontMetrics(font).tightBoundingRect(text);
    const int x = (box.width() - ink.width()) / 2 - ink.left();
    p.drawText(x, (box.height() - ink.height()) / 2 - ink.top(), text);
    p.end();
    return {to_rgb(image), text.toStdString(), ink_columns(font, text, x), true, {}};
}

std::string exp_text(std::int64_t value, double percent) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld[%.2f%%]", static_cast<long long>(value), percent);
    return buf;
}

// Builder texts that show every character between them, then later texts drawn at random.
const char* const LEVEL_BUILDER[] = {"120", "134", "156", "178", "199"};

} // namespace

std::vector<QSize> client_sizes() {
    return {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
}

std::vector<Rendering> font_renderings(const std::vector<QSize>& sizes, int per_size) {
    std::vector<Rendering> renderings;
    int font_index = 0;
    for (const FontCase& fc : FONTS) {
        const Colours& colours = SCHEMES[font_index++ % std::size(SCHEMES)];
        if (QFontInfo(QFont(fc.family)).family() != fc.family) {
            std::fprintf(stderr, "glyph_distances: font '%s' is not installed; left out\n", fc.family);
            continue;
        }
        for (QSize client : sizes) {
            Rendering r;
            r.name = std::string(fc.family) + (fc.antialias ? " aa " : " ") + std::to_string(client.width()) +
                     "x" + std::to_string(client.height());
            const QSize ebox = exp_box(client);
            const QSize lbox = level_box(client);
            const QFont efont = fitting_font(fc, EXP_WIDEST, ebox);
            const QFont lfont = fitting_font(fc, LEVEL_WIDEST, lbox);
            r.exp_builder.push_back(draw_exp(efont, "1234567890[12.34%]", ebox, 0.0, colours));
            for (const char* text : LEVEL_BUILDER) {
                r.level_builder.push_back(draw_level(lfont, text, lbox, colours));
            }
            std::mt19937 rng(static_cast<unsigned>(client.width() * 7 + font_index));
            for (int i = 0; i < per_size; ++i) {
                const int digits = std::uniform_int_distribution<int>(1, 9)(rng);
                std::int64_t value = 0;
                for (int d = 0; d < digits; ++d) {
                    value = value * 10 + std::uniform_int_distribution<int>(d == 0 ? 1 : 0, 9)(rng);
                }
                const double percent = std::uniform_int_distribution<int>(0, 9999)(rng) / 100.0;
                // The fill ends before the text, inside the number (the digits take about the
                // box's left half) or beyond it.
                const double fill = i % 4 == 0   ? 0.0
                                    : i % 4 == 1 ? 1.0
                                                 : std::uniform_real_distribution<double>(0.02, 0.55)(rng);
                const std::string text = exp_text(value, percent);
                r.exp_later.push_back(draw_exp(efont, QString::fromStdString(text), ebox, fill, colours));
                const std::string level = std::to_string(std::uniform_int_distribution<int>(1, 200)(rng));
                r.level_later.push_back(draw_level(lfont, QString::fromStdString(level), lbox, colours));
            }
            renderings.push_back(std::move(r));
        }
    }
    return renderings;
}

namespace {

struct HudShown {
    std::int64_t exp = -1;
    int level = 0;
    bool loading = true;
    bool operator==(const HudShown&) const = default;
};

std::optional<HudShown> read_state(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.isEmpty()) {
        return std::nullopt;
    }
    return HudShown{static_cast<std::int64_t>(o.value("exp").toDouble(-1)), o.value("level").toInt(),
                    o.value("loading").toBool(true)};
}

std::optional<config::Region> parse_rect(const QString& text, QPoint client) {
    const QStringList parts = text.split(',');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    return config::Region{client.x() + parts[0].toInt(), client.y() + parts[1].toInt(), parts[2].toInt(),
                          parts[3].toInt()};
}

bool has_light_pixel(const ocr::RgbImage& img) {
    for (std::size_t i = 0; i + 2 < img.pixels.size(); i += 3) {
        if (img.pixels[i] > 200 && img.pixels[i + 1] > 200) {
            return true;
        }
    }
    return false;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One running simulator: its boxes on the screen and its state file.
class Simulator {
public:
    Simulator(const QStringList& command, QSize size, int level, std::int64_t exp, double rate,
              const QString& state_file)
        : state_file_(state_file) {
        QStringList args = command.mid(1);
        args << "--size" << QString("%1x%2").arg(size.width()).arg(size.height()) << "--level"
             << QString::number(level) << "--exp" << QString::number(exp) << "--exp-rate"
             << QString::number(rate, 'f', 0) << "--state-file" << state_file;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(command.front(), args);
    }
    ~Simulator() {
        process_.kill();
        process_.waitForFinished(10000);
    }

    // Waits for the layout line; false when the simulator does not start.
    bool wait_for_layout() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        QByteArray out;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!process_.waitForReadyRead(500) && process_.state() == QProcess::NotRunning) {
                return false;
            }
            out += process_.readAllStandardOutput();
            const int at = out.indexOf("layout ");
            const int end = out.indexOf('\n', at);
            if (at < 0 || end < 0) {
                continue;
            }
            QString exp, level;
            QPoint client;
            for (const QString& field : QString::fromUtf8(out.mid(at, end - at)).split(' ')) {
                if (field.startsWith("exp=")) {
                    exp = field.mid(4);
                } else if (field.startsWith("level=")) {
                    level = field.mid(6);
                } else if (field.startsWith("client=")) {
                    const QStringList xy = field.mid(7).split(',');
                    client = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
                }
            }
            exp_region_ = parse_rect(exp, client);
            level_region_ = parse_rect(level, client);
            return exp_region_ && level_region_;
        }
        return false;
    }

    // The next capture of both boxes that the screen shows steadily while the state file says the
    // same before and after, once the state changed from `after` (the first: any state).
    std::optional<std::pair<Capture, Capture>> next(const std::optional<HudShown>& after) {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const std::optional<HudShown> before = read_state(state_file_);
            if (!before || before->loading || (after && *before == *after)) {
                sleep_ms(50);
                continue;
            }
            // The drawing follows the state file within a moment; the state changes once a second.
            sleep_ms(300);
            const ocr::RgbImage exp_a = ocr::capture_region(*exp_region_);
            const ocr::RgbImage level_a = ocr::capture_region(*level_region_);
            sleep_ms(150);
            const ocr::RgbImage exp_b = ocr::capture_region(*exp_region_);
            const ocr::RgbImage level_b = ocr::capture_region(*level_region_);
            const std::optional<HudShown> then = read_state(state_file_);
            if (then != before || exp_a.pixels != exp_b.pixels || level_a.pixels != level_b.pixels ||
                !has_light_pixel(exp_a) || !has_light_pixel(level_a)) {
                continue;
            }
            shown_ = *before;
            HudState state([](int l) { return exp_table::exp_for_level(l); }, before->level, before->exp, "",
                           {});
            const QString exp_text = QString::fromStdString(state.exp_text());
            const QString level_text = QString::number(before->level);
            return std::pair{Capture{exp_a, exp_text.toStdString(), exp_ink(exp_text), false, {}},
                             Capture{level_a, level_text.toStdString(), level_ink(level_text), false, {}}};
        }
        return std::nullopt;
    }
    const HudShown& shown() const { return shown_; }

private:
    // Where the simulator puts each character's ink (hud_window.cpp: the box's font fitted to its
    // widest text, the EXP from the left edge + 1, the level centred). Qt on Linux draws exactly
    // there; a Windows rasteriser may draw a glyph or two narrower, which moves the later ones by a
    // pixel or two, less than half a character.
    std::vector<std::pair<double, double>> exp_ink(const QString& text) const {
        const QSize box(exp_region_->width, exp_region_->height);
        const QFont font = fitting_font(SIMULATOR_FONT, EXP_WIDEST, box);
        return ink_columns(font, text, 1 - QFontMetrics(font).tightBoundingRect(text).left());
    }
    std::vector<std::pair<double, double>> level_ink(const QString& text) const {
        const QSize box(level_region_->width, level_region_->height);
        const QFont font = fitting_font(SIMULATOR_FONT, LEVEL_WIDEST, box);
        const QRect ink = QFontMetrics(font).tightBoundingRect(text);
        return ink_columns(font, text, (box.width() - ink.width()) / 2 - ink.left());
    }

    QProcess process_;
    QString state_file_;
    std::optional<config::Region> exp_region_;
    std::optional<config::Region> level_region_;
    HudShown shown_;
};

struct Start {
    int level;
    double fraction; // of the level's EXP
    bool builder;
};

} // namespace

std::vector<Rendering> simulator_renderings(const std::string& label, const QStringList& command,
                                            const std::vector<QSize>& sizes, int per_size) {
    std::vector<Rendering> renderings;
    QTemporaryDir dir;
    for (QSize client : sizes) {
        Rendering r;
        r.name = label + " " + std::to_string(client.width()) + "x" + std::to_string(client.height());
        // Builder starts that show every character between them: 123456789 at level 199 and
        // 70123456 at level 150, and the levels 199, 150, 134, 126 and 178.
        std::vector<Start> starts = {{199, 123456789.0 / 614000000.0, true},
                                     {150, 70123456.0 / 77500000.0, true},
                                     {134, 0.3, true},
                                     {126, 0.7, true},
                                     {178, 0.1, true}};
        std::mt19937 rng(static_cast<unsigned>(client.width()));
        const int frames = 2;
        for (int i = 0; i < (per_size + frames - 1) / frames; ++i) {
            // The fill lies behind the number when it ends between about 49 % and 69 % of the bar.
            const double fraction = i % 3 == 0 ? std::uniform_real_distribution<double>(0.0, 1.0)(rng)
                                               : std::uniform_real_distribution<double>(0.47, 0.7)(rng);
            starts.push_back({std::uniform_int_distribution<int>(1, 200)(rng), fraction, false});
        }
        int n = 0;
        for (const Start& s : starts) {
            const std::int64_t needed = exp_table::exp_for_level(s.level);
            const auto exp = static_cast<std::int64_t>(s.fraction * static_cast<double>(needed));
            // The builder's captures stand still; later ones gain about 1 % of the level a second.
            const double rate = s.builder ? 0.0 : std::max(1.0, static_cast<double>(needed) * 0.0107);
            const QString state_file = dir.filePath(QString("state_%1.json").arg(n++));
            Simulator sim(command, client, s.level, exp, rate, state_file);
            if (!sim.wait_for_layout()) {
                std::fprintf(stderr, "glyph_distances: %s did not start at %dx%d\n", label.c_str(),
                             client.width(), client.height());
                continue;
            }
            std::optional<HudShown> last;
            for (int f = 0; f < (s.builder ? 1 : frames); ++f) {
                auto captured = sim.next(last);
                if (!captured) {
                    std::fprintf(stderr, "glyph_distances: %s showed no steady HUD at %dx%d\n", label.c_str(),
                                 client.width(), client.height());
                    break;
                }
                if (last && last->level == sim.shown().level) {
                    captured->first.previous_exp = last->exp;
                }
                last = sim.shown();
                auto& exp_list =
                    s.builder && (s.level == 199 || s.level == 150) ? r.exp_builder : r.exp_later;
                exp_list.push_back(captured->first);
                if (f == 0) {
                    (s.builder ? r.level_builder : r.level_later).push_back(captured->second);
                }
            }
        }
        renderings.push_back(std::move(r));
    }
    return renderings;
}

std::int64_t shown_value(const Capture& c) {
    return ocr::digits_value(c.text.substr(0, c.text.find(ocr::_STOP_CHAR))).value_or(0);
}

} // namespace glyphs
