"""What the player does, step by step, and what is checked after each step."""
import csv
import json
import re
import time
from pathlib import Path
from typing import NamedTuple

from e2e_lib import HUD_LEVEL, JUMP_LEVEL, LIMIT, MIN_SESSION_SEC, TICK_MS, TRACKER_X, TRACKER_Y, wait_until
from fail import Fail

# Window offsets (negative: from the right or bottom edge) of the buttons in the default theme.
GEAR = (-41, 15)
SET_MAP = (43, -151)
READ_MAP = (118, -151)
START = (36, -125)
STOP = (90, -125)
# EXP per second while tracking, gained in steps of a tick (TICK_MS): every value the simulator
# shows within a level is then a multiple of the step away from where the level began, which makes
# misreads stand out.
EXP_RATE = 12340
EXP_STEP = EXP_RATE * TICK_MS // 1000
# How much later after its time stamp one reading may be captured than another, which the rows do
# not show (seconds): at most 0.08 s was measured, on Linux and under Wine, on a quiet machine and
# with every core but one kept busy.
CAPTURE_JITTER = 0.25
# A session entered at a map change starts at the moment the map read ended, from the EXP of the
# last reading before it, which may be up to a poll interval (1 s) and that reading's own time older.
MAP_ENTRY_LAG = 1.5
# From this long after a level-up the EXP/HR shown must be the true rate: the sessions that begin at
# a level-up run at least this long, and their rows, whose rate is the one shown at their end, are
# held to the truth.
RATE_SETTLE_SEC = 10
# The history line of a level read that meets a digit the level templates do not have.
UNKNOWN_LEVEL_DIGIT = ("Level read met a character no template matches \u2014 level not used. Label it "
                       "with \u2699 > Rebuild Templates.")
KEY_NAMES = {"[": "bracketleft", "]": "bracketright", ".": "period", "%": "percent"}


def region_json(rect):
    return dict(zip(("left", "top", "width", "height"), rect))


# --- 1. Regions ---

def auto_detected(h):
    """The tracker finds the simulator's window by its title and places the EXP and level regions."""
    exp, level = h.hud_rect("exp"), h.hud_rect("level")
    h.history.expect([f"Auto-detected regions from 'Velmorra' window ({h.args.hud_size}). Check with debug images.",
                      "EXP region: ({},{}) {}x{}".format(*exp), "Level region: ({},{}) {}x{}".format(*level),
                      "No templates found \u2014 use \u2699 > Rebuild Templates to create them."])
    cfg = h.config()
    if (cfg.get("capture_region"), cfg.get("level_region")) != (region_json(exp), region_json(level)):
        raise Fail(f"auto-detected regions {cfg.get('capture_region')}, {cfg.get('level_region')}; "
                   f"the simulator draws at {exp}, {level}")
    close_template_notices(h)


