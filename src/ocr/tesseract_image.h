#pragma once

#include "ocr/image.h"

namespace ocr {

// The prepared map image as Tesseract is given it: dark text on a light ground. The map preparation
// keeps the minimap's polarity, light text in white on a black block inside a white border, and
// Tesseract (4 and later) takes such a block for a picture and finds no text in it. So every pixel
// inside the outer frame of all-white rows and columns is inverted; the frame stays white. An image
// that is white all over comes back unchanged. Pure.
GrayImage dark_text_on_light(const GrayImage& prepared);

// The capture as it is, for a second read when the prepared image gave no text: gray, inverted
// (the minimap's light text dark) and enlarged x3. Large bold letters that the preparation's
// threshold and thickening leave are sometimes no text at all to Tesseract, while the plain
// capture reads. Pure.
GrayImage plain_dark_text(const RgbImage& capture);

} // namespace ocr
