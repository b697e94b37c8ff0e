"""Reads the tracker's history panel exactly: the program writes every line it adds to the panel
to its log as well ("... [INFO] History: message"), so the transcript is the log's history lines
in the order they appeared, the same on Linux and under Wine."""
import re
import time

from fail import Fail

# A log entry starts with its time stamp; a line without one continues the entry above.
ENTRY_RE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \[\w+\] (.*)$")
HISTORY = "History: "


def matches(expected, line):
    """A string is the whole line; a compiled pattern must match the whole line."""
    if isinstance(expected, re.Pattern):
        return expected.fullmatch(line) is not None
    return line == expected


def describe(expected):
    return expected.pattern if isinstance(expected, re.Pattern) else expected


class HistoryReader:
    def __init__(self, log_path, limit):
        self.log_path = log_path
        self.limit = limit  # seconds a line may take to appear before the run fails
        self.transcript = []  # the panel's lines, oldest first
        self.cursor = 0  # expected lines are searched from here on
        self._read = 0  # bytes of the log taken so far
        self._partial = b""  # a last line not yet ended
        self._in_history = False  # whether the last entry taken was a history line

    def look(self):
        """Takes the log's new lines; returns the history lines among them."""
        try:
            with open(self.log_path, "rb") as f:
                f.seek(self._read)
                data = f.read()
        except FileNotFoundError:
            return []
        self._read += len(data)
        *lines, self._partial = (self._partial + data).split(b"\n")
        new = []
        for raw in lines:
            line = raw.rstrip(b"\r").decode("utf-8", errors="replace")
            m = ENTRY_RE.match(line)
            if m:
                self._in_history = m.group(1).startswith(HISTORY)
                if self._in_history:
                    new.append(m.group(1)[len(HISTORY):])
                    self.transcript.append(new[-1])
            elif self._in_history:
                self.transcript[-1] += "\n" + line
                if new:
                    new[-1] = self.transcript[-1]
        return new

    def expect(self, lines):
        """Waits until each expected line has appeared, in this order, after the ones expected
        before. A line is a string (the whole line) or a compiled pattern."""
        for expected in lines:
            self.expect_one_of([expected])

    def expect_one_of(self, choices):
        """Waits until a line matching one of the choices appears after the ones expected before;
        returns the choice that matched."""
        deadline = time.monotonic() + self.limit
        while True:
            for i in range(self.cursor, len(self.transcript)):
                for expected in choices:
                    if matches(expected, self.transcript[i]):
                        self.cursor = i + 1
                        return expected
            if time.monotonic() > deadline:
                wanted = " or ".join(repr(describe(c)) for c in choices)
                raise Fail(f"history line {wanted} not seen within {self.limit}s; the panel shows, "
                           f"after the lines expected before: {self.transcript[self.cursor:]}")
            if not self.look():
                time.sleep(0.1)

    def count(self, pattern):
        """How many lines read so far contain the regular expression."""
        return sum(1 for line in self.transcript if re.search(pattern, line))
