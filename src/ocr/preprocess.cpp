/*
 * Turns small screen captures into enlarged black-and-white images for text recognition. The EXP
 * and level variants work on run images held in a PrepareWork, while the map variant goes through
 * full gray images. The prepare functions do the image work alone; the preprocess functions call
 * them, save the result as a debug image and return it as gray pixels.
 */
#include "ocr/preprocess.h"

#include <stdexcept>

#include "ocr/debug_images.h"
#include "ocr/image_ops.h"
#include "ocr/prepare_steps.h"

namespace ocr {
namespace {

// The pixel buffer must be exactly three bytes per pixel with no row padding. Widening the width
// first keeps the product from overflowing int.
void require_capture(const RgbImage& img, int scale) {
    if (img.width < 1 || img.height < 1 ||
        img.pixels.size() != static_cast<std::size_t>(img.width) * img.height * 3) {
        throw std::invalid_argument("the capture is empty or damaged");
    }
    if (scale < 1) {
        throw std::invalid_argument("enlargement factor must be at least 1");
    }
}

} // namespace

// Each step reads the image the previous one left in `work`, so the order is fixed and one `work`
// must not serve two calls at once. The border comes last, so neither the crop nor the filter sees
// it.
void prepare_exp_runs(const RgbImage& img, int scale, PrepareWork& work, RunImage& out) {
    require_capture(img, scale);
    work.enlarged.reset(img, scale, EXP_THRESHOLD);
    work.enlarged.write_runs(work.binary);
    crop_runs(work.binary, exp_crop_box(work.binary), work.cropped);
    max_filter_runs(work.cropped, work.filtered);
    add_white_border_runs(work.filtered, EXP_BORDER, out);
}

// There is no crop or filter here, so work.cropped and work.filtered keep whatever an earlier call
// left in them.
void prepare_level_runs(const RgbImage& img, int scale, PrepareWork& work, RunImage& out) {
    require_capture(img, scale);
    work.enlarged.reset(img, scale, LEVEL_THRESHOLD);
    work.enlarged.write_runs(work.binary);
    add_white_border_runs(work.binary, LEVEL_BORDER, out);
}

GrayImage prepare_exp(const RgbImage& img, int scale) {
    PrepareWork work;
    RunImage out;
    prepare_exp_runs(img, scale, work, out);
    return out.to_gray();
}

GrayImage prepare_level(const RgbImage& img, int scale) {
    PrepareWork work;
    RunImage out;
    prepare_level_runs(img, scale, work, out);
    return out.to_gray();
}

GrayImage prepare_map(const RgbImage& img, int scale) {
    require_capture(img, scale);
    const GrayImage enhanced = enhance_contrast(to_gray(enlarge_bilinear(img, scale)), MAP_CONTRAST);
    // Above the threshold black, then inverted: the bright text ends white on black.
    const GrayImage text_white = invert(threshold_above_to_black(enhanced, MAP_THRESHOLD));
    // The text is white at this point, so the maximum filter thickens its strokes; before the
    // inversion it would thin them.
    return add_white_border(max_filter_3x3(text_white), MAP_BORDER);
}

GrayImage preprocess_image(const RgbImage& img, int scale, std::string_view debug_name) {
    PrepareWork work;
    RunImage out;
    prepare_exp_runs(img, scale, work, out);
    // The debug image is saved from the runs, before they are expanded to gray pixels.
    save_debug_image(out, debug_name);
    return out.to_gray();
}

GrayImage preprocess_level_image(const RgbImage& img, int scale) {
    PrepareWork work;
    RunImage out;
    prepare_level_runs(img, scale, work, out);
    save_debug_image(out, "level_preprocessed");
    return out.to_gray();
}

GrayImage preprocess_map_image(const RgbImage& img, int scale) {
    GrayImage out = prepare_map(img, scale);
    _save_debug(out, "map_preprocessed");
    return out;
}

} // namespace ocr
