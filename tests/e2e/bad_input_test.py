#!/usr/bin/env python3
"""The Windows program meets bad files as a player's folder may hold them, under Wine: each case
is a fresh copy of the programs' folder, named outside every ANSI code page, that the program
starts from, and what it says and leaves behind is checked.

Usage: bad_input_test.py EXP_TRACKER HUD_SIM DATA_DIR --wine RUN_IN_WINE --wineprefix DIR
                         [--folder NAME]

  corrupt_config     the configuration is not JSON: moved aside byte for byte, defaults used (and
                     with them the Tesseract shipped in the folder)
  missing_data       no EXP table and no map-name list: the EXP table's error names the file
  log_unwritable     a folder where the log should be: "Cannot Start", then the end, with the reason
  deep_folder        a folder path longer than MAX_PATH (260): the program starts and ends normally
  tesseract_missing  the shipped Tesseract removed and none installed: "Tesseract Not Found" and
                     its lines at start, then READ MAP says why it read nothing
Skipped (77) like e2e_test.py when the Windows programs are not built.
"""
import argparse
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from e2e_lib import LIMIT, TRACKER_TITLE, Harness, wait_until
from e2e_platform import SHIPPED_TESSERACT_DIR, windows_build_missing
from e2e_steps import READ_MAP
from fail import Fail
from history_reader import HistoryReader

BANNER = "[INFO] \u2500\u2500 Velmorra EXP Tracker v"


def messages(folder):
    """The log's lines without their time stamps."""
    text = (folder / "exp_tracker.log").read_bytes().decode("utf-8")
    return [line.split(" ", 2)[-1] for line in text.split("\r\n") if line]


def fresh_folder(h, name, data=True):
    folder = h.work / name
    folder.mkdir(parents=True)
    h.platform.install(folder)
    if not data:
        for file in ("exp_table.json", "map_names.json"):
            (folder / file).unlink()
    return folder


def write_config(folder, config=None):
    (folder / "exp_tracker_config.json").write_text(json.dumps(config or {}))


