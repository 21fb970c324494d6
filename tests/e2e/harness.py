"""End-to-end harness: runs Windows programs under Wine beside a stand-in tray shell.

A Session is a Wine world (world.py's WineWorld) for one locale ('zh': LC_ALL=zh_CN.UTF-8,
ANSI code page 936; 'en': LC_ALL=en_US.UTF-8, code page 1252; 'hi': LC_ALL=hi_IN.UTF-8, code
page 65001, Windows' UTF-8 option): its own Xvfb on a free display, its own prefix under the
work folder (build/e2e/prefix-<locale>, made once and reused), one persistent wineserver, Wine's
desktop process, and in it s.shell, the stand-in standin_shell.exe (standin.py) owning the
Shell_TrayWnd window that shell32 sends every Shell_NotifyIcon call to.

    s = Session('zh', exe_dir='build/win')         # the build folder, or the tools folder
    s.open()
    h = s.start([(0, command_line(s.tool('tray_floor.exe'), '5000', '标题'))])
    add = s.shell.wait_copydata(NIM_ADD, since=h)  # the stand-in's record of the call
    s.shell.notify(add, NIN_BALLOONUSERCLICK)      # what the shell posts on a balloon click
    result = s.wait(h)                             # launcher report: pid, exit code, times
    s.close()                                      # wineserver -k, Xvfb gone, no leftovers

Programs under test start through launch.exe with exact UTF-16 command lines, and wintool's
arguments travel as a UTF-16 file (programs.py). Build command lines with command_line() /
quote_arg() or write them by hand. What the shell sees and does is s.shell's: its records,
commands and held replies (standin.py); its times 't' are the tools' clock, which now_ms() reads
from Linux.

Tests. Test modules are tests/e2e/test_*.py with classes derived from SessionTestCase;
self.session is the shared Session of the locale being run. run.py opens one Session per
locale and sets SessionTestCase.session before running the suite for it. Run alone
(python3 -m unittest), a module gets a session from shared_session(), made from the
environment (E2E_LOCALE, E2E_EXE_DIR, E2E_WORK_DIR, TIPBALL_EXE) and closed at exit.

Every wait polls towards a generous deadline and raises HarnessError with context when it
passes; nothing sleeps in place of an event.

A run shares its machine with others (CI beside a developer's run in another clone), and their
file names repeat from one run to the next: whatever a run leaves or looks for is its work
folder's. Its prefixes, their locks and every run file lie under the work folder; its Xvfb takes
a display no other server holds (-displayfd); its wineserver, windows and clipboard belong to its
own prefix; and it finds and kills processes by that prefix (WINEPREFIX), never by name alone.
"""

import atexit
import os
import sys
import unittest

import programs
from basics import (REPO, WAIT_S, POLL_S, HarnessError, command_line, now_ms, poll_until,  # noqa: F401
                    quote_arg, read_json, read_jsonl, win_path)
from programs import (SW_HIDE, SW_SHOWNORMAL, STARTF_USESHOWWINDOW, Launch, ToolRun,  # noqa: F401
                      plan_bytes)
from standin import (NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_SETFOCUS, NIM_SETVERSION,  # noqa: F401
                     NIF_MESSAGE, NIF_ICON, NIF_TIP, NIF_STATE, NIF_INFO, NIN_BALLOONSHOW,
                     NIN_BALLOONHIDE, NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK, WM_CLOSE,
                     WM_COMMAND, WM_COPYDATA, WM_LBUTTONUP, WM_RBUTTONUP, StandinShell)
from world import EXPECTED_ACP, LOCALES, LOCK_WAIT_S, WineWorld  # noqa: F401

DEFAULT_EXE_DIR = os.path.join(REPO, 'build', 'win')
TOOLS_SUBDIR = os.path.join('tests', 'e2e', 'tools')  # where CMake puts the tools in a build
DEFAULT_WORK_DIR = os.path.join(REPO, 'build', 'e2e')


def tools_dir(build):
    """The tools' folder of a build folder (or the tools folder itself)."""
    nested = os.path.join(build, TOOLS_SUBDIR)
    return nested if os.path.exists(os.path.join(nested, 'launch.exe')) else build


def _progress(line):
    # The world's waits for a lock and a fresh prefix: said on stderr, beside the test lines.
    print('e2e: ' + line, file=sys.stderr, flush=True)


class Session(WineWorld):
    """The Wine world of the tests, with the stand-in in it as self.shell: what runs in the world
    is the session's to do, what the shell sees and does is self.shell's."""

    def __init__(self, locale, exe_dir=None, work_dir=None, tipball=None):
        build = os.path.abspath(exe_dir or os.environ.get('E2E_EXE_DIR') or DEFAULT_EXE_DIR)
        work_dir = work_dir or os.environ.get('E2E_WORK_DIR') or DEFAULT_WORK_DIR
        super().__init__(locale, tools_dir(build), work_dir, progress=_progress)
        self.shell = StandinShell(self)
        tipball = tipball or os.environ.get('TIPBALL_EXE')
        if not tipball and os.path.exists(os.path.join(build, 'tipball.exe')):
            tipball = os.path.join(build, 'tipball.exe')
        # Windows path of the program under test, or None when it is not built.
        self.tipball = win_path(tipball) if tipball else None

    # ----- start and stop -------------------------------------------------------------

    def open(self):
        if not os.path.exists(os.path.join(self.exe_dir, 'standin_shell.exe')):
            raise HarnessError('standin_shell.exe not found in %s: build the tools first'
                               % self.exe_dir)
        super().open()
        try:
            self.timed('standin', self.shell.start)
        except BaseException:
            self.close()
            raise
        return self

    def close(self):
        """Ends everything this session started; returns pids that had to be killed late."""
        self.shell.stop()
        return super().close()

    def __enter__(self):
        return self.open()

    def __exit__(self, *exc):
        self.close()

    # ----- programs ---------------------------------------------------------------------

    def tool(self, name):
        """Windows path of one of the test tools, for command lines."""
        return win_path(os.path.join(self.exe_dir, name))

    def start(self, entries, show=None, kill=False, cwd=None, timeout=WAIT_S, env=None,
              windows_env=None):
        """Starts programs through launch.exe; returns a Launch handle at once (programs.start
        tells the options); its log_pos is where the stand-in log stands now."""
        return programs.start(self, entries, show=show, kill=kill, cwd=cwd, timeout=timeout,
                              env=env, log_pos=self.shell.position(), windows_env=windows_env)

    def run(self, entries, **options):
        """start() then wait(): the launcher report."""
        return self.wait(self.start(entries, **options))

    # programs.py's functions take the world they run in first, so they serve as methods here.
    wait = programs.wait
    wintool_start = programs.wintool_start
    wintool = programs.wintool
    windows = programs.windows
    make_window = programs.make_window


# ----- hook for tests ------------------------------------------------------------------

_own_session = None


def shared_session():
    """The session tests run in: the one run.py set, or one made from the environment."""
    global _own_session
    if SessionTestCase.session is not None:
        return SessionTestCase.session
    if _own_session is None:
        _own_session = Session(os.environ.get('E2E_LOCALE', 'en')).open()
        atexit.register(_own_session.close)
    return _own_session


class SessionTestCase(unittest.TestCase):
    """Base class for e2e tests: self.session is the shared Session of the current locale."""

    session = None  # set by run.py for each locale

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session = shared_session()

    @property
    def locale(self):
        return self.session.locale

    def tipball(self):
        """Windows path of tipball.exe; skips the test when there is none to run."""
        if not self.session.tipball:
            self.skipTest('tipball.exe not built (pass --tipball or --exe-dir)')
        return self.session.tipball
