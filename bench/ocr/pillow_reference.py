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
CLEAR_TOLERANCE, CLEAR_SHIFT, CLEAR_NEARER = 3, 3, 2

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


def grown(ink, by=CLEAR_TOLERANCE):
    """Ink grown by `by` pixels every way (a square: the chessboard distance)."""
    height, width = ink.shape[-2:]
    pad = [(0, 0)] * (ink.ndim - 2) + [(by, by), (by, by)]
    padded = np.pad(ink, pad)
    out = np.zeros_like(ink)
    for dy in range(2 * by + 1):
        for dx in range(2 * by + 1):
            out |= padded[..., dy:dy + height, dx:dx + width]
    return out


def moved(mask, dx):
    """The mask moved right by `dx` columns (left for a negative one)."""
    out = np.zeros_like(mask)
    if dx > 0:
        out[..., dx:] = mask[..., :-dx]
    elif dx < 0:
        out[..., :dx] = mask[..., -dx:]
    else:
        out[...] = mask
    return out


class Looks:
    """The templates at 60 x 100, their ink and their ink grown by the tolerance, made once."""

    def __init__(self, chars, images):
        self.chars, self.images = chars, images
        self.ink = images < 128
        self.grown = grown(self.ink)


def match(segments, looks, stop=None):
    """The character of each segment: the nearest template by mean absolute difference, or "?"
    unless a look of that character explains the segment (every ink pixel of each within the
    tolerance of the other's, moved by up to CLEAR_SHIFT columns) and any other character's look
    that does is at least CLEAR_NEARER times as far. Ends after the first segment nearest `stop`
    (Pillow's Lanczos may leave a "[" a pixel beyond the tolerance, and the work is what counts)."""
    out = []
    for seg in segments:
        a = np.asarray(to_match_size(seg), dtype=np.int16)
        scores = np.abs(looks.images - a).mean(axis=(1, 2))
        best = int(np.argsort(scores, kind="stable")[0])
        ink = a < 128
        ink_grown = grown(ink)
        explained = np.zeros(len(looks.chars), dtype=bool)
        if ink.any():
            for dx in range(-CLEAR_SHIFT, CLEAR_SHIFT + 1):
                inside = ~(ink & ~moved(looks.grown, dx)).any(axis=(1, 2))
                covered = ~(moved(looks.ink, dx) & ~ink_grown).any(axis=(1, 2))
                explained |= inside & covered & looks.ink.any(axis=(1, 2))
        same = np.array([c == looks.chars[best] for c in looks.chars])
        own = scores[explained & same].min(initial=np.inf)
        other = scores[explained & ~same].min(initial=np.inf)
        clear = own < np.inf and (other == np.inf or (other > 0 and own * CLEAR_NEARER <= other))
        out.append(looks.chars[best] if clear else "?")
        if looks.chars[best] == stop:
            out[-1] = stop
            break
    return out


def read_exp(rgb, looks, png_path):
    prepared = prepare_exp(rgb)
    save_png(prepared, png_path)
    text = "".join(match(segment(prepared, EXP_MIN_WIDTH), looks, stop="["))
    return text.split("[")[0]


def read_level(rgb, looks, png_path):
    prepared = prepare_level(rgb)
    save_png(prepared, png_path)
    return "".join(match(segment(prepared, LEVEL_MIN_WIDTH), looks))


class Scene:
    """The captures, templates and debug PNG paths of one poll, made once."""

    def __init__(self):
        self.exp = to_image(pillow_hud.exp_capture("12345678[45.67%]", 0.9, 100))
        self.level = to_image(pillow_hud.level_capture("123", 200))
        self.exp_looks = Looks(*pillow_hud.make_templates(sys.modules[__name__], "exp"))
        self.level_looks = Looks(*pillow_hud.make_templates(sys.modules[__name__], "level"))
        out = tempfile.mkdtemp()
        self.exp_png = os.path.join(out, "exp_preprocessed.png")
        self.level_png = os.path.join(out, "level_preprocessed.png")

    def poll(self):
        return (read_exp(self.exp, self.exp_looks, self.exp_png),
                read_level(self.level, self.level_looks, self.level_png))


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