def close_template_notices(h):
    """Each check that finds templates missing writes a history line and shows a "Missing
    Templates" notice (at start and again after the auto-detection), which stays until its OK
    button is pressed: one notice is closed for each such line."""
    for _ in range(h.history.count("^(No templates found|Some templates missing)")):
        notice = h.find_window("Missing Templates")
        shown = len(h.visible_windows("Missing Templates"))
        x, y, w, hh = h.geometry(notice)
        h.click(x + w // 2, y + hh - 22)  # OK, centred at the bottom
        wait_until("a notice to close", lambda: len(h.visible_windows("Missing Templates")) < shown)
    if h.visible_windows("Missing Templates"):
        raise Fail("more \"Missing Templates\" notices than history lines that announce them")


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
        return wait_until("a menu", lambda: (lambda n: n if n > count else 0)(len(tracker_windows(h))))
    except Fail as e:
        names = [h.x("getwindowname", w, check=False).strip() for w in tracker_windows(h)]
        raise Fail(f"{e}; the tracker shows {count} windows before and now {names}")


def tracker_windows(h):
    # By the process that owns the main window: under Wine that is not the process started.
    pid = h.x("getwindowpid", h.tracker_wid).strip()
    return h.x("search", "--onlyvisible", "--pid", pid, check=False).split()


def drag_region(h, hud_name, key, first_line, label):
    overlay = h.find_window("Select region")
    left, top, width, height = h.hud_rect(hud_name)
    # The selector takes nothing of 10 px or less on a side: on a small HUD a player drags a little
    # more around the text, which the readers cut away again.
    if height <= 10:
        top, height = top - (12 - height) // 2, 12
    h.drag(left, top, left + width, top + height)
    wait_until("the overlay to close", lambda: overlay not in h.visible_windows("Select region"))
    h.find_window("Velmorra EXP Tracker")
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
    wait_until("the builder's \"Done.\"", lambda: "Done." in h.tracker_stdout().splitlines())
    # The EXP set loads the digits and "["; the level set the digits of the level shown.
    h.history.expect([f"Templates reloaded (EXP: 11, Level: {len(set(str(state['level'])))})"])


def exp_needed(h, level):
    return json.loads((h.app / "exp_table.json").read_text())[str(level)]


def builder_title(mode):
    return f"Template Builder [{mode}] \u2014 identify each character and press its key"


def builder_window(h, mode):
    """Waits for the builder's window of the mode; fails at once on one of its error boxes."""
    def builder_or_error():
        for box in ("Game Not Open", "Missing Image", "No Segments", "Unreadable Image"):
            if h.visible_windows(box):
                raise Fail(f"the template builder showed the error box \"{box}\" instead of the {mode} "
                           "segments (stdout: " + h.tracker_stdout().strip().replace("\n", " | ") + ")")
        return (h.visible_windows(builder_title(mode)) or [None])[0]

    return wait_until(f"the {mode} builder window", builder_or_error)


def label_segments(h, mode, phase, text):
    title = builder_title(mode)
    window = builder_window(h, mode)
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
                   lambda: h.tracker_stdout().count("Saved template for") >= saved_before + i, step=0.1)
    wait_until(f"the {mode} builder window to close", lambda: not h.visible_windows(title))
    for char in set(text):
        if f"Saved template for '{char}' -> " not in h.tracker_stdout():
            raise Fail(f"no template saved for '{char}'")


# --- 3. Tracking ---

def wait_readings(h, n):
    """Waits until the tracker has accepted at least n more readings: each accepted reading of a
    new EXP value redraws the CURRENT EXP card (two readings of one value count once, which only
    makes the wait longer)."""
    seen = h.exp_card()
    changes = 0

    def more():
        nonlocal seen, changes
        now = h.exp_card()
        if now != seen:
            seen, changes = now, changes + 1
        return changes >= n

    wait_until(f"{n} accepted readings (changes of the CURRENT EXP card)", more, LIMIT + 2 * n)


def wait_session_long_enough(h, seconds=MIN_SESSION_SEC):
    """Waits until the session whose first history line was just seen lasts longer than `seconds`
    (min_session_sec unless told), whatever the machine's speed. The card is redrawn once a second,
    so its first change may still show a reading from before the session; the poll worker takes one
    reading at a time, so at most one more taken before the session began is still under way; and
    every later reading was taken more than a poll interval (1 s) after the one before. So
    `seconds` + 3 changes of the card are enough."""
    wait_readings(h, seconds + 3)


def logged(map_name):
    """The "LOGGED" line of a session row on the map."""
    return re.compile(r"LOGGED  " + re.escape(map_name) + r" *  +[\d,]+/hr  [\d.]+m")


def run_hud(h):
    """The builder needed a still HUD; now the simulator runs on from the same EXP."""
    origin = h.hud_origin
    h.stop_hud()
    h.start_hud(exp_rate=EXP_RATE)
    if h.hud_origin != origin:
        raise Fail(f"the restarted simulator is at {h.hud_origin}, not at {origin}")


def wait_loading_screen(h, since):
    """Waits until the simulator has shown a loading screen and ended it, after the first `since`
    states of its history (a loading screen is too short to be caught in its state file)."""
    def over():
        later = h.hud_history()[since:]
        shown = next((i for i, s in enumerate(later) if s["loading"]), None)
        return shown is not None and any(not s["loading"] for s in later[shown:])

    wait_until("a loading screen to come and go", over)


