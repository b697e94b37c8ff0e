#!/usr/bin/env python3
"""The whole program as a player uses it: the tracker follows the HUD simulator on an X display of
its own, driven with xdotool, and what it shows and writes is compared with what the simulator drew.

Usage: e2e_test.py EXP_TRACKER HUD_SIM DATA_DIR [--through STAGE] [--shot FILE] [--hud-size WxH]
                   [--folder NAME] [--tesseract PATH] [--wine RUN_IN_WINE --wineprefix DIR]

STAGE is how far the run goes; each starts with the EXP and level regions auto-detected from the
simulator's window and ends by closing the program with SIGTERM and checking what it left behind:
  map_region  drag the map region (SET MAP)
  map_reads   that, then READ MAP, next map, READ MAP while idle, with no EXP region yet
  regions     drag the map, EXP and level regions (the last two from the gear menu)
  templates   the regions, then the templates built with the builder from the live HUD
  tracking    the whole flow (the default): START, EXP rising, the map read by itself, a level-up,
              a map change behind a loading screen entered without READ MAP, a loading screen on
              the same map, READ MAP, a level-up to a level with a digit the level templates lack
              (followed by the drop of the EXP, then labelled while tracking, which corrects the
              level), STOP, and the session rows compared with what the simulator showed: each
              row's level, and its rate within 2 % of the simulator's (give or take what the
              harness cannot see of when the readings were captured)
--shot writes a picture of the main window beside the simulator: while tracking in the whole
flow, else at the end of the stage.
--folder names the programs' folder (default "app"); --tesseract is written to the configuration
as tesseract_path.
--wine runs EXP_TRACKER and HUD_SIM as Windows programs (.exe, with the DLLs, Qt's plugin folders
and the shipped Tesseract beside them, which reads the maps) through RUN_IN_WINE, in the Wine
prefix DIR, and closes the tracker with Alt+F4. When the two programs are not built, the run is
skipped (status 77), unless EXPT_REQUIRE_WINDOWS_BUILD is set in the environment: then that is a
failure.

The history panel is read exactly from the program's log, which gets each of its lines. Every
wait ends on what the window, the log or the simulator shows, never after a set time or a number
of the simulator's ticks; a session lasts long enough because the run waits for readings the
tracker accepted.
"""
import argparse
import sys
import tempfile
import time
from pathlib import Path

from e2e_lib import HUD_SIZE, Harness
from e2e_platform import windows_build_missing
from fail import Fail
from e2e_steps import (auto_detected, build_templates, check_after_close, check_sessions, read_maps_untrained, set_exp_level_regions,
                       set_map_region, track)

# What each stage does after the start, in order.
STAGES = {
    "map_region": [auto_detected, set_map_region],
    "map_reads": [auto_detected, set_map_region, read_maps_untrained],
    "regions": [auto_detected, set_map_region, set_exp_level_regions],
    "templates": [auto_detected, set_map_region, set_exp_level_regions, build_templates],
    "tracking": [auto_detected, set_map_region, set_exp_level_regions, build_templates, track],
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exp_tracker")
    parser.add_argument("hud_sim")
    parser.add_argument("data_dir")
    parser.add_argument("--through", choices=list(STAGES), default="tracking")
    parser.add_argument("--shot")
    parser.add_argument("--hud-size", default=HUD_SIZE, help="the simulator's client size, at most 1920x1080")
    parser.add_argument("--folder", default="app")
    parser.add_argument("--tesseract")
    parser.add_argument("--wine")
    parser.add_argument("--wineprefix")
    args = parser.parse_args()
    if args.wine:
        if not args.wineprefix:
            parser.error("--wine needs --wineprefix")
        status = windows_build_missing(args)
        if status is not None:
            return status

    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="expt_e2e_") as work:
        h = Harness(Path(work), args)
        try:
            h.start_display()
            h.start_hud(exp_rate=0)
            h.start_tracker()
            sessions = None  # the rows the tracking stage expects
            for step in STAGES[args.through]:
                sessions = step(h)
            if args.shot and sessions is None:
                h.window_shot(Path(args.shot))
            h.close_tracker()
            check_after_close(h)
            if sessions is not None:
                check_sessions(h, sessions)
        except Fail as e:
            print(f"FAIL: {e}", file=sys.stderr)
            h.dump_for_failure()
            return 1
        finally:
            h.stop_all()
    print(f"e2e ({h.platform.name}): passed through '{args.through}' in {time.monotonic() - started:.0f}s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
