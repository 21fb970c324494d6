#!/usr/bin/env python3
"""Starts tipball.exe under Wine with an exact argument string and tells what became of it.

    run_balloon.py --exe-dir build/win [--click] [--locale zh|en] -- 'ARGUMENT STRING'

On the user's display when DISPLAY is set; otherwise on a virtual display with Wine's own desktop
and tray, where it saves a screenshot once Wine has drawn the balloon and prints the PNG's path
(on stdout, the only thing printed there). Progress and the meaning of tipball's exit code go to
stderr. --click posts the shell's balloon-click code to tipball once the balloon is up, so its
click command runs. Ctrl-C closes tipball politely (it deletes its icon) and ends Wine.

Exit status: tipball's own exit code; 125 when tipball could not be run at all (a bad option,
no X server, Wine failed, the harness missing); 130 when interrupted.
"""
import argparse
import datetime
import os
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e'))
EXIT_NOT_RUN, EXIT_INTERRUPTED = 125, 130


def say(line):
    print('tipball: ' + line, file=sys.stderr, flush=True)


try:
    import programs
    import tipball as tb
    from basics import HarnessError, win_path
    from harness import tools_dir
    from standin import NIN_BALLOONUSERCLICK
    from world import LOCALES, WineWorld
except ImportError as e:  # a broken checkout: Python's own status 1 would read as tipball's
    say('cannot load the Wine harness (tests/e2e): %s' % e)
    sys.exit(EXIT_NOT_RUN)

WORK_DIR = os.path.join(ROOT, 'build', 'run')
SHOTS_DIR = os.path.join(ROOT, 'build', 'screenshots')
SCREEN = '1024x768'  # the virtual desktop's size (tests/e2e/wine/desktop.reg): the picture is the desktop
# Wine's tray draws a balloon about 2 s after its icon is added; a loaded machine takes longer.
BALLOON_WAIT_S = 60
CLOSE_WAIT_S = 20
COMMAND_WAIT_S = 15
POLL_S = 0.1
TTS_BALLOON = 0x40

MEANINGS = {
    tb.EXIT_DISPLAY_TIME_OVER: 'the balloon was shown and its display time ran out',
    tb.EXIT_PARAM_ERROR: 'bad parameters: an error balloon was shown',
    tb.EXIT_BALLOON_GONE: 'the shell reported the balloon gone without a click',
    tb.EXIT_CLICKED: 'the balloon was clicked; its command was started, or it had none',
    tb.EXIT_CLICK_FAILED: 'the balloon was clicked, but its command could not be started',
    tb.EXIT_SHELL_NEVER_TOOK: 'the shell never took the balloon',
    tb.EXIT_CLOSED: 'closed on request',
    tb.EXIT_GAVE_WAY: 'it gave way to a newer copy',
    tb.EXIT_GAVE_UP: 'it gave up waiting for older copies to leave; nothing was shown',
    tb.EXIT_RUN_TIME_FAILURE: ('a run-time failure ended it silently (a display time too large, '
                               'say)'),
}


class Parser(argparse.ArgumentParser):
    """argparse's own status for a bad option is 2, which reads as tipball's "gone"."""

    def error(self, message):
        say(message)
        sys.exit(EXIT_NOT_RUN)


def interrupt(_signum, _frame):
    raise KeyboardInterrupt


def balloon_window(windows):
    """The tray's balloon (a tooltip of the balloon style) once it is on screen."""
    return next((w for w in windows if w['class'] == 'tooltips_class32' and w['visible'] and
                 w['style'] & TTS_BALLOON), None)


def own_windows(windows):
    """tipball's top-level windows: those of the process that owns its application window."""
    pids = {w['pid'] for w in windows if w['caption'] == tb.APP_TITLE}
    return [w for w in windows if w['pid'] in pids and w['class'] != 'IME']


