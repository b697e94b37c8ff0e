"""How the two programs are installed, started and closed: as Linux programs, or as Windows
programs under Wine, the way a player on Windows has them."""
import os
import shutil
import sys
import signal
import subprocess
from pathlib import Path

DATA_FILES = ("exp_table.json", "map_names.json")
# The folder of the Windows programs that holds the Tesseract shipped with them.
SHIPPED_TESSERACT_DIR = "tesseract"


class Native:
    """The Linux build: the programs beside their data, ended like a session manager ends them."""

    name = "linux"
    framed = False  # whether the X window holds a frame drawn around the client area
    how_closed = "SIGTERM"
    line_break = "\n"

    def __init__(self, args):
        self.args = args

    def prepare(self, env, work):
        pass

    def install(self, app):
        for program in (self.args.exp_tracker, self.args.hud_sim):
            shutil.copy(program, app)
        for name in DATA_FILES:
            shutil.copy(Path(self.args.data_dir) / name, app)

    def command(self, app, program, *args):
        return [str(app / Path(program).name), *map(str, args)]

    def path_arg(self, path):
        return str(path)

    def tesseract_used(self, app):
        """The Tesseract the program must find in the folder `app`: the one installed here (None:
        whichever the lookup finds)."""
        return None

    def close(self, h, proc):
        proc.send_signal(signal.SIGTERM)

    def finish(self, env):
        pass


class Wine(Native):
    """The Windows build under Wine, in a Wine prefix of its own whose server belongs to this run's
    display. The programs' folder holds what the release holds: the programs, the DLLs and Qt's
    plugin folders beside them, the Tesseract that ships with them (tesseract\\ with its
    tessdata\\) and the data files. Nothing else of Tesseract is installed in the prefix, so the
    program reads maps with the shipped copy."""

    name = "wine"
    framed = True
    how_closed = "Alt+F4"
    line_break = "\r\n"

    def prepare(self, env, work):
        env.update(WINEPREFIX=str(Path(self.args.wineprefix).resolve()), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        # A server left from an earlier run would still draw on that run's display.
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env)
        # Made once; the first time takes a while, which the programs' start must not wait for.
        subprocess.run(["bash", str(Path(self.args.wine).parent / "prepare_wineprefix.sh")], env=env, check=True)

    def install(self, app):
        super().install(app)
        bin_dir = Path(self.args.exp_tracker).parent
        for item in bin_dir.iterdir():
            if item.suffix.lower() == ".dll":
                shutil.copy(item, app)
            elif item.is_dir() and (item.name == SHIPPED_TESSERACT_DIR or
                                    any(p.suffix.lower() == ".dll" for p in item.iterdir())):
                shutil.copytree(item, app / item.name)

    def command(self, app, program, *args):
        return [self.args.wine, *super().command(app, program, *args)]

    def path_arg(self, path):
        # Wine shows the Linux root as drive Z:.
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    def tesseract_used(self, app):
        return self.path_arg(app / SHIPPED_TESSERACT_DIR / "tesseract.exe")

    def close(self, h, proc):
        """The player closes the window: Alt+F4 on it, which Windows turns into its close request."""
        h.x("windowfocus", "--sync", h.tracker_wid)
        h.keys("alt+F4")

    def finish(self, env):
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)


SKIPPED = 77


def windows_build_missing(args):
    """For a run under Wine: None when both Windows programs are built, else the exit status to
    end with, after saying why: skipped (77), or failed where EXPT_REQUIRE_WINDOWS_BUILD is set
    (the test command, which builds them)."""
    missing = [p for p in (args.exp_tracker, args.hud_sim) if not os.path.isfile(p)]
    if not missing:
        return None
    message = "the Windows build has no " + ", ".join(missing)
    if os.environ.get("EXPT_REQUIRE_WINDOWS_BUILD"):
        print(f"FAIL: {message}", file=sys.stderr)
        return 1
    print(f"SKIP: {message} (scripts/build_qt_windows.sh, then build again)")
    return SKIPPED


def platform_for(args):
    return Wine(args) if args.wine else Native(args)
