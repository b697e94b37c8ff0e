"""Reads the tracker's history panel the way a person does: by looking at it. The panel shows its
last few lines and takes no selection, so each look is a screenshot of it read with Tesseract, and
the looks are joined into one transcript in the order the lines appeared."""
import difflib
import re
import subprocess
import time

from PIL import Image

from fail import Fail

# Background of the history panel in the default theme.
PANEL_BG = "#dfc58c"
# A row that starts an entry begins with its time stamp, "[HH:MM:SS]"; the bracket is often read
# as "(" or "([9", the closing one as "0]" and the like.
TIME_RE = re.compile(r"^[\W\d]{0,3}?(\d\d)[:;.]?(\d\d)[:;.]?(\d\d)[\W\d]{0,3}?\s+(.*)$")


def normal(text):
    return " ".join(text.lower().split())


def similar(a, b, cutoff=0.85):
    return difflib.SequenceMatcher(None, normal(a), normal(b)).ratio() >= cutoff


def read_text(h, rect):
    """The text in a screen rectangle of the tracker window, as Tesseract reads it."""
    shot = h.work / "look.png"
    h.screenshot(shot, rect)
    # The theme's text colours are dark on its light surfaces: enlarged and cut between them, the
    # text comes out black on white. Wine draws text lighter, so its cut lies nearer the surface.
    cut = f"{h.platform.text_cut}%"
    subprocess.run(["convert", str(shot), "-colorspace", "gray", "-resize", "400%", "-threshold", cut,
                    str(shot)], check=True)
    spread_rows(shot)
    return subprocess.run(["tesseract", str(shot), "-", "--psm", "6"], capture_output=True, text=True,
                          check=True).stdout.strip()


def spread_rows(path, gap=40):
    """Pulls the text rows of a black-on-white image apart, so that Tesseract never runs two
    neighbouring rows into one line."""
    image = Image.open(path).convert("L")
    width, height = image.size
    pixels = image.load()
    inked = [any(pixels[x, y] < 128 for x in range(width)) for y in range(height)]
    rows, start = [], None
    for y, ink in enumerate(inked + [False]):
        if ink and start is None:
            start = y
        elif not ink and start is not None:
            rows.append((start, y))
            start = None
    if not rows:
        return
    out = Image.new("L", (width, sum(b - a for a, b in rows) + gap * (len(rows) + 1)), 255)
    y = gap
    for a, b in rows:
        out.paste(image.crop((0, a, width, b)), (0, y))
        y += b - a + gap
    out.save(path)


class HistoryReader:
    def __init__(self, harness):
        self.h = harness
        self.transcript = []  # "HH:MM:SS message", oldest first
        self.cursor = 0  # expected lines are searched from here on
        self.panel = self._find_panel()

    def _find_panel(self):
        """The panel's rectangle relative to the window: the bounding box of its background colour."""
        shot = self.h.work / "window.png"
        self.h.window_shot(shot)
        out = subprocess.run(
            ["convert", str(shot), "-fill", "black", "+opaque", PANEL_BG, "-fill", "white", "-opaque", PANEL_BG,
             "-format", "%@", "info:"], capture_output=True, text=True, check=True).stdout
        m = re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", out)
        if not m or int(m.group(1)) < 200:
            raise Fail(f"history panel not found on screen ({out!r})")
        w, h, x, y = map(int, m.groups())
        return x, y, w, h

    def look(self):
        """One look at the panel; new lines go to the transcript. Returns the lines seen."""
        wx, wy, _, _ = self.h.geometry(self.h.tracker_wid)
        x, y, w, h = self.panel
        lines = self._entries(read_text(self.h, (wx + x, wy + y, w, h)))
        self._merge(lines)
        return lines

    @staticmethod
    def _entries(text):
        """Panel rows joined into entries: a row without a time stamp continues the one above."""
        entries = []
        for row in text.splitlines():
            row = row.strip()
            if not row:
                continue
            m = TIME_RE.match(row)
            if m:
                entries.append(f"{m.group(1)}:{m.group(2)}:{m.group(3)} {m.group(4)}")
            elif entries:
                entries[-1] += " " + row
            # A continuation at the very top belongs to an entry scrolled out of sight: dropped.
        # The bottom entry may still be growing in a later look; keep it, the merge tolerates it.
        return entries

    def _merge(self, lines):
        """Appends what is new: the longest tail of the transcript that the look starts with is skipped."""
        t = self.transcript
        best = 0
        for start in range(max(0, len(t) - len(lines)), len(t)):
            tail = t[start:]
            if all(similar(a, b, 0.9) for a, b in zip(tail, lines)) and len(tail) <= len(lines):
                best = len(tail)
                break
        self.transcript.extend(lines[best:])

    def expect(self, messages, timeout=15):
        """Waits until each message has appeared, in this order, after the ones expected before."""
        for message in messages:
            deadline = time.monotonic() + timeout
            while not self._find(message):
                if time.monotonic() > deadline:
                    raise Fail(f"history line '{message}' not seen within {timeout}s")
                self.look()

    def _find(self, message):
        """A message ending in "*" is matched on what comes before it."""
        prefix = message.endswith("*")
        message = message.rstrip("*")
        for i in range(self.cursor, len(self.transcript)):
            seen = self.transcript[i].split(" ", 1)[-1]
            if prefix:
                seen = normal(seen)[: len(normal(message))]
            if similar(seen, message):
                self.cursor = i + 1
                return True
        return False

    def seen(self, pattern):
        """Whether any line read so far matches the regular expression (case-insensitive)."""
        return any(re.search(pattern, line, re.I) for line in self.transcript)

