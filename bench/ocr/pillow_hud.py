#!/usr/bin/python3
"""Synthetic HUD captures and templates for the Pillow reading pipeline (pillow_reference.py).

The captures are drawn like the C++ benchmark's (tests/ocr/synthetic_hud.cpp): a 5 x 7 bitmap
font whose cells cover screen pixels by area, so text edges are anti-aliased, over a dark
ground with a little noise per channel. The EXP bar is 228 x 15 with a bright gauge band in its
top two rows; the level box is 86 x 42 with larger digits. Templates are cut from captures of
one character by the pipeline itself, as the template builder cuts them.
"""
import math

import numpy as np

GLYPH_W, GLYPH_H = 5, 7
GLYPHS = {
    "0": " ### #   ##  ### # ###  ##   # ### ",
    "1": "  #   ##    #    #    #    #   ### ",
    "2": " ### #   #    #   #   #   #   #####",
    "3": "#####   #   #     #     ##   # ### ",
    "4": "   #   ##  # # #  # #####   #    # ",
    "5": "######    ####     #    ##   # ### ",
    "6": "  ##  #   #    #### #   ##   # ### ",
    "7": "#####    #   #   #   #    #    #   ",
    "8": " ### #   ##   # ### #   ##   # ### ",
    "9": " ### #   ##   # ####    #   #  ##  ",
    "[": " ###  #    #    #    #    #    ### ",
    "]": " ###    #    #    #    #    #  ### ",
    ".": "                          ##   ##  ",
    "%": "##   ##  #   #   #   #   #  ##   ##",
}

EXP_SIZE = (228, 15)
LEVEL_SIZE = (86, 42)


def draw_text(size, text, cell, x, y, fg, bg, noise=3, seed=1):
    """A width x height RGB array with `text` drawn from `x`, `y` (screen pixels, fractional)."""
    width, height = size
    coverage = np.zeros((height, width))
    for ch in text:
        bits = GLYPHS.get(ch)
        if bits is not None:
            for gy in range(GLYPH_H):
                for gx in range(GLYPH_W):
                    if bits[gy * GLYPH_W + gx] != "#":
                        continue
                    x0, y0 = x + gx * cell, y + gy * cell
                    x1, y1 = x0 + cell, y0 + cell
                    for py in range(max(0, int(y0)), min(height, math.ceil(y1))):
                        h = min(py + 1, y1) - max(py, y0)
                        for px in range(max(0, int(x0)), min(width, math.ceil(x1))):
                            coverage[py, px] += h * (min(px + 1, x1) - max(px, x0))
        x += (GLYPH_W + 1) * cell
    a = np.minimum(coverage, 1.0)[:, :, None]
    fg = np.array(fg, dtype=np.float64)
    bg = np.array(bg, dtype=np.float64)
    jitter = np.random.default_rng(seed).integers(-noise, noise + 1, size=(height, width, 3))
    return np.clip(np.rint(bg + a * (fg - bg) + jitter), 0, 255).astype(np.uint8)


def exp_capture(text, fill, seed=1):
    """The EXP bar of a 1920 x 1080 client, its gauge filled to `fill` (0..1)."""
    rgb = draw_text(EXP_SIZE, text, 1.3, 20.25, 3.5, (235, 235, 230), (30, 28, 35), seed=seed)
    rgb[0:2, 0:int(fill * EXP_SIZE[0])] = (230, 200, 40)
    return rgb


def level_capture(text, seed=1):
    """The level box of a 1920 x 1080 client."""
    return draw_text(LEVEL_SIZE, text, 3.6, 10.4, 8.3, (235, 235, 230), (40, 38, 52), seed=seed)


def make_templates(pipeline, kind):
    """(characters, 60 x 100 uint8 arrays): the widest segment of each one-character capture."""
    chars = "0123456789[" if kind == "exp" else "0123456789"
    templates = []
    for ch in chars:
        if kind == "exp":
            prepared = pipeline.prepare_exp(pipeline.to_image(exp_capture(ch, 1.0, 7)))
            segments = pipeline.segment(prepared, pipeline.EXP_MIN_WIDTH)
        else:
            prepared = pipeline.prepare_level(pipeline.to_image(level_capture(ch, 7)))
            segments = pipeline.segment(prepared, pipeline.LEVEL_MIN_WIDTH)
        widest = max(segments, key=lambda s: s.width)
        templates.append(np.asarray(pipeline.to_match_size(widest)))
    return list(chars), np.stack(templates).astype(np.int16)