def press_on_hud(h, key):
    """A click brings the game to the front as Windows sees it (a focus change alone does not under
    Wine, and the tracker pauses while neither it nor the game is in front); then the key."""
    h.click(h.hud_origin[0] + 200, h.hud_origin[1] + 300)
    h.x("windowfocus", "--sync", h.hud_wid)
    h.keys(key)


class Expected(NamedTuple):
    """A session row the run expects, and how its session began: at the first accepted reading
    while tracking, at a level-up, or at a map change ("reading", "level-up", "map entry")."""
    map: str
    level: int
    began: str = "reading"


def track(h):
    run_hud(h)
    first_map = h.hud_state()["map"]

    h.click(*h.tracker_point(*START))
    h.history.expect(["Tracking started."])
    # The map is read without READ MAP once the minimap has been still for two seconds. The first
    # session gets its name from that read, whether it began before it or after it.
    h.history.expect_one_of([f"Map identified: {first_map}", f"Session started: {first_map}"])
    wait_session_long_enough(h)

    # L: a level-up whose level the templates read.
    level = h.hud_state()["level"]
    press_on_hud(h, "l")
    h.history.expect([f"Level-up! {level} -> {level + 1}", logged(first_map), f"Session started: {first_map}"])
    wait_session_long_enough(h, RATE_SETTLE_SEC)

    # M: a loading screen, then the next map's name, entered without READ MAP.
    since = len(h.hud_history())
    press_on_hud(h, "m")
    wait_loading_screen(h, since)
    second_map = h.hud_history()[-1]["map"]
    h.history.expect([logged(first_map), f"Entered: {second_map}"])
    wait_session_long_enough(h)

    # A loading screen on the same map ends no session. The picture comes back as it was, so it
    # is not read again; readings after it show that the tracker has looked at it.
    since = len(h.hud_history())
    press_on_hud(h, "b")
    wait_loading_screen(h, since)
    wait_readings(h, 4)

    # READ MAP still works by hand.
    h.click(*h.tracker_point(*READ_MAP))
    h.history.expect([f"Map confirmed: {second_map}"])
    if h.history.count("^LOGGED") != 2:
        raise Fail(f"a session ended on the loading screen: {h.history.transcript}")

    # J: a level-up that skips levels, to one with a digit the level templates do not have. The
    # level is not read, so the drop of the EXP says that a level-up happened, and the level counts
    # up by one until it can be read again.
    level = h.hud_state()["level"]
    press_on_hud(h, "j")
    h.history.expect([UNKNOWN_LEVEL_DIGIT,
                      f"Level-up! {level} -> {level + 1} (the EXP dropped; level not read)",
                      logged(second_map), f"Session started: {second_map}"])
    # The player labels the new digit, as the line says; the next level read corrects the level of
    # the session under way.
    label_kept_level_digits(h)
    h.history.expect([f"Level: {JUMP_LEVEL}"])
    wait_session_long_enough(h, RATE_SETTLE_SEC)

    if h.args.shot:
        h.window_shot(Path(h.args.shot))
    h.click(*h.tracker_point(*STOP))
    h.history.expect([logged(second_map), "Tracking stopped."])
    check_map_entry(h, first_map, second_map)
    return [Expected(first_map, HUD_LEVEL), Expected(first_map, HUD_LEVEL + 1, "level-up"),
            Expected(second_map, HUD_LEVEL + 1, "map entry"), Expected(second_map, JUMP_LEVEL, "level-up")]


