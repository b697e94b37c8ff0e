#!/usr/bin/python3
"""Times the reference pipeline (Python + Pillow) as a whole poll and stage by stage, on the
reference's own synthetic captures, and prints one JSON object of median milliseconds.

  reference_stages.py REFERENCE_DIR RUNS
"""
import json
import os
import random
import statistics
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[1])
import hud_synth  # noqa: E402
import ref_pipeline as rp  # noqa: E402

RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 15


def median_ms(fn):
    fn()
    times = []
    for _ in range(RUNS):
        t = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t) * 1000.0)
    return statistics.median(times)


rng = random.Random(7)
exp_rgb, _ = hud_synth.make_exp(rng, text="12345678[45.67%]", fill=0.9)
lvl_rgb, _ = hud_synth.make_level(rng, text="123")
labs_e, tm_e = hud_synth.make_templates("exp")
labs_l, tm_l = hud_synth.make_templates("level")
st_e, st_l = rp.stack_templates(tm_e), rp.stack_templates(tm_l)
out = tempfile.mkdtemp()
pe, pl = os.path.join(out, "exp.png"), os.path.join(out, "level.png")

exp_bin = rp.threshold(rp.to_gray(rp.enlarge(exp_rgb)), rp.EXP_THRESHOLD)
exp_cut = rp.crop_text(exp_bin)
exp_filtered = rp.max_filter(exp_cut)
exp_prep = rp.prepare_exp(exp_rgb)
lvl_prep = rp.prepare_level(lvl_rgb)
lvl_bin = rp.threshold(rp.to_gray(rp.enlarge(lvl_rgb)), rp.LEVEL_THRESHOLD)
_, _, segs_e = rp.segment(exp_prep, rp.EXP_MIN_WIDTH)
_, _, segs_l = rp.segment(lvl_prep, rp.LEVEL_MIN_WIDTH)


def poll():
    prep = rp.prepare_exp(exp_rgb)
    rp.save_png(prep, pe)
    _, _, segs = rp.segment(prep, rp.EXP_MIN_WIDTH)
    rp.match(segs, st_e, labs_e)
    prep = rp.prepare_level(lvl_rgb)
    rp.save_png(prep, pl)
    _, _, segs = rp.segment(prep, rp.LEVEL_MIN_WIDTH)
    rp.match(segs, st_l, labs_l)


result = {
    "BM_FullPoll": median_ms(poll),
    "BM_Stage_EnlargeGrayThreshold": median_ms(lambda: (
        rp.threshold(rp.to_gray(rp.enlarge(exp_rgb)), rp.EXP_THRESHOLD),
        rp.threshold(rp.to_gray(rp.enlarge(lvl_rgb)), rp.LEVEL_THRESHOLD))),
    "BM_Stage_Crop": median_ms(lambda: rp.crop_text(exp_bin)),
    "BM_Stage_MaxFilter": median_ms(lambda: rp.max_filter(exp_cut)),
    "BM_Stage_Border": median_ms(lambda: (rp.add_border(exp_filtered), rp.add_border(lvl_bin))),
    "BM_Stage_PngWrite": median_ms(lambda: (rp.save_png(exp_prep, pe), rp.save_png(lvl_prep, pl))),
    # Segmentation up to the column spans (the 60 x 100 resizing belongs to matching).
    "BM_Stage_Segmentation": median_ms(lambda: (
        rp.segment_columns(__import__("numpy").asarray(rp.resize_to_height(exp_prep)), rp.EXP_MIN_WIDTH),
        rp.segment_columns(__import__("numpy").asarray(rp.resize_to_height(lvl_prep)), rp.LEVEL_MIN_WIDTH))),
    "BM_Stage_Matching": median_ms(lambda: (rp.match(segs_e, st_e, labs_e), rp.match(segs_l, st_l, labs_l))),
}
print(json.dumps(result))
