"""What the player does, step by step, and what is checked after each step."""
import csv
import json
import threading
import time
from pathlib import Path

from e2e_lib import HUD_LEVEL, TRACKER_X, TRACKER_Y, wait_until
from fail import Fail
from history_reader import read_text, similar

# Window offsets (negative: from the right or bottom edge) of the buttons in the default theme.
GEAR = (-41, 15)
SET_MAP = (43, -151)
READ_MAP = (118, -151)
START = (36, -125)
STOP = (90, -125)
# EXP per second while tracking: every value the simulator shows is then a multiple of it away
# from the start, which makes misreads stand out.
EXP_RATE = 12345
KEY_NAMES = {"[": "bracketleft", "]": "bracketright", ".": "period", "%": "percent"}


def region_json(rect):
    return dict(zip(("left", "top", "width", "height"), rect))


# --- 1. Regions ---

def auto_detected(h):
    """The tracker finds the simulator's window by its title and places the EXP and level regions."""
    exp, level = h.hud_rect("exp"), h.hud_rect("level")
    # "Ready." and "Startup: game window detected" may scroll out of the panel before the first look.
    h.history.expect([f"Auto-detected regions from 'Velmorra' window ({h.args.hud_size}). Check with debug images.",
                      "EXP region: ({},{}) {}x{}".format(*exp), "Level region: ({},{}) {}x{}".format(*level),
                      "No templates found \u2014 use \u2699 > Rebuild Templates to create them."])
    cfg = h.config()
    if (cfg.get("capture_region"), cfg.get("level_region")) != (region_json(exp), region_json(level)):
        raise Fail(f"auto-detected regions {cfg.get('capture_region')}, {cfg.get('level_region')}; "
                   f"the simulator draws at {exp}, {level}")
    close_template_notices(h)