def capture(world, rect, what='balloon'):
    """A screenshot of the whole screen once the balloon's rectangle holds a drawn picture (more
    than one colour); None while Wine has not painted it yet."""
    w, h = rect['right'] - rect['left'], rect['bottom'] - rect['top']
    if w <= 0 or h <= 0:
        return None
    os.makedirs(SHOTS_DIR, exist_ok=True)
    png = os.path.join(SHOTS_DIR, datetime.datetime.now().strftime(
        what + '-%Y%m%d-%H%M%S-') + str(os.getpid()) + '.png')
    if subprocess.run(['import', '-display', world.display, '-window', 'root', png],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        return None
    colours = subprocess.run(
        ['convert', png, '-crop', '%dx%d+%d+%d' % (w, h, rect['left'], rect['top']), '+repage',
         '-format', '%k', 'info:'], capture_output=True, text=True).stdout.strip()
    if not colours.isdigit() or int(colours) < 2:
        os.remove(png)
        return None
    return png


class Run:
    """One tipball in one world: what was seen of it so far."""

    def __init__(self, world, launch, virtual, click):
        self.world = world
        self.launch = launch
        self.virtual = virtual
        self.click = click
        self.png = None
        self.balloon_seen = False
        self.clicked = False
        self.before_click = set()  # the windows on screen when it clicked

    def running(self):
        return self.launch.popen.poll() is None

    def pictured(self):
        """The balloon's picture is taken, or there is none to take (the user's own display)."""
        return bool(self.png) or not self.virtual

    def watch(self):
        """Waits for the balloon, takes its picture and clicks it as asked, while tipball runs."""
        deadline = time.monotonic() + BALLOON_WAIT_S
        while self.running():
            windows = programs.windows(self.world)
            balloon = balloon_window(windows)
            if balloon and not self.balloon_seen:
                self.balloon_seen = True
                say('the balloon is up')
            if balloon and self.virtual and not self.png:
                self.png = capture(self.world, balloon['rect'])
            if balloon and self.click and not self.clicked and self.pictured():
                self.post_click(windows)
            if self.balloon_seen and self.pictured() and (self.clicked or not self.click):
                return
            if not self.balloon_seen and time.monotonic() > deadline:
                say('no balloon appeared within %d s' % BALLOON_WAIT_S)
                return
            time.sleep(POLL_S)

    def post_click(self, windows):
        # What the shell posts on a balloon click: the callback message, the icon's id, 0x405.
        host = next((w for w in own_windows(windows) if w['caption'] == tb.HOST_CAPTION), None)
        if host is None:
            return
        say('clicking the balloon')
        self.before_click = {w['hwnd'] for w in windows if w['visible']}
        programs.wintool(self.world, 'post', str(host['hwnd']), str(tb.CALLBACK), '1',
                         str(NIN_BALLOONUSERCLICK))
        self.clicked = True

    def show_command(self):
        """After a click: a screenshot of the first window that came up (the command's, or the
        usage balloon's help box); none when tipball ended without starting a command."""
        deadline = time.monotonic() + COMMAND_WAIT_S
        while time.monotonic() < deadline:
            if not self.running() and self.exit_code() != tb.EXIT_CLICKED:
                return
            new = [w for w in programs.windows(self.world) if w['visible'] and
                   w['hwnd'] not in self.before_click and w['class'] != 'tooltips_class32']
            png = capture(self.world, new[0]['rect'], 'command') if new else None
            if png:
                say('after the click: %s' % png)
                return
            time.sleep(POLL_S)
        say('no window came up within %d s of the click' % COMMAND_WAIT_S)

    def close(self):
        """Asks tipball to leave as a user's logoff would: WM_CLOSE to each of its windows."""
        if not self.running():
            return
        say('interrupted: closing tipball')
        for w in own_windows(programs.windows(self.world)):
            programs.wintool(self.world, 'close', str(w['hwnd']))
        try:
            self.launch.popen.wait(CLOSE_WAIT_S)
        except subprocess.TimeoutExpired:
            say('tipball did not close within %d s; ending Wine' % CLOSE_WAIT_S)

    def exit_code(self):
        """tipball's exit code from the launcher's report, or None."""
        try:
            report = programs.wait(self.world, self.launch, timeout=CLOSE_WAIT_S)
        except (HarnessError, OSError, ValueError):
            return None
        process = report['processes'][0]
        if not process.get('created', True):
            say('Wine could not start tipball.exe (error %s)' % process.get('error'))
            return None
        return None if process.get('running') else process.get('exit_code')


def explain(run, code):
    """What the exit code means, and why there is no picture when there is none."""
    say('exit code %s: %s' % (code, MEANINGS.get(code, "not one of tipball's exit codes")))
    if run.pictured():
        return
    if run.balloon_seen:
        why = 'the balloon went before Wine had drawn it'
    elif code in (tb.EXIT_DISPLAY_TIME_OVER, tb.EXIT_BALLOON_GONE):
        why = ('its display time ended before Wine drew the balloon (Wine draws it about 2 s '
               'after the icon appears)')
    elif code in (tb.EXIT_SHELL_NEVER_TOOK, tb.EXIT_GAVE_WAY, tb.EXIT_GAVE_UP,
                  tb.EXIT_RUN_TIME_FAILURE):
        why = 'no balloon was shown'
    else:
        why = 'no balloon appeared'
    say('no screenshot: ' + why)


def main():
    parser = Parser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--exe-dir', required=True, help='the Windows build folder')
    parser.add_argument('--click', action='store_true',
                        help='click the balloon once it is up, so its command runs')
    parser.add_argument('--locale', choices=sorted(LOCALES),
                        help='zh: code page 936 (default); en: code page 1252')
    parser.add_argument('--work-dir', default=WORK_DIR,
                        help='the Wine prefix and run files (default: build/run)')
    parser.add_argument('arguments', nargs='?', default='')
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, interrupt)

    locale = options.locale or {v: k for k, v in LOCALES.items()}.get(
        os.environ.get('TIPBALL_LC_ALL', LOCALES['zh']))
    if locale is None:
        say('TIPBALL_LC_ALL must be one of %s' % ', '.join(sorted(LOCALES.values())))
        return EXIT_NOT_RUN
    build = os.path.abspath(options.exe_dir)
    if not os.path.exists(os.path.join(build, 'tipball.exe')):
        say('no tipball.exe in %s: build it first (scripts/build.sh)' % build)
        return EXIT_NOT_RUN
    display = os.environ.get('DISPLAY') or None
    virtual = display is None
    world = WineWorld(locale, tools_dir(build), options.work_dir, display=display,
                      screen=SCREEN, progress=say)
    command_line = '"%s"' % win_path(os.path.join(build, 'tipball.exe'))
    if options.arguments:
        command_line += ' ' + options.arguments

    run = None
    try:
        say('starting Wine (%s, %s)' % (
            'a virtual display' if virtual else 'DISPLAY=' + display, LOCALES[locale]))
        try:
            world.open()
        except HarnessError as e:
            say(str(e))
            return EXIT_NOT_RUN
        launch = programs.start(world, command_line, timeout=(2**32 - 1) / 1000.0)
        run = Run(world, launch, virtual, options.click)
        say('tipball started; waiting for its balloon')
        run.watch()
        if run.png:
            print(run.png, flush=True)
        if run.virtual and run.clicked:
            run.show_command()
        if run.running():
            say('waiting for tipball to end (Ctrl-C closes it)')
        launch.popen.wait()
        code = run.exit_code()
        if code is None:
            return EXIT_NOT_RUN
        explain(run, code)
        return code
    except KeyboardInterrupt:
        signal.signal(signal.SIGINT, signal.SIG_IGN)  # a second Ctrl-C must not cut the clean-up
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        if run is None:
            say('interrupted')
        elif world.env is not None:
            try:
                run.close()
                code = run.exit_code()
                if code is not None:
                    say('exit code %s: %s' % (code, MEANINGS.get(code, '?')))
            except (HarnessError, OSError):
                pass
        return EXIT_INTERRUPTED
    except HarnessError as e:
        say('Wine failed: %s' % e)
        return EXIT_NOT_RUN
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        world.close()


if __name__ == '__main__':
    try:
        status = main()
    except Exception as e:  # noqa: BLE001  (a traceback's status 1 would read as tipball's)
        say('run_balloon.py failed: %s: %s' % (type(e).__name__, e))
        status = EXIT_NOT_RUN
    sys.exit(status)
