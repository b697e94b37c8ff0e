"""The pieces the end-to-end run is built from: the X display, the two programs, the pointer and
the keyboard, the history panel (read from the program's log) and the simulator's record of what
it showed."""
import json
import os
import re
import subprocess
import threading
import time

from e2e_platform import platform_for
from fail import Fail
from history_reader import HistoryReader

TRACKER_TITLE = "Velmorra EXP Tracker"
HUD_TITLE = "Velmorra"
# The simulator draws a 1920x1080 game, the size the readers are tuned for; the tracker sits beside it.
SCREEN = "2560x1440x24"
HUD_SIZE = "1920x1080"
# The simulator's start: level 120 digits also cover 121 after the level-up, and this EXP with its
# percentage ("7012348[35.96%]") shows every digit once the bar is drawn. The bar's fill ends left of
# the number for the whole run: where its edge runs through the digits, a digit over the fill and
# the same digit beside it can differ more than two digits do (tools/hud_sim/glyph_distances), and
# with one template a character such readings are refused rather than guessed.
HUD_LEVEL = 120
HUD_EXP = 7012348
# J moves the level there: its "9" is a digit the level templates built at 120 do not have.
JUMP_LEVEL = 129
# The map the simulator starts on; M goes on to the next one of map_names.json. The names of this
# run read as they are drawn on both platforms (some others, drawn by Linux or by Wine, give the
# map reader no text).
HUD_MAP = "Ashford Crossing"
# How often the simulator's EXP grows: a tenth of a second, so that what it shows at any moment is
# within a tenth of a second's EXP of its steady rate, and a row can be held to its truth closely.
TICK_MS = 100
# The colour of the tracker's own title bar (VELMORRA EXP TRACKER) in the default theme.
TITLE_BAR_BG = "#d9a35c"
# Where the tracker window goes: right of the simulator's client area.
TRACKER_X, TRACKER_Y = 1960, 40
# The longest any one step may take before the run fails. Only a bound for a failure: every wait
# ends as soon as its condition holds, so a generous bound costs nothing on a quiet machine.
LIMIT = 90
# Sessions shorter than this are not logged; the run makes each of its sessions longer.
MIN_SESSION_SEC = 3
# The colour of the statistic cards in the default theme.
CARD_BG = "#f5dea8"