def close_template_notices(h):
    """The "Missing Templates" notice (shown at start and again after the auto-detection) stays
    until its OK button is pressed."""
    h.find_window("Missing Templates", timeout=10)
    for _ in range(5):
        notices = h.visible_windows("Missing Templates")
        if not notices:
            return
        x, y, w, hh = h.geometry(notices[-1])
        h.click(x + w // 2, y + hh - 22)  # OK, centred at the bottom
        wait_until("the notice to close", lambda: notices[-1] not in h.visible_windows("Missing Templates"), 10)
    raise Fail("the \"Missing Templates\" notices do not close")


def set_map_region(h):
    h.click(*h.tracker_point(*SET_MAP))
    drag_region(h, "map", "map_region", "Drag to select the map name region...", "Map region")


def set_exp_level_regions(h):
    # "Reset Regions" is the gear menu's third entry; in its cascade "Set EXP Region" and
    # "Set LVL Region" follow "Auto-detect" and a separator.
    open_gear_menu(h, 3, 1)
    drag_region(h, "exp", "capture_region", "Drag to select the EXP number region...", "EXP region")
    open_gear_menu(h, 3, 2)
    drag_region(h, "level", "level_region", "Drag to select the level region...", "Level region")


def open_gear_menu(h, entry_downs, cascade_downs=None):
    """Clicks the gear and picks an entry with the keyboard: Down `entry_downs` times, or for a
    cascade also Right and Down `cascade_downs` times in it, then Return."""
    # The keys go to the focused window: after an overlay closes, Wine leaves the focus nowhere.
    h.x("windowfocus", "--sync", h.tracker_wid)
    shown = more_windows(h, len(tracker_windows(h)), lambda: h.click(*h.tracker_point(*GEAR)))
    h.keys(*["Down"] * entry_downs)
    if cascade_downs is not None:
        more_windows(h, shown, lambda: h.keys("Right"))
        h.keys(*["Down"] * cascade_downs)
    h.keys("Return")


def more_windows(h, count, action):
    """Does `action` and waits until the tracker shows more than `count` windows (a menu opened)."""
    action()
    try:
        return wait_until("a menu", lambda: (lambda n: n if n > count else 0)(len(tracker_windows(h))), 10)
    except Fail as e:
        names = [h.x("getwindowname", w, check=False).strip() for w in tracker_windows(h)]
        raise Fail(f"{e}; the tracker shows {count} windows before and now {names}")


def tracker_windows(h):
    # By the process that owns the main window: under Wine that is not the process started.
    pid = h.x("getwindowpid", h.tracker_wid).strip()
    return h.x("search", "--onlyvisible", "--pid", pid, check=False).split()


def drag_region(h, hud_name, key, first_line, label):
    overlay = h.find_window("Select region", timeout=15)
    left, top, width, height = h.hud_rect(hud_name)
    # The selector takes nothing of 10 px or less on a side: on a small HUD a player drags a little
    # more around the text, which the readers cut away again.
    if height <= 10:
        top, height = top - (12 - height) // 2, 12
    h.drag(left, top, left + width, top + height)
    wait_until("the overlay to close", lambda: overlay not in h.visible_windows("Select region"), 10)
    h.find_window("Velmorra EXP Tracker", timeout=10)
    h.history.expect([first_line, f"{label} saved: ({left},{top}) {width}x{height}px"])
    saved = h.config().get(key)
    if saved != region_json((left, top, width, height)):
        raise Fail(f"{key} in the configuration file is {saved}, dragged {(left, top, width, height)}")
    h.regions_set.append((key, (left, top, width, height)))


# --- 2. Templates ---

def build_templates(h):
    """Gear menu -> "Rebuild Templates": both phases, labelling each segment with its character."""
    state = h.hud_state()
    fill = state["exp"] / exp_needed(h, state["level"])
    exp_text = "%d[%.2f%%]" % (state["exp"], fill * 100)
    open_gear_menu(h, 2)
    h.history.expect(["Opening template builder..."])
    label_segments(h, "exp", "Step 1 of 2 \u2014 EXP templates", exp_text)
    label_segments(h, "level", "Step 2 of 2 \u2014 Level templates", str(state["level"]))
    wait_until("the builder's \"Done.\"", lambda: "Done." in h.tracker_stdout().splitlines(), 20)
    # The EXP set loads the digits and "["; the level set the digits of the level shown.
    h.history.expect([f"Templates reloaded (EXP: 11, Level: {len(set(str(state['level'])))})"], timeout=20)


def exp_needed(h, level):
    return json.loads((h.app / "exp_table.json").read_text())[str(level)]


def label_segments(h, mode, phase, text):
    title = f"Template Builder [{mode}] \u2014 identify each character and press its key"

    def builder_or_error():
        for box in ("Game Not Open", "Missing Image", "No Segments", "Unreadable Image"):
            if h.visible_windows(box):
                raise Fail(f"the template builder showed the error box \"{box}\" instead of the {mode} "
                           "segments (stdout: " + h.tracker_stdout().strip().replace("\n", " | ") + ")")
        return (h.visible_windows(title) or [None])[0]

    window = wait_until(f"the {mode} builder window", builder_or_error, 30)
    # On a small HUD the decimal point is narrower than the narrowest segment kept: no key for it.
    if f"[{phase}] found {len(text.replace('.', ''))} segments." in h.tracker_stdout():
        text = text.replace(".", "")
    found = f"[{phase}] found {len(text)} segments."
    if found not in h.tracker_stdout():
        raise Fail(f"the builder cut '{text}' differently: {h.tracker_stdout().strip()!r}; "
                   "see debug_images in " + str(h.app))
    h.x("windowfocus", "--sync", window)
    saved_before = h.tracker_stdout().count("Saved template for")
    for i, char in enumerate(text, 1):
        h.keys(KEY_NAMES.get(char, char))
        wait_until(f"the template for '{char}'",
                   lambda: h.tracker_stdout().count("Saved template for") >= saved_before + i, 10, 0.1)
    wait_until(f"the {mode} builder window to close", lambda: not h.visible_windows(title), 10)
    for char in set(text):
        if f"Saved template for '{char}' -> " not in h.tracker_stdout():
            raise Fail(f"no template saved for '{char}'")


# --- 3. Tracking ---

class Truth(threading.Thread):
    """What the simulator shows, sampled from its state file ten times a second."""

    def __init__(self, h):
        super().__init__(daemon=True)
        self.h = h
        self.samples = []  # (time, exp, level, map)
        self.running = True

    def run(self):
        while self.running:
            try:
                s = self.h.hud_state()
                self.samples.append((time.time(), s["exp"], s["level"], s["map"]))
            except (OSError, ValueError):
                pass
            time.sleep(0.1)

    def exp_at(self, t, level):
        """The EXP the simulator showed at time t, among its samples of that level."""
        shown = [exp for when, exp, lv, _ in self.samples if when <= t and lv == level]
        if not shown:
            raise Fail(f"no simulator sample of level {level} before {time.ctime(t)}")
        return shown[-1]


def wait_polls(h, n):
    """Lets the simulator tick n times (each tick is one second, like a poll)."""
    start = h.hud_state()["exp"]
    wait_until(f"{n} EXP ticks", lambda: h.hud_state()["exp"] >= start + n * EXP_RATE, n + 10)


def expect_either(h, messages, timeout):
    """Waits until one of the messages appears after the ones expected before; returns it."""
    deadline = time.monotonic() + timeout
    while True:
        for message in messages:
            if h.history._find(message):
                return message
        if time.monotonic() > deadline:
            raise Fail(f"none of {messages} seen within {timeout}s")
        h.history.look()


def run_hud(h):
    """The builder needed a still HUD; now the simulator runs on from the same EXP. Returns what it
    shows from then on."""
    origin = h.hud_origin
    h.stop_hud()
    h.start_hud(exp_rate=EXP_RATE)
    if h.hud_origin != origin:
        raise Fail(f"the restarted simulator is at {h.hud_origin}, not at {origin}")
    truth = Truth(h)
    truth.start()
    return truth


def track(h):
    truth = run_hud(h)
    first_map = h.hud_state()["map"]

    h.click(*h.tracker_point(*START))
    h.history.expect(["Tracking started."], timeout=20)
    # The map is read without READ MAP once the minimap has been still for two seconds. The first
    # session gets its name from that read, whether it began before it or after it.
    expect_either(h, [f"Map identified: {first_map}", f"Session started: {first_map}"], 40)
    wait_polls(h, 3)

    level_before = h.hud_state()["level"]
    h.x("windowfocus", "--sync", h.hud_wid)
    h.keys("l")
    h.history.expect([f"Level-up! {level_before} -> {level_before + 1}", f"LOGGED  {first_map}  *",
                      f"Session started: {first_map}"], timeout=20)
    wait_polls(h, 3)

    # M: a loading screen, then the next map's name, entered without READ MAP.
    h.x("windowfocus", "--sync", h.hud_wid)
    h.keys("m")
    second_map = wait_until("the next map's name", lambda: (lambda s: not s["loading"] and s["map"] != first_map
                                                            and s["map"])(h.hud_state()), 10, 0.05)
    shown = time.time()
    h.history.expect([f"LOGGED  {first_map}  *", f"Entered: {second_map}"], timeout=40)
    wait_polls(h, 3)

    # A loading screen on the same map ends no session.
    h.x("windowfocus", "--sync", h.hud_wid)
    h.keys("b")
    wait_until("the loading screen to end", lambda: not h.hud_state()["loading"], 10)
    wait_polls(h, 4)
    h.history.look()
    if sum("LOGGED" in line for line in h.history.transcript) != 2:
        raise Fail(f"a session ended on the loading screen: {h.history.transcript}")

    # READ MAP still works by hand.
    h.click(*h.tracker_point(*READ_MAP))
    h.history.expect([f"Map confirmed: {second_map}"], timeout=40)

    if h.args.shot:
        h.window_shot(Path(h.args.shot))
    h.click(*h.tracker_point(*STOP))
    h.history.expect([f"LOGGED  {second_map}  *", "Tracking stopped."], timeout=20)
    # The second map's session began the moment its name was entered, so its row tells when that
    # was (the panel's time stamp says the same, but Tesseract misreads its digits now and then).
    # The row's times are whole seconds: one more second of slack.
    entered = [row_time(row, "start_time") for row in session_rows(h) if row["map"] == second_map]
    if not entered:
        raise Fail(f"no session row for '{second_map}'")
    if entered[0] - shown > 6:
        raise Fail(f"'{second_map}' was entered {entered[0] - shown:.0f}s after its name appeared")
    truth.running = False
    truth.sessions = [(first_map, HUD_LEVEL), (first_map, HUD_LEVEL + 1), (second_map, HUD_LEVEL + 1)]
    return truth


def track_without_map_reads(h):
    """The tracking flow where Tesseract cannot be used: START, EXP rising, a level-up, STOP. Every
    session is on the map "Unknown"."""
    truth = run_hud(h)
    h.click(*h.tracker_point(*START))
    h.history.expect(["Tracking started.", "Session started: Unknown"], timeout=20)
    wait_polls(h, 3)
    level_before = h.hud_state()["level"]
    # A click brings the game to the front as Windows sees it (a focus change alone does not under
    # Wine, and the tracker pauses while neither it nor the game is in front).
    h.click(h.hud_origin[0] + 200, h.hud_origin[1] + 300)
    h.keys("l")
    h.history.expect([f"Level-up! {level_before} -> {level_before + 1}", "LOGGED  Unknown  *",
                      "Session started: Unknown"], timeout=20)
    wait_polls(h, 3)
    if h.args.shot:
        h.window_shot(Path(h.args.shot))
    h.click(*h.tracker_point(*STOP))
    h.history.expect(["LOGGED  Unknown  *", "Tracking stopped."], timeout=20)
    truth.running = False
    truth.sessions = [("Unknown", HUD_LEVEL), ("Unknown", HUD_LEVEL + 1)]
    return truth


# --- 4. What is left behind ---

def check_after_close(h):
    if h.tracker_status != 0:
        raise Fail(f"exit status {h.tracker_status} after {h.platform.how_closed}")
    if (h.app / "exp_tracker.lock").exists():
        raise Fail("the lock file is still there")
    cfg = h.config()
    if (cfg.get("window_x"), cfg.get("window_y")) != (TRACKER_X, TRACKER_Y):
        raise Fail(f"stored window position {cfg.get('window_x')},{cfg.get('window_y')}")
    for key, rect in h.regions_set:
        if cfg.get(key) != region_json(rect):
            raise Fail(f"{key} after closing: {cfg.get(key)}")
    if cfg.get("min_session_sec") != 3:
        raise Fail(f"min_session_sec changed to {cfg.get('min_session_sec')}")
    log_bytes = (h.app / "exp_tracker.log").read_bytes()
    check_line_breaks("exp_tracker.log", log_bytes, h.platform.line_break)
    log = log_bytes.decode("utf-8")
    for line in ("\u2500\u2500 Velmorra EXP Tracker v", "[INFO] Using tesseract at: "):
        if line not in log:
            raise Fail(f"log has no line with '{line}'")
    bad = [line for line in log.splitlines() if "[ERROR]" in line or "[CRITICAL]" in line]
    if bad:
        raise Fail(f"log has failures: {bad}")


def check_line_breaks(name, data, line_break):
    """Every line of the file ends with the platform's line break, the last one included."""
    lines = data.split(b"\n")
    if lines[-1] != b"":
        raise Fail(f"{name} does not end with a line break")
    wanted_cr = line_break == "\r\n"
    odd = [i + 1 for i, line in enumerate(lines[:-1]) if line.endswith(b"\r") != wanted_cr]
    if odd:
        raise Fail(f"{name}: lines {odd[:5]} do not end with {line_break!r}")


def session_rows(h):
    with open(h.app / "exp_sessions.csv", newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def row_time(row, column):
    """A session row's time as seconds since the epoch."""
    return time.mktime(time.strptime(row["date"] + " " + row[column], "%Y-%m-%d %H:%M:%S"))


def check_sessions(h, truth):
    # Windows line ends on every platform, as spreadsheets expect them.
    check_line_breaks("exp_sessions.csv", (h.app / "exp_sessions.csv").read_bytes(), "\r\n")
    cfg = h.config()
    if cfg.get("character_level") != HUD_LEVEL + 1:
        raise Fail(f"character_level saved as {cfg.get('character_level')}, expected {HUD_LEVEL + 1}")
    rows = session_rows(h)
    expected = truth.sessions
    if [(r["map"], int(r["level"])) for r in rows] != expected:
        raise Fail(f"session rows {rows}")
    for row in rows:
        level = int(row["level"])
        start = row_time(row, "start_time")
        end = row_time(row, "end_time")
        # The row's times are whole seconds: the first and last readings were taken within the
        # second after each, and the simulator may tick once more between a reading and the poll.
        low = truth.exp_at(end, level) - truth.exp_at(start + 1, level) - EXP_RATE
        high = truth.exp_at(end + 1, level) - truth.exp_at(start, level) + EXP_RATE
        gained = int(row["exp_gained"])
        if gained % EXP_RATE != 0 or not low <= gained <= high:
            raise Fail(f"session '{row['map']}' gained {gained}; the simulator showed {low}..{high} "
                       f"(ticks of {EXP_RATE})")


# --- Reading maps before any template exists ---

MAP_LABEL = (10, 46, 372, 19)  # the map name under "MAP", window offsets


def read_maps_untrained(h):
    """READ MAP, next map, READ MAP before any EXP reading: no session opens and no map line is
    logged, but the map label shows what Tesseract read each time."""
    first_map = h.hud_state()["map"]
    h.click(*h.tracker_point(*READ_MAP))
    wait_until(f"the map label to show '{first_map}'", lambda: map_label_shows(h, first_map), 40, 0.5)
    h.x("windowfocus", "--sync", h.hud_wid)
    h.keys("m")
    second_map = wait_until("the next map", lambda: (lambda m: m != first_map and m)(h.hud_state()["map"]), 10)
    h.click(*h.tracker_point(*READ_MAP))
    wait_until(f"the map label to show '{second_map}'", lambda: map_label_shows(h, second_map), 40, 0.5)
    h.history.look()
    for line in ("Session started", "LOGGED", "Map identified", "Entered:", "Map read"):
        if h.history.seen(line):
            raise Fail(f"unexpected history line with '{line}': {h.history.transcript}")


def map_label_shows(h, name):
    x, y, w, hh = MAP_LABEL
    return similar(read_text(h, h.tracker_point(x, y) + (w, hh)), name, 0.9)