def label_kept_level_digits(h):
    """\u2699 > Rebuild Templates while tracking: the builder first offers the level characters
    that no template matched while tracking, which are labelled with the one digit of the level
    shown that the templates lacked; the two phases after them have all their templates already
    and are closed with Escape."""
    new_digits = set(str(h.hud_state()["level"])) - set(str(HUD_LEVEL))
    if len(new_digits) != 1:
        raise Fail(f"the level shown has the new digits {new_digits}, not one")
    digit = new_digits.pop()
    since = len(h.tracker_stdout())

    def said():  # what the builder printed in this run
        return h.tracker_stdout()[since:]

    open_gear_menu(h, 2)
    h.history.expect(["Opening template builder..."])
    offered = re.compile(r"^\[(\d+) characters? seen while tracking \u2014 level\]\r?$", re.M)
    kept = int(wait_until("the builder to offer the level characters kept while tracking",
                          lambda: offered.search(said())).group(1))
    window = builder_window(h, "level")
    h.x("windowfocus", "--sync", window)
    for i in range(1, kept + 1):
        h.keys(digit)
        wait_until(f"the template for '{digit}'",
                   lambda: said().count(f"Saved template for '{digit}' -> ") >= i, step=0.1)
    title = builder_title("level")
    wait_until("the kept characters' window to close", lambda: window not in h.visible_windows(title))
    for mode, phase in (("exp", "Step 1 of 2 \u2014 EXP templates"),
                        ("level", "Step 2 of 2 \u2014 Level templates")):
        wait_until(f"the builder's {mode} phase", lambda: f"[{phase}] found " in said())
        window = builder_window(h, mode)
        h.x("windowfocus", "--sync", window)
        h.keys("Escape")
        title = builder_title(mode)
        wait_until(f"the {mode} builder window to close", lambda: window not in h.visible_windows(title))
    wait_until("the builder's \"Done.\"", lambda: "Done." in said().splitlines())
    h.history.expect([f"Templates reloaded (EXP: 11, Level: {len(set(str(HUD_LEVEL)) | {digit})})"])


def check_map_entry(h, first_map, second_map):
    """The rows follow each other at the map change: the second map's session starts no earlier
    than its name appeared, and the first map's last session ends no later than that (a reading
    taken just before the change may be handled just after it: one second either way, as the
    rows' times are whole seconds)."""
    appeared = next(s["time"] for s in h.hud_history() if s["map"] == second_map and not s["loading"])
    rows = session_rows(h)
    entered = [row_time(row, "start_time") for row in rows if row["map"] == second_map]
    left = [row_time(row, "end_time") for row in rows if row["map"] == first_map]
    if not entered or not left:
        raise Fail(f"no session rows for both maps: {rows}")
    if entered[0] < int(appeared) - 1 or left[-1] > entered[0] + 1:
        raise Fail(f"'{second_map}' entered at {time.ctime(entered[0])}, its name appeared at "
                   f"{time.ctime(appeared)}, '{first_map}' left at {time.ctime(left[-1])}")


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
    if cfg.get("min_session_sec") != MIN_SESSION_SEC:
        raise Fail(f"min_session_sec changed to {cfg.get('min_session_sec')}")
    log_bytes = (h.app / "exp_tracker.log").read_bytes()
    check_line_breaks("exp_tracker.log", log_bytes, h.platform.line_break)
    log = log_bytes.decode("utf-8")
    tesseract = h.platform.tesseract_used(h.app)
    for line in ("\u2500\u2500 Velmorra EXP Tracker v", f"[INFO] Using tesseract at: {tesseract or ''}"):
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


def shown_at(history, t):
    """The state the simulator showed at time t (before its first state: that one)."""
    return [s for s in history if s["time"] <= t or s is history[0]][-1]


def check_sessions(h, expected):
    """The rows are the sessions expected, with the map and the level of each, and each row holds
    what the simulator showed in it."""
    # Windows line ends on every platform, as spreadsheets expect them.
    check_line_breaks("exp_sessions.csv", (h.app / "exp_sessions.csv").read_bytes(), "\r\n")
    final_level = expected[-1].level
    cfg = h.config()
    if cfg.get("character_level") != final_level:
        raise Fail(f"character_level saved as {cfg.get('character_level')}, expected {final_level}")
    rows = session_rows(h)
    if [(r["map"], int(r["level"])) for r in rows] != [(e.map, e.level) for e in expected]:
        raise Fail(f"session rows {rows}, expected {expected}")
    history = h.hud_history()
    for row, session in zip(rows, expected):
        check_row(row, session, history)


