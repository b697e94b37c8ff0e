#include "ocr/preprocess.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "ocr/enlarge_threshold.h"
#include "ocr/image_ops.h"
#include "ocr/prepare_steps.h"

namespace ocr {
namespace {

void require_capture(const RgbImage& img, int scale) {
    if (img.width < 1 || img.height < 1 ||
        img.pixels.size() != static_cast<std::size_t>(img.width) * img.height * 3) {
        throw std::invalid_argument("the capture is empty or damaged");
    }
    if (scale < 1) {
        throw std::invalid_argument("enlargement factor must be at least 1");
    }
}

// Scratch of the EXP and level preparations of a thread, shared since they run one at a time.
struct PrepareWork {
    EnlargedThreshold enlarged;
    std::vector<EnlargedThreshold::RowStats> rows;
};

PrepareWork& prepare_work() {
    thread_local PrepareWork work;
    return work;
}

// Sizes `out` for new contents. Growing past the capacity drops the old pixels first, so the
// old and the new buffer are never held at once.
void reshape(GrayImage& out, int width, int height) {
    const std::size_t n = static_cast<std::size_t>(width) * height;
    if (out.pixels.capacity() < n) {
        std::vector<std::uint8_t>().swap(out.pixels);
    }
    out.width = width;
    out.height = height;
    out.pixels.resize(n);
}

// Row facts of a two-valued image inside a white border: the border rows repeat each other, the first
// row inside and the first row below do not (as far as is known), and `inner(k)` tells for
// inside rows k >= 1.
template <class Inner>
void bordered_facts(RowFacts& facts, int border, int inner_height, Inner&& inner) {
    constexpr std::uint8_t REPEATED = ROW_REPEATS | ROW_TWO_VALUED;
    facts.assign(static_cast<std::size_t>(inner_height) + 2 * border, REPEATED);
    facts[0] = ROW_TWO_VALUED;
    facts[border] = ROW_TWO_VALUED;
    facts[static_cast<std::size_t>(border) + inner_height] = ROW_TWO_VALUED;
    for (int k = 1; k < inner_height; ++k) {
        facts[static_cast<std::size_t>(border) + k] = inner(k) ? REPEATED : ROW_TWO_VALUED;
    }
}

} // namespace

void fill_white_border(GrayImage& out, int border) {
    const std::size_t stride = out.width;
    std::memset(out.pixels.data(), 255, stride * border);
    std::memset(out.pixels.data() + stride * (out.height - border), 255, stride * border);
    for (int y = border; y < out.height - border; ++y) {
        std::uint8_t* row = out.pixels.data() + stride * y;
        std::memset(row, 255, border);
        std::memset(row + out.width - border, 255, border);
    }
}

CropBox exp_crop_box(const std::vector<EnlargedThreshold::RowStats>& rows, int width) {
    CropBox box;
    const int height = static_cast<int>(rows.size());
    int first = -1;
    int last = -1;
    for (int y = 0; y < height; ++y) {
        if (10L * rows[y].black < 7L * width) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    box.top = first < 0 ? 0 : std::max(0, first - 2);
    box.bottom = first < 0 ? height : std::min(height, last + 2);

    first = -1;
    last = -1;
    for (int y = box.top; y < box.bottom; ++y) {
        if (rows[y].first >= 0) {
            first = first < 0 ? rows[y].first : std::min(first, rows[y].first);
            last = std::max(last, rows[y].last);
        }
    }
    box.left = first < 0 ? 0 : std::max(0, first - 20);
    box.right = first < 0 ? width : std::min(width, last + 2);
    return box;
}

CropBox exp_crop_box(const GrayImage& binary) {
    std::vector<EnlargedThreshold::RowStats> rows(binary.height);
    for (int y = 0; y < binary.height; ++y) {
        const std::uint8_t* row = binary.row(y);
        EnlargedThreshold::RowStats& stats = rows[y];
        for (int x = 0; x < binary.width; ++x) {
            if (row[x] == 0) {
                ++stats.black;
                stats.first = stats.first < 0 ? x : stats.first;
                stats.last = x;
            }
        }
    }
    return exp_crop_box(rows, binary.width);
}

CropBox find_exp_crop(const EnlargedThreshold& enlarged, std::vector<EnlargedThreshold::RowStats>& rows) {
    rows.resize(enlarged.height());
    for (int y = 0; y < enlarged.height(); ++y) {
        rows[y] = enlarged.repeats_row_above(y) ? rows[y - 1] : enlarged.row_stats(y);
    }
    return exp_crop_box(rows, enlarged.width());
}

void cut_enlarged(const EnlargedThreshold& enlarged, const CropBox& box, std::uint8_t* dst,
                  std::size_t stride) {
    const std::size_t w = static_cast<std::size_t>(box.right - box.left);
    for (int y = box.top; y < box.bottom; ++y) {
        std::uint8_t* row = dst + static_cast<std::size_t>(y - box.top) * stride;
        if (y > box.top && enlarged.repeats_row_above(y)) {
            std::memcpy(row, row - stride, w);
        } else {
            enlarged.row(y, box.left, box.right, row);
        }
    }
}

void prepare_exp_into(const RgbImage& img, int scale, GrayImage& out, RowFacts* facts) {
    require_capture(img, scale);
    PrepareWork& work = prepare_work();
    EnlargedThreshold& enlarged = work.enlarged;
    enlarged.reset(img, scale, EXP_THRESHOLD);
    const CropBox box = find_exp_crop(enlarged, work.rows);
    const int cw = box.right - box.left;
    const int ch = box.bottom - box.top;
    reshape(out, cw + 2 * EXP_BORDER, ch + 2 * EXP_BORDER);
    fill_white_border(out, EXP_BORDER);
    max_filter_enlarged_into(enlarged, box, &out.at(EXP_BORDER, EXP_BORDER), out.width);
    if (facts != nullptr) {
        // Filtered row k is max(rows k - 1, k, k + 1) (edge rows repeated), so it equals filtered
        // row k - 1 when row k - 2 equals k - 1 and row k + 1 equals k.
        auto same_as_above = [&](int k) {
            return k <= 0 || k >= ch || enlarged.repeats_row_above(box.top + k);
        };
        bordered_facts(*facts, EXP_BORDER, ch,
                       [&](int k) { return same_as_above(k - 1) && same_as_above(k + 1); });
    }
}

void prepare_level_into(const RgbImage& img, int scale, GrayImage& out, RowFacts* facts) {
    require_capture(img, scale);
    EnlargedThreshold& enlarged = prepare_work().enlarged;
    enlarged.reset(img, scale, LEVEL_THRESHOLD);
    reshape(out, enlarged.width() + 2 * LEVEL_BORDER, enlarged.height() + 2 * LEVEL_BORDER);
    fill_white_border(out, LEVEL_BORDER);
    cut_enlarged(enlarged, {0, 0, enlarged.width(), enlarged.height()}, &out.at(LEVEL_BORDER, LEVEL_BORDER),
                 out.width);
    if (facts != nullptr) {
        bordered_facts(*facts, LEVEL_BORDER, enlarged.height(),
                       [&](int k) { return enlarged.repeats_row_above(k); });
    }
}

GrayImage prepare_map(const RgbImage& img, int scale) {
    require_capture(img, scale);
    const GrayImage enhanced = enhance_contrast(to_gray(enlarge_bilinear(img, scale)), MAP_CONTRAST);
    // Above the threshold black, then inverted: the bright text ends white on black.
    const GrayImage text_white = invert(threshold_above_to_black(enhanced, MAP_THRESHOLD));
    return add_white_border(max_filter_3x3(text_white), MAP_BORDER);
}

GrayImage preprocess_image(const RgbImage& img, int scale, std::string_view debug_name) {
    GrayImage out;
    prepare_exp_into(img, scale, out);
    _save_debug(out, debug_name);
    return out;
}

GrayImage preprocess_level_image(const RgbImage& img, int scale) {
    GrayImage out;
    prepare_level_into(img, scale, out);
    _save_debug(out, "level_preprocessed");
    return out;
}

GrayImage preprocess_map_image(const RgbImage& img, int scale) {
    GrayImage out = prepare_map(img, scale);
    _save_debug(out, "map_preprocessed");
    return out;
}

} // namespace ocr