def start(h, folder):
    return subprocess.Popen(h.platform.command(folder, h.args.exp_tracker), cwd=folder, env=h.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def run_and_close(h, folder, box=None, then=None):
    """Starts the program, waits for its window (and the box titled `box`, which it dismisses), does
    `then` with the harness if given, and closes the program as a player does."""
    proc = start(h, folder)
    try:
        h.tracker_wid = h.find_window(TRACKER_TITLE)
        if box:
            shown = h.find_window(box)
            x, y, w, hh = h.geometry(shown)
            h.click(x + w // 2, y + hh - 22)  # OK, centred at the bottom
            wait_until(f"the box \"{box}\" to close", lambda: not h.visible_windows(box))
        if then:
            then(h)
        h.platform.close(h, proc)
        status = proc.wait(LIMIT)
    finally:
        if proc.poll() is None:
            proc.kill()
    if status != 0:
        raise Fail(f"exit status {status}: {proc.stderr.read().decode('utf-8', 'replace')}")
    if (folder / "exp_tracker.lock").exists():
        raise Fail("the lock file is still there")
    wait_until("the window to go", lambda: not h.visible_windows(TRACKER_TITLE))
    lines = messages(folder)
    if not lines or not lines[0].startswith(BANNER):
        raise Fail(f"the log does not start with the banner: {lines[:3]}")
    return lines


def errors(lines):
    return [line for line in lines if line.startswith("[ERROR]")]


def corrupt_config(h):
    folder = fresh_folder(h, "corrupt_config/" + h.args.folder)
    write_config(folder)
    broken = b'{"window_x": 10, \xff oops'
    (folder / "exp_tracker_config.json").write_bytes(broken)
    lines = run_and_close(h, folder)
    if (folder / "exp_tracker_config.json.corrupt").read_bytes() != broken:
        raise Fail("the unreadable configuration was not kept byte for byte")
    json.loads((folder / "exp_tracker_config.json").read_text())  # the defaults, saved on close
    unreadable = [line for line in errors(lines) if line.startswith("[ERROR] Config file was unreadable (")]
    if len(unreadable) != 1 or not unreadable[0].endswith("); backed up to exp_tracker_config.json.corrupt"):
        raise Fail(f"log lines: {lines}")
    others = set(errors(lines)) - set(unreadable)
    if others:
        raise Fail(f"unexpected errors: {sorted(others)}")
    # The defaults name no tesseract_path, and none is installed: the one beside the program is used.
    shipped = f"[INFO] Using tesseract at: {h.platform.tesseract_used(folder)}"
    if shipped not in lines:
        raise Fail(f"no line '{shipped}' in {lines}")


def missing_data(h):
    folder = fresh_folder(h, "missing_data/" + h.args.folder, data=False)
    write_config(folder)
    lines = run_and_close(h, folder)
    table = h.platform.path_arg(folder / "exp_table.json")
    if not lines[1].startswith(f"[ERROR] Could not load EXP table from {table}: "):
        raise Fail(f"the line after the banner is {lines[1]!r}, not the EXP table's error naming {table}")
    if len(errors(lines)) != 1:
        raise Fail(f"unexpected errors: {errors(lines)}")


def log_unwritable(h):
    folder = fresh_folder(h, "log_unwritable/" + h.args.folder)
    write_config(folder)
    (folder / "exp_tracker.log").mkdir()
    before = sorted(p.name for p in folder.iterdir())
    proc = start(h, folder)
    try:
        # The player is told in a box, which ends the program once dismissed.
        box = h.find_window("Cannot Start")
        h.x("windowfocus", "--sync", box)
        h.keys("Return")
        status = proc.wait(LIMIT)
    except (Fail, subprocess.TimeoutExpired):
        proc.kill()
        raise Fail("the program did not show \"Cannot Start\" and end although its log cannot be opened")
    err = proc.stderr.read().decode("utf-8", "replace")
    log = h.platform.path_arg(folder / "exp_tracker.log")
    if status == 0 or f"Cannot open the log file {log}: " not in err:
        raise Fail(f"exit status {status}, standard error {err!r}")
    after = sorted(p.name for p in folder.iterdir())
    if after != before:
        raise Fail(f"the start left {sorted(set(after) - set(before))} behind")


def deep_folder(h):
    # Each level 50 characters: the log file's Windows path comes out far beyond 260.
    name = Path(*[f"{i:02d}-" + "d" * 47 for i in range(6)]) / h.args.folder
    folder = fresh_folder(h, "deep_folder" / name)
    if len(h.platform.path_arg(folder / "exp_tracker.log")) <= 260:
        raise Fail("the deep folder is not deep enough")
    write_config(folder)
    lines = run_and_close(h, folder)
    if errors(lines):
        raise Fail(f"unexpected errors: {errors(lines)}")


def tesseract_missing(h):
    folder = fresh_folder(h, "tesseract_missing/" + h.args.folder)
    shutil.rmtree(folder / SHIPPED_TESSERACT_DIR)
    # Any rectangle of the screen: it is captured, and Tesseract is what the read then lacks.
    write_config(folder, {"map_region": {"left": 0, "top": 0, "width": 200, "height": 20}})
    history = HistoryReader(folder / "exp_tracker.log", LIMIT)

    def read_map(h):
        history.expect(["Tesseract not found \u2014 map name detection disabled (optional install)."])
        h.click(*h.tracker_point(*READ_MAP))
        history.expect(["Map read error: tesseract is not installed or it's not in your PATH"])

    lines = run_and_close(h, folder, "Tesseract Not Found", read_map)
    expected = ["[ERROR] Tesseract not found in config, common paths, or PATH", "[ERROR] Map read failed"]
    if errors(lines) != expected:
        raise Fail(f"errors {errors(lines)}, expected {expected}")


CASES = [corrupt_config, missing_data, log_unwritable, deep_folder, tesseract_missing]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exp_tracker")
    parser.add_argument("hud_sim")
    parser.add_argument("data_dir")
    parser.add_argument("--wine", required=True)
    parser.add_argument("--wineprefix", required=True)
    parser.add_argument("--folder", default="Spieler \u00dcn\u00efc\u00f8d\u00e9 \u7d4c\u9a13")
    args = parser.parse_args()
    status = windows_build_missing(args)
    if status is not None:
        return status

    with tempfile.TemporaryDirectory(prefix="expt_bad_input_") as work:
        h = Harness(Path(work), args)
        failed = []
        try:
            h.start_display()
            for case in CASES:
                try:
                    case(h)
                    print(f"{case.__name__}: ok", flush=True)
                except Fail as e:
                    print(f"{case.__name__}: FAIL: {e}", file=sys.stderr, flush=True)
                    failed.append(case.__name__)
        except Fail as e:
            print(f"FAIL: {e}", file=sys.stderr)
            return 1
        finally:
            h.stop_all()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