def wait_until(what, condition, timeout=LIMIT, step=0.2):
    """Polls `condition` until it returns something true; fails with `what` after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Fail(f"timed out after {timeout}s waiting for {what}")
        time.sleep(step)


class Harness:
    def __init__(self, work, args):
        self.work = work
        self.app = work / args.folder
        self.args = args
        self.platform = platform_for(args)
        self.env = dict(os.environ)
        self.procs = {}
        self.hud_layout = None
        self.hud_origin = None
        self.tracker_wid = None
        self._inset = None
        self._exp_card = None
        self.history = None
        self.regions_set = []  # (configuration key, rectangle dragged) of each region set by hand
        self.started = time.monotonic()

    # --- processes ---

    def start_display(self):
        read_end, write_end = os.pipe()
        self.procs["xvfb"] = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", SCREEN, "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise Fail("Xvfb gave no display number")
        runtime = self.work / "runtime"
        runtime.mkdir(mode=0o700)
        self.env.update(DISPLAY=f":{number}", XDG_RUNTIME_DIR=str(runtime))
        self.env.pop("WAYLAND_DISPLAY", None)
        self.platform.prepare(self.env, self.work)
        # The program's folder: a copy of it with its data, as a player unpacks it.
        self.app.mkdir()
        self.platform.install(self.app)

    def start_hud(self, exp_rate, level=HUD_LEVEL, exp=HUD_EXP, map_name=HUD_MAP):
        args = ["--size", self.args.hud_size, "--exp-rate", exp_rate, "--tick-ms", TICK_MS, "--level", level,
                "--exp", exp, "--map", map_name, "--jump-level", JUMP_LEVEL,
                "--state-file", self.platform.path_arg(self.state_file),
                "--history-file", self.platform.path_arg(self.work / "hud_history.jsonl")]
        cmd = self.platform.command(self.app, self.args.hud_sim, *args)
        proc = subprocess.Popen(cmd, cwd=self.work, env=self.env, stdout=subprocess.PIPE,
                                stderr=open(self.work / "hud_sim.err", "a"), text=True)
        self.procs["hud"] = proc
        line = {}
        reader = threading.Thread(target=lambda: line.setdefault("text", proc.stdout.readline()), daemon=True)
        reader.start()
        reader.join(LIMIT)
        m = re.match(r"layout exp=(\S+) level=(\S+) map=(\S+) client=(\S+)", line.get("text", ""))
        if not m:
            raise Fail(f"hud_sim printed no layout line: {line.get('text')!r}")
        self.hud_layout = {k: tuple(int(v) for v in m.group(i).split(","))
                           for i, k in ((1, "exp"), (2, "level"), (3, "map"))}
        self.hud_wid = self.find_window(HUD_TITLE)
        # Where the client area is on the screen, as the simulator knows it: the X window also
        # holds the frame when Wine draws it.
        self.hud_origin = tuple(int(v) for v in m.group(4).split(","))

    def stop_hud(self):
        proc = self.procs.pop("hud")
        proc.terminate()
        proc.wait(LIMIT)
        wait_until("the simulator's window to go", lambda: not self.visible_windows(HUD_TITLE))

    @property
    def state_file(self):
        return self.work / "hud_state.json"

    def hud_state(self):
        return json.loads(self.state_file.read_text())

    def hud_history(self):
        """Every state the simulator showed, with the moment it began, oldest first."""
        text = (self.work / "hud_history.jsonl").read_text(encoding="utf-8")
        # The last line may be still being written: only whole lines count.
        return [json.loads(line) for line in text.split("\n")[:-1] if line.strip()]

    def start_tracker(self):
        config = {"window_x": TRACKER_X, "window_y": TRACKER_Y, "character_level": HUD_LEVEL,
                  "min_session_sec": MIN_SESSION_SEC, "auto_map": True}
        if self.args.tesseract:
            config["tesseract_path"] = self.args.tesseract
        self.config_path.write_text(json.dumps(config))
        self.tracker_out = self.work / "stdout.txt"
        self.procs["tracker"] = subprocess.Popen(
            self.platform.command(self.app, self.args.exp_tracker), cwd=self.app, env=self.env,
            stdout=open(self.tracker_out, "w"), stderr=open(self.work / "stderr.txt", "w"))
        self.tracker_wid = self.find_window(TRACKER_TITLE)
        # The stored position is the client area's; under Wine the X window also holds the frame.
        x, y, w, h = self.geometry(self.tracker_wid)
        left, top = self.client_inset
        if (x + left, y + top) != (TRACKER_X, TRACKER_Y):
            raise Fail(f"tracker's client area at {x + left},{y + top}, not at the configured "
                       f"{TRACKER_X},{TRACKER_Y}")
        self.history = HistoryReader(self.app / "exp_tracker.log", LIMIT)

    def close_tracker(self):
        """Ends the program: on Linux the way a session manager or a Ctrl+C does, on Windows the
        way a player closes the window."""
        proc = self.procs["tracker"]
        self.platform.close(self, proc)
        try:
            self.tracker_status = proc.wait(LIMIT)
        except subprocess.TimeoutExpired:
            proc.kill()
            raise Fail(f"the program did not end within {LIMIT} s of {self.platform.how_closed}")
        finally:
            self.procs.pop("tracker")

    def stop_all(self):
        for name in ("tracker", "hud", "xvfb"):
            if name == "xvfb":
                self.platform.finish(self.env)
            proc = self.procs.pop(name, None)
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()

    @property
    def config_path(self):
        return self.app / "exp_tracker_config.json"

    def config(self):
        return json.loads(self.config_path.read_text())

    def tracker_stdout(self):
        return self.tracker_out.read_text(encoding="utf-8", errors="replace")

    def dump_for_failure(self):
        if self.history is not None:
            print("history panel as read:\n  " + "\n  ".join(self.history.transcript), flush=True)
        for path in (self.work / "stdout.txt", self.work / "stderr.txt", self.config_path,
                     self.app / "exp_sessions.csv", self.app / "exp_tracker.log"):
            name = path.name
            if path.exists():
                print(f"--- {name}\n{path.read_text(encoding='utf-8', errors='replace')[-3000:]}", flush=True)

    # --- X ---

    def x(self, *args, check=True):
        # A window that closes while a search looks at it ends xdotool with an X error (BadWindow):
        # no answer, so the search is made again. Other commands act, and are never repeated.
        for _ in range(20 if args[0] == "search" else 1):
            result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True)
            if "X Error" not in result.stderr:
                break
        if check and result.returncode != 0:
            raise Fail(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
        return result.stdout

    def visible_windows(self, title):
        out = self.x("search", "--onlyvisible", "--name", f"^{re.escape(title)}$", check=False)
        return [int(w) for w in out.split()]

    def find_window(self, title, timeout=LIMIT):
        return wait_until(f"the window '{title}'", lambda: (self.visible_windows(title) or [None])[0], timeout)

    def geometry(self, wid):
        out = self.x("getwindowgeometry", "--shell", wid)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def screenshot(self, path, crop=None):
        cmd = ["import", "-window", "root"]
        if crop:
            x, y, w, h = crop
            cmd += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        subprocess.run(cmd + [str(path)], env=self.env, check=True)

    def window_shot(self, path):
        x, y, w, h = self.geometry(self.tracker_wid)
        path.parent.mkdir(parents=True, exist_ok=True)
        self.screenshot(path, (x, y, w, h))

    def drag(self, x1, y1, x2, y2):
        """A press, a movement in a few steps and a release, like a hand on the mouse; each step
        waits until the pointer is there."""
        self.x("mousemove", "--sync", x1, y1)
        self.x("mousedown", 1)
        for step in range(1, 5):
            self.x("mousemove", "--sync", x1 + (x2 - x1) * step // 4, y1 + (y2 - y1) * step // 4)
        self.x("mouseup", 1)

    def click(self, x, y):
        self.x("mousemove", x, y)
        self.x("click", 1)

    def keys(self, *names, window=None):
        if window is None:
            self.x("key", "--delay", 80, *names)
        else:
            self.x("key", "--window", window, "--delay", 80, *names)

    @property
    def client_inset(self):
        """How far the tracker's client area lies inside its X window, (left, top); the frame's right
        and bottom edges are as wide as its left one. Nothing on Linux, where the X window is the
        client area; under Wine, which draws the Windows frame into the X window, its caption and
        border: measured once, by the title bar's colour, when nothing covers the window."""
        if self._inset is None:
            self._inset = (0, 0) if not self.platform.framed else wait_until(
                "the tracker's title bar in full view", self._measure_inset)
        return self._inset

    def _measure_inset(self):
        shot = self.work / "inset.png"
        self.window_shot(shot)
        out = subprocess.run(
            ["convert", str(shot), "-fill", "black", "+opaque", TITLE_BAR_BG, "-fill", "white", "-opaque",
             TITLE_BAR_BG, "-format", "%w %@", "info:"], capture_output=True, text=True, check=True).stdout
        m = re.match(r"(\d+) (\d+)x\d+\+(\d+)\+(\d+)", out)
        if not m:
            return None
        window_width, bar_width, left, top = map(int, m.groups())
        # The bar spans the client area's width: with equal margins on both sides it is all in view.
        return (left, top) if bar_width == window_width - 2 * left else None

    def tracker_point(self, dx, dy):
        """A point of the tracker's client area by its offset from the top-left (negative: from the
        far edges)."""
        x, y, w, h = self.geometry(self.tracker_wid)
        left, top = self.client_inset
        x, y, w, h = x + left, y + top, w - 2 * left, h - top - left
        return (x + dx if dx >= 0 else x + w + dx), (y + dy if dy >= 0 else y + h + dy)

    def client_pixels(self, rect):
        """The raw pixels of a rectangle of the tracker's client area (x, y, width, height), for
        telling whether what it shows has changed."""
        x, y = self.tracker_point(rect[0], rect[1])
        cmd = ["import", "-window", "root", "-crop", f"{rect[2]}x{rect[3]}+{x}+{y}", "+repage", "rgb:-"]
        return subprocess.run(cmd, env=self.env, capture_output=True, check=True).stdout

    def exp_card(self):
        """The pixels of the CURRENT EXP card, which the tracker redraws with every accepted
        reading of a new EXP value."""
        if self._exp_card is None:
            self._exp_card = self._find_exp_card()
        return self.client_pixels(self._exp_card)

    def _find_exp_card(self):
        """The CURRENT EXP card's rectangle in the client area: the bottom right one of the four
        statistic cards, found by their colour."""
        shot = self.work / "cards.png"
        self.window_shot(shot)
        out = subprocess.run(
            ["convert", str(shot), "-fill", "black", "+opaque", CARD_BG, "-fill", "white", "-opaque", CARD_BG,
             "-define", "connected-components:verbose=true", "-define", "connected-components:area-threshold=2000",
             "-connected-components", "4", "null:"], capture_output=True, text=True, check=True).stdout
        cards = [tuple(map(int, m.groups())) for m in
                 re.finditer(r"(\d+)x(\d+)\+(\d+)\+(\d+) \S+ \d+ (?:srgb|gray)\(255(?:,255,255)?\)", out)]
        if len(cards) != 4:
            raise Fail(f"found {len(cards)} statistic cards instead of 4: {out}")
        w, hh, x, y = max(cards, key=lambda c: (c[3], c[2]))
        left, top = self.client_inset
        return x - left, y - top, w, hh

    def hud_rect(self, name):
        """A rectangle the simulator draws, in screen pixels: (left, top, width, height)."""
        l, t, w, h = self.hud_layout[name]
        return self.hud_origin[0] + l, self.hud_origin[1] + t, w, h