def check_row(row, session, history):
    """The row's level is the one the simulator showed at its end; its gain and rate give a duration
    that its times and duration_min agree with; its gain holds only steps of the simulator's EXP;
    and its rate, which is the EXP/HR shown when it ended, is the simulator's own rate over the row
    within 2 %, give or take what the harness cannot know (CAPTURE_JITTER, and MAP_ENTRY_LAG for a
    session entered at a map change)."""
    level = int(row["level"])
    start = row_time(row, "start_time")
    end = row_time(row, "end_time")
    gained = int(row["exp_gained"])
    rate = int(row["exp_per_hour"])
    where = f"session '{row['map']}' at level {level} ({row['start_time']}-{row['end_time']})"
    if gained <= 0 or rate <= 0:
        raise Fail(f"{where} gained {gained} at {rate}/hr")
    # The rate is the gain over the duration, cut to a whole number: that gives the duration back
    # to a millionth of a second. Its first reading lies in the start's second, its last in the end's.
    duration = gained * 3600 / rate
    first_at = (max(start, end - duration), min(start + 1, end + 1 - duration))
    if first_at[0] >= first_at[1] or abs(float(row["duration_min"]) - duration / 60) > 0.05 + 1e-9:
        raise Fail(f"{where}: {gained} EXP at {rate}/hr make {duration:.3f} s, which its times and "
                   f"{row['duration_min']} min do not")
    if session.began == "level-up" and duration < RATE_SETTLE_SEC:
        raise Fail(f"{where} lasted {duration:.1f} s; the run waits for {RATE_SETTLE_SEC} s after a level-up")
    if shown_at(history, end)["level"] != level:
        raise Fail(f"{where}: the simulator showed level {shown_at(history, end)['level']} at its end")
    if gained % EXP_STEP != 0:
        raise Fail(f"{where} gained {gained}, not a whole number of the simulator's steps of {EXP_STEP}")
    states = [s for s in history if s["level"] == level and first_at[0] <= s["time"] <= first_at[1] + duration]
    if len(states) < 2:
        raise Fail(f"{where}: the simulator's EXP did not change in it")
    true_rate = (states[-1]["exp"] - states[0]["exp"]) / (states[-1]["time"] - states[0]["time"]) * 3600
    # An older first EXP only adds to the gain.
    below = 0.02 + CAPTURE_JITTER / duration
    above = below + (MAP_ENTRY_LAG / duration if session.began == "map entry" else 0)
    print(f"{where}: {gained} EXP in {duration:.2f} s, {rate}/hr; the simulator's rate {true_rate:.0f}/hr "
          f"({(rate / true_rate - 1) * 100:+.2f} %, allowed -{below * 100:.2f} to +{above * 100:.2f} %)",
          flush=True)
    if not true_rate * (1 - below) <= rate <= true_rate * (1 + above):
        raise Fail(f"{where}: {rate}/hr, the simulator's rate was {true_rate:.0f}/hr")


# --- Reading maps before any template exists ---

MAP_LABEL = (10, 46, 372, 19)  # the map name under "MAP", window offsets


def read_maps_untrained(h):
    """READ MAP, next map, READ MAP before any EXP reading: no session opens and no map line is
    written, but the map label changes each time to what Tesseract read (the tracking stage checks
    the names themselves, in its history lines)."""
    for step in range(2):
        if step:
            since = len(h.hud_history())
            press_on_hud(h, "m")
            wait_loading_screen(h, since)
        before = h.client_pixels(MAP_LABEL)
        h.click(*h.tracker_point(*READ_MAP))
        wait_until("the map label to change", lambda: h.client_pixels(MAP_LABEL) != before)
    h.history.look()
    for line in ("Session started", "LOGGED", "Map identified", "Entered:", "Map read"):
        if h.history.count(line):
            raise Fail(f"unexpected history line with '{line}': {h.history.transcript}")
