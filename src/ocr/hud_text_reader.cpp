#include "ocr/hud_text_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "ocr/image_ops.h"

namespace ocr {
namespace {

// White around the line: Tesseract finds no line that touches the image's edge.
constexpr int BORDER = 20;

// The heights, in pixels, of the ink in the two reads of a line.
constexpr int READ_HEIGHTS[] = {24, 50};

// A box shares a segment when more of its width than this lies in it: Tesseract's boxes are the
// ink's own, so a box spills into a neighbour only by a pixel or two of rounding.
constexpr double SHARE = 0.2;

int overlap(const TextBox& box, const Span& span) {
    return std::max(0, std::min(box.right, span.end) - std::max(box.left, span.begin));
}

bool shares(const TextBox& box, const Span& span) {
    const int width = std::max(1, box.right - box.left);
    return overlap(box, span) > SHARE * width;
}

// The rows of `line` that hold ink, scaled to `height`, and the spans moved along. A line
// without ink comes back as it is.
struct ScaledLine {
    GrayImage image;
    std::vector<Span> spans;
};

ScaledLine ink_rows_at(const GrayImage& line, const std::vector<Span>& spans, int height) {
    int top = line.height;
    int bottom = 0;
    for (int y = 0; y < line.height; ++y) {
        const std::uint8_t* row = line.row(y);
        if (std::any_of(row, row + line.width, [](std::uint8_t v) { return v < 128; })) {
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (top >= bottom) {
        return {line, spans};
    }
    const double scale = double(height) / (bottom - top);
    ScaledLine scaled;
    scaled.image = resize_lanczos(crop(line, 0, top, line.width, bottom),
                                  std::max(1, static_cast<int>(line.width * scale + 0.5)), height);
    for (const Span& span : spans) {
        const int begin = static_cast<int>(span.begin * scale);
        scaled.spans.push_back({begin, std::max(begin + 1, static_cast<int>(span.end * scale))});
    }
    return scaled;
}

std::vector<SegmentProposal> read_once(const std::filesystem::path& executable, const GrayImage& line,
                                       const std::vector<Span>& spans, std::string_view characters,
                                       std::chrono::milliseconds time_limit) {
    const std::string boxes =
        run_tesseract(executable, add_white_border(line, BORDER), hud_text_options(characters), time_limit);
    return proposals_from_boxes(parse_text_boxes(boxes, BORDER), spans);
}

} // namespace

std::vector<std::string> hud_text_options(std::string_view characters) {
    return {"--psm", "7",
            "--oem", "3",
            "-c",    "tessedit_char_whitelist=" + std::string(characters),
            "-c",    "tessedit_create_boxfile=1"};
}

std::vector<TextBox> parse_text_boxes(std::string_view box_text, int x_offset) {
    std::vector<TextBox> boxes;
    std::size_t start = 0;
    while (start < box_text.size()) {
        std::size_t end = box_text.find('\n', start);
        if (end == std::string_view::npos) {
            end = box_text.size();
        }
        std::string_view line = box_text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // "{char} {left} {bottom} {right} {top} {page}": one byte, then five whole numbers.
        if (line.size() < 2 || line[1] != ' ' || HUD_CHARACTERS.find(line[0]) == std::string_view::npos) {
            continue;
        }
        int numbers[5] = {};
        const char* p = line.data() + 2;
        const char* last = line.data() + line.size();
        bool ok = true;
        for (int& n : numbers) {
            const auto result = std::from_chars(p, last, n);
            ok = ok && result.ec == std::errc();
            p = result.ptr;
            while (p < last && *p == ' ') {
                ++p;
            }
        }
        if (!ok || p != last || numbers[2] < numbers[0]) {
            continue;
        }
        boxes.push_back({line[0], numbers[0] - x_offset, numbers[2] - x_offset});
    }
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const TextBox& a, const TextBox& b) { return a.left < b.left; });
    return boxes;
}

std::vector<SegmentProposal> proposals_from_boxes(const std::vector<TextBox>& boxes,
                                                  const std::vector<Span>& spans) {
    std::vector<SegmentProposal> proposals(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        int held = 0;
        const TextBox* only = nullptr;
        bool box_cut = false;
        for (const TextBox& box : boxes) {
            if (!shares(box, spans[i])) {
                continue;
            }
            ++held;
            only = &box;
            for (std::size_t j = 0; j < spans.size(); ++j) {
                box_cut = box_cut || (j != i && shares(box, spans[j]));
            }
        }
        if (held == 1 && !box_cut) {
            proposals[i] = {SegmentProposal::Character, only->character};
        } else if (held > 0) {
            proposals[i] = {SegmentProposal::NotCharacter};
        }
    }
    return proposals;
}

HudReads read_hud_segments(const std::filesystem::path& executable, const GrayImage& line,
                           const std::vector<Span>& spans, std::string_view characters,
                           std::chrono::milliseconds time_limit) {
    HudReads reads;
    for (int height : READ_HEIGHTS) {
        const ScaledLine scaled = ink_rows_at(line, spans, height);
        reads.push_back(read_once(executable, scaled.image, scaled.spans, characters, time_limit));
    }
    return reads;
}

SegmentLine line_of_segments(const std::vector<GrayImage>& segments, int gap) {
    int width = gap;
    int height = 1;
    for (const GrayImage& seg : segments) {
        width += seg.width + gap;
        height = std::max(height, seg.height);
    }
    SegmentLine line{GrayImage(width, height, 255), {}};
    int x = gap;
    for (const GrayImage& seg : segments) {
        // Segments of one kind are all 100 high; a lower one sits on the line's top.
        for (int y = 0; y < seg.height; ++y) {
            std::copy_n(seg.row(y), seg.width, line.image.row(y) + x);
        }
        line.spans.push_back({x, x + seg.width});
        x += seg.width + gap;
    }
    return line;
}

} // namespace ocr
