#!/usr/bin/python3
"""Times the Pillow reading pipeline (pillow_reference.py) as a whole poll and stage by stage,
on the same kind of captures as bench_ocr, and prints one JSON object of median milliseconds
keyed by bench_ocr's benchmark names.

  /usr/bin/python3 reference_stages.py [RUNS]
"""
import json
import sys

import numpy as np

import pillow_reference as pr

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 15


def median(fn):
    return pr.median_ms(fn, RUNS)[0]


scene = pr.Scene()
exp_binary = pr.threshold(pr.to_gray(pr.enlarge(scene.exp)), pr.EXP_THRESHOLD)
level_binary = pr.threshold(pr.to_gray(pr.enlarge(scene.level)), pr.LEVEL_THRESHOLD)
exp_cut = pr.crop_text(exp_binary)
exp_filtered = pr.max_filter(exp_cut)
exp_prepared = pr.prepare_exp(scene.exp)
level_prepared = pr.prepare_level(scene.level)
exp_segments = pr.segment(exp_prepared, pr.EXP_MIN_WIDTH)
level_segments = pr.segment(level_prepared, pr.LEVEL_MIN_WIDTH)

result = {
    "BM_FullPoll": median(scene.poll),
    "BM_Stage_EnlargeGrayThreshold": median(lambda: (
        pr.threshold(pr.to_gray(pr.enlarge(scene.exp)), pr.EXP_THRESHOLD),
        pr.threshold(pr.to_gray(pr.enlarge(scene.level)), pr.LEVEL_THRESHOLD))),
    "BM_Stage_Crop": median(lambda: pr.crop_text(exp_binary)),
    "BM_Stage_MaxFilter": median(lambda: pr.max_filter(exp_cut)),
    "BM_Stage_Border": median(lambda: (pr.add_border(exp_filtered), pr.add_border(level_binary))),
    "BM_Stage_PngWrite": median(lambda: (pr.save_png(exp_prepared, scene.exp_png),
                                         pr.save_png(level_prepared, scene.level_png))),
    # Up to the column spans, as bench_ocr's stage; resizing to 60 x 100 belongs to matching.
    "BM_Stage_Segmentation": median(lambda: (
        pr.segment_columns(np.asarray(pr.to_height(exp_prepared)), pr.EXP_MIN_WIDTH),
        pr.segment_columns(np.asarray(pr.to_height(level_prepared)), pr.LEVEL_MIN_WIDTH))),
    "BM_Stage_Matching": median(lambda: (
        pr.match(exp_segments, scene.exp_looks, stop="["),
        pr.match(level_segments, scene.level_looks))),
}
print(json.dumps(result))
