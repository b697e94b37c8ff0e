#!/usr/bin/python3
"""The reading pipeline written with Pillow and numpy, as a player's own script would be, for
side-by-side timing with bench_ocr. Each stage is a function; `poll` is one poll (the EXP and
the level read, each with its prepared-image PNG).

  /usr/bin/python3 pillow_reference.py [RUNS]    prints the poll's median, min and max ms

Pillow's bilinear and Lanczos work in fixed point, so a pixel may differ by one from the C++
path: the figures compare work, not bits (the C++ reference chain in src/ocr/reference is the
exact one).
"""
import os
import statistics
import sys
import tempfile
import time

import numpy as np
from PIL import Image, ImageFilter, ImageOps

import pillow_hud

SCALE = 40
EXP_THRESHOLD, LEVEL_THRESHOLD = 110, 170
BORDER = 40
SEG_HEIGHT = 100
EXP_MIN_WIDTH, LEVEL_MIN_WIDTH = 10, 3
MATCH_SIZE = (60, 100)
UNKNOWN_RATIO, UNKNOWN_SCORE = 0.5, 40.0

_resampling = getattr(Image, "Resampling", Image)
BILINEAR, LANCZOS = _resampling.BILINEAR, _resampling.LANCZOS


def to_image(rgb):
    return Image.fromarray(rgb, "RGB")


def enlarge(rgb, scale=SCALE):
    return rgb.resize((rgb.width * scale, rgb.height * scale), BILINEAR)


def to_gray(img):
    return img.convert("L")  # ITU-R 601-2 luma


def threshold(gray, limit):
    """Above `limit` black, the rest white: the light HUD text turns black on white."""
    return gray.point([0 if v > limit else 255 for v in range(256)])


def crop_text(binary):
    """Rows less than 70 % black are text rows: from two above the first to one below the last;
    then columns holding black: from twenty left of the first to one right of the last."""
    black = np.asarray(binary) == 0
    height, width = black.shape
    text_rows = np.flatnonzero(10 * black.sum(axis=1) < 7 * width)
    top, bottom = 0, height
    if text_rows.size:
        top, bottom = max(0, text_rows[0] - 2), min(height, text_rows[-1] + 2)
    columns = np.flatnonzero(black[top:bottom].any(axis=0))
    left, right = 0, width
    if columns.size:
        left, right = max(0, columns[0] - 20), min(width, columns[-1] + 2)
    return binary.crop((int(left), int(top), int(right), int(bottom)))


def max_filter(img):
    return img.filter(ImageFilter.MaxFilter(3))


def add_border(img, border=BORDER):
    return ImageOps.expand(img, border=border, fill=255)


def save_png(img, path):
    img.save(path)


def prepare_exp(rgb):
    return add_border(max_filter(crop_text(threshold(to_gray(enlarge(rgb)), EXP_THRESHOLD))))


def prepare_level(rgb):
    return add_border(threshold(to_gray(enlarge(rgb)), LEVEL_THRESHOLD))


def to_height(img):
    return img.resize((int(img.width * (SEG_HEIGHT / img.height)), SEG_HEIGHT), LANCZOS)


def _split(dark, begin, end, out):
    """Cuts columns begin..end-1 while wider than 75 at the leftmost minimum of the 7-column
    window sums, searched from w // 5 to w - w // 5 - 1."""
    w = end - begin
    if w <= 0.75 * SEG_HEIGHT:
        out.append((begin, end))
        return
    margin = w // 5
    sums = np.convolve(dark[begin:end], np.ones(7, dtype=np.int64), mode="same")
    cut = margin + int(np.argmin(sums[margin:w - margin]))
    _split(dark, begin, begin + cut, out)
    _split(dark, begin + cut, end, out)


def segment_columns(normalized, min_width):
    """The segments of a height-100 array as (begin, end) columns, left to right."""
    dark = (normalized < 128).sum(axis=0)
    gap = dark < 5
    spans, start = [], None
    for x, is_gap in enumerate(gap):
        if not is_gap and start is None:
            start = x
        elif is_gap and start is not None:
            if x - start >= min_width:
                _split(dark, start, x, spans)
            start = None
    if start is not None:
        _split(dark, start, len(gap), spans)
    return spans


def segment(prepared, min_width):
    normalized = to_height(prepared)
    columns = segment_columns(np.asarray(normalized), min_width)
    return [normalized.crop((b, 0, e, SEG_HEIGHT)) for b, e in columns]


def to_match_size(segment_image):
    return segment_image.resize(MATCH_SIZE, LANCZOS)


def match(segments, templates, chars):
    """The character of each segment: the nearest template by mean absolute difference, or "?"
    when it is not clearly nearer than the second."""
    out = []
    for seg in segments:
        a = np.asarray(to_match_size(seg), dtype=np.int16)
        scores = np.abs(templates - a).mean(axis=(1, 2))
        order = np.argsort(scores, kind="stable")
        best = scores[order[0]]
        second = scores[order[1]] if len(order) > 1 else np.inf
        out.append("?" if best > UNKNOWN_RATIO * second or best > UNKNOWN_SCORE else chars[order[0]])
    return out


def read_exp(rgb, templates, chars, png_path):
    prepared = prepare_exp(rgb)
    save_png(prepared, png_path)
    text = "".join(match(segment(prepared, EXP_MIN_WIDTH), templates, chars))
    return text.split("[")[0]


def read_level(rgb, templates, chars, png_path):
    prepared = prepare_level(rgb)
    save_png(prepared, png_path)
    return "".join(match(segment(prepared, LEVEL_MIN_WIDTH), templates, chars))


class Scene:
    """The captures, templates and debug PNG paths of one poll, made once."""

    def __init__(self):
        self.exp = to_image(pillow_hud.exp_capture("12345678[45.67%]", 0.9, 100))
        self.level = to_image(pillow_hud.level_capture("123", 200))
        self.exp_chars, self.exp_templates = pillow_hud.make_templates(sys.modules[__name__], "exp")
        self.level_chars, self.level_templates = pillow_hud.make_templates(sys.modules[__name__], "level")
        out = tempfile.mkdtemp()
        self.exp_png = os.path.join(out, "exp_preprocessed.png")
        self.level_png = os.path.join(out, "level_preprocessed.png")

    def poll(self):
        return (read_exp(self.exp, self.exp_templates, self.exp_chars, self.exp_png),
                read_level(self.level, self.level_templates, self.level_chars, self.level_png))


def median_ms(fn, runs, warm_up=1):
    for _ in range(warm_up):
        fn()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000.0)
    return statistics.median(times), min(times), max(times)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    scene = Scene()
    read = scene.poll()
    if read != ("12345678", "123"):
        print("warning: the Pillow pipeline read %r" % (read,), file=sys.stderr)
    print("pillow poll ms: median %.2f min %.2f max %.2f" % median_ms(scene.poll, runs, warm_up=3))


if __name__ == "__main__":
    main()
