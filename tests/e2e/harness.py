"""End-to-end harness: runs Windows programs under Wine beside a stand-in tray shell.

A Session is one Wine world for one locale ('zh': LC_ALL=zh_CN.UTF-8, ANSI code page 936;
'en': LC_ALL=en_US.UTF-8, code page 1252): its own Xvfb on a free display, its own prefix
under the work folder (build/e2e/prefix-<locale>, made once with wineboot and reused), one
persistent wineserver, Wine's desktop process, and standin_shell.exe owning the Shell_TrayWnd
window that shell32 sends every Shell_NotifyIcon call to.

    s = Session('zh', exe_dir='build/win')         # the build folder, or the tools folder
    s.open()
    h = s.start([(0, command_line(s.tool('tray_floor.exe'), '5000', '标题'))])
    add = s.wait_copydata(NIM_ADD, since=h)        # the stand-in's record of the call
    s.notify(add, NIN_BALLOONUSERCLICK)            # what the shell posts on a balloon click
    result = s.wait(h)                             # launcher report: pid, exit code, times
    s.close()                                      # wineserver -k, Xvfb gone, no leftovers

Command lines. tipball reads its raw command line, and `wine prog.exe ARGS` rebuilds one
from Unix argv (re-quoting, and garbling non-ASCII when no glibc locale matches LC_ALL), so
programs under test are always started through launch.exe: start() writes each exact UTF-16
command line to a binary file and launch.exe passes it to CreateProcessW unchanged. Build
command lines with command_line()/quote_arg() or write them by hand. wintool() arguments go
to wintool.exe as a UTF-16 argument file (--argfile), so captions of any units arrive exactly.
Only the tools' own paths and the files' paths (ASCII) pass through wine's argv.

Records. log() returns the stand-in's JSON lines in order: 'ready', 'copydata' (one per
Shell_NotifyIcon call: nim, hwnd, uid, flags, callback, tip, info, infotitle, timeout,
infoflags, state, statemask, guid, icon, and the pid/caption/class of hwnd looked up on
receipt), 'cmd' (each command run), 'tray_owner' (FindWindowW stopped finding the stand-in;
log() raises then). Times 't' are milliseconds of QueryPerformanceCounter, which under Wine 8
is CLOCK_MONOTONIC_RAW, so now_ms() here reads the same clock as the tools.

Tests. Test modules are tests/e2e/test_*.py with classes derived from SessionTestCase;
self.session is the shared Session of the locale being run. run.py opens one Session per
locale and sets SessionTestCase.session before running the suite for it. Run alone
(python3 -m unittest), a module gets a session from shared_session(), made from the
environment (E2E_LOCALE, E2E_EXE_DIR, E2E_WORK_DIR, TIPBALL_EXE) and closed at exit.

Prefixes. Made once per locale and reused (about 10 s to make, 1 s to start a session
from); their registry gets PREFIX_SETTINGS. Only one session at a time may use a prefix, so
open() takes a lock on it and waits for another run on the same work folder to finish.

Every wait polls towards a generous deadline and raises HarnessError with context when it
passes; nothing sleeps in place of an event.
"""

import atexit
import ctypes
import fcntl
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_EXE_DIR = os.path.join(REPO, 'build', 'win')
TOOLS_SUBDIR = os.path.join('tests', 'e2e', 'tools')  # where CMake puts the tools in a build
DEFAULT_WORK_DIR = os.path.join(REPO, 'build', 'e2e')

LOCALES = {'zh': 'zh_CN.UTF-8', 'en': 'en_US.UTF-8'}
EXPECTED_ACP = {'zh': 936, 'en': 1252}

# Shell_NotifyIcon messages and the callback events the shell posts (pre-version-4 style:
# wParam = uID, lParam = event).
NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_SETFOCUS, NIM_SETVERSION = range(5)
NIF_MESSAGE, NIF_ICON, NIF_TIP, NIF_STATE, NIF_INFO = 0x1, 0x2, 0x4, 0x8, 0x10
NIN_BALLOONSHOW, NIN_BALLOONHIDE, NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK = (
    0x402, 0x403, 0x404, 0x405)
WM_CLOSE, WM_COMMAND, WM_COPYDATA = 0x10, 0x111, 0x4A
WM_LBUTTONUP, WM_RBUTTONUP = 0x202, 0x205
SW_HIDE, SW_SHOWNORMAL = 0, 1
STARTF_USESHOWWINDOW = 0x1

# Registry settings of every prefix; bump PREFIX_VERSION when they change so old prefixes
# get them. Managed=N: with no window manager on Xvfb, Wine waits 2 s for one each time a
# managed window is hidden (a MessageBox closing, say); unmanaged windows skip that wait.
PREFIX_VERSION = '2'
PREFIX_SETTINGS = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"""

LOCK_WAIT_S = 1200  # another run on the same prefix (a CI job beside a developer's) ends first
WAIT_S = 30  # default deadline for anything that involves starting Windows processes
POLL_S = 0.02


class HarnessError(Exception):
    """The Wine world did not do what the harness needed (not a failure of the program)."""


def now_ms():
    """The tools' clock (QueryPerformanceCounter under Wine 8) read from Linux."""
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW) * 1000.0


def quote_arg(arg):
    """Quotes one argument so CommandLineToArgvW gives it back unchanged."""
    if arg and not any(c in arg for c in ' \t\n\v"'):
        return arg
    out, backslashes = ['"'], 0
    for c in arg:
        if c == '\\':
            backslashes += 1
            continue
        if c == '"':
            out.append('\\' * (2 * backslashes + 1) + '"')
        else:
            out.append('\\' * backslashes + c)
        backslashes = 0
    out.append('\\' * (2 * backslashes) + '"')
    return ''.join(out)


def command_line(*args):
    return ' '.join(quote_arg(a) for a in args)


def win_path(linux_path):
    """Z:\\... form of a Linux path (Wine maps Z: to /)."""
    return 'Z:' + os.path.abspath(linux_path).replace('/', '\\')


def plan_bytes(entries):
    """launch.exe's input: per entry uint32 LE offset ms, uint32 LE unit count, UTF-16LE units."""
    out = bytearray()
    for offset_ms, cmdline in entries:
        units = cmdline.encode('utf-16-le', 'surrogatepass')
        out += struct.pack('<II', int(offset_ms), len(units) // 2) + units
    return bytes(out)


def poll_until(probe, timeout, what):
    """Calls probe until it returns something truthy; HarnessError after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HarnessError('timed out after %ss waiting for %s' % (timeout, what))
        time.sleep(POLL_S)


class Launch:
    """One run of launch.exe; log_pos is where the stand-in log stood when it started."""

    def __init__(self, popen, result_path, timeout_s, log_pos, entries):
        self.popen = popen
        self.result_path = result_path
        self.timeout_s = timeout_s
        self.log_pos = log_pos
        self.entries = entries
        self.result = None


class ToolRun:
    """A wintool.exe running in the background (makewindow, messagebox)."""

    def __init__(self, popen, out_path):
        self.popen = popen
        self.out_path = out_path

    def output(self, timeout=WAIT_S):
        """Waits until the tool has written its report (it may still be running)."""
        poll_until(lambda: os.path.exists(self.out_path) or self.popen.poll() is not None,
                   timeout, 'wintool output')
        if not os.path.exists(self.out_path):
            raise HarnessError('wintool exited %s without output' % self.popen.returncode)
        with open(self.out_path, encoding='utf-8') as f:
            return json.load(f)

    def result(self, timeout=WAIT_S):
        """Waits for the tool to exit; its report with 'exit_code' added."""
        try:
            code = self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError('wintool still running after %ss' % timeout)
        if code == 2:
            raise HarnessError('wintool rejected its arguments')
        report = {}
        if os.path.exists(self.out_path):
            with open(self.out_path, encoding='utf-8') as f:
                report = json.load(f)
        report['exit_code'] = code
        return report


class Session:
    def __init__(self, locale, exe_dir=None, work_dir=None, tipball=None):
        if locale not in LOCALES:
            raise ValueError('locale must be one of %s' % sorted(LOCALES))
        self.locale = locale
        build = os.path.abspath(exe_dir or os.environ.get('E2E_EXE_DIR') or DEFAULT_EXE_DIR)
        # The build folder (tipball.exe, tools in tests/e2e/tools) or the tools folder itself.
        nested = os.path.join(build, TOOLS_SUBDIR)
        self.exe_dir = nested if os.path.exists(os.path.join(nested, 'launch.exe')) else build
        self.work_dir = os.path.abspath(work_dir or os.environ.get('E2E_WORK_DIR') or
                                        DEFAULT_WORK_DIR)
        tipball = tipball or os.environ.get('TIPBALL_EXE')
        if not tipball and os.path.exists(os.path.join(build, 'tipball.exe')):
            tipball = os.path.join(build, 'tipball.exe')
        # Windows path of the program under test, or None when it is not built.
        self.tipball = win_path(tipball) if tipball else None
        self.prefix = os.path.join(self.work_dir, 'prefix-' + locale)
        self.run_dir = os.path.join(self.work_dir, 'run-' + locale)
        self.timings = {}
        self.acp = None
        self.ready = None
        self._xvfb = None
        self._server = None
        self._standin = None
        self._children = []
        self._counter = 0
        self._records = []
        self._log_offset = 0
        self._commands_sent = 0
        self._env = None
        self._lock = None

    # ----- start and stop -------------------------------------------------------------

    def open(self):
        for exe in ('launch.exe', 'standin_shell.exe', 'wintool.exe'):
            if not os.path.exists(os.path.join(self.exe_dir, exe)):
                raise HarnessError('%s not found in %s: build the tools first' % (exe, self.exe_dir))
        _become_subreaper()
        try:
            self._timed('lock', self._lock_prefix)
            shutil.rmtree(self.run_dir, ignore_errors=True)
            os.makedirs(self.run_dir)
            self._timed('xvfb', self._start_xvfb)
            self._env = self._wine_env()
            self._timed('prefix', self._prepare_prefix)
            self._timed('wineserver', self._start_wineserver)
            self._timed('desktop', self._wait_desktop)
            self._timed('standin', self._start_standin)
        except BaseException:
            self.close()
            raise
        return self

    def close(self):
        """Ends everything this session started; returns pids that had to be killed late."""
        if self._standin and self._standin.poll() is None:
            try:
                self._append_command('quit')
                self._standin.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                pass
        if self._env is not None:
            subprocess.run(['wineserver', '-k'], env=self._env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=WAIT_S)
        for p in [self._server, self._standin] + self._children:
            if p is None:
                continue
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        stragglers = self._kill_prefix_processes() if self._env is not None else []
        if self._xvfb:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait()
        _reap_orphans()
        self._xvfb = self._server = self._standin = None
        self._children = []
        self._env = None
        if self._lock:
            self._lock.close()  # releases the flock
            self._lock = None
        return stragglers

    def __enter__(self):
        return self.open()

    def __exit__(self, *exc):
        self.close()

    def _timed(self, name, step):
        t = time.monotonic()
        step()
        self.timings[name] = round(time.monotonic() - t, 3)

    def _lock_prefix(self):
        """One session per prefix at a time: another would kill this one's wineserver."""
        os.makedirs(self.work_dir, exist_ok=True)
        self._lock = open(os.path.join(self.work_dir, 'prefix-%s.lock' % self.locale), 'w')
        deadline = time.monotonic() + LOCK_WAIT_S
        told = False
        while True:
            try:
                fcntl.flock(self._lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return
            except BlockingIOError:
                pass
            if not told:
                print('waiting for another run that uses %s' % self.prefix, file=sys.stderr,
                      flush=True)
                told = True
            if time.monotonic() > deadline:
                raise HarnessError('%s stayed in use for %ss' % (self.prefix, LOCK_WAIT_S))
            time.sleep(0.5)

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        try:
            # -displayfd: Xvfb picks a free display itself and writes its number when ready.
            self._xvfb = subprocess.Popen(
                ['Xvfb', '-displayfd', str(write_fd), '-screen', '0', '1280x1024x24',
                 '-nolisten', 'tcp', '-noreset'],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.run_dir, 'xvfb.log'), 'wb'))
            os.close(write_fd)
            write_fd = None
            text = b''
            deadline = time.monotonic() + WAIT_S
            while not text.endswith(b'\n'):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                    raise HarnessError('Xvfb did not report a display')
                chunk = os.read(read_fd, 64)
                if not chunk:
                    raise HarnessError('Xvfb exited: see %s/xvfb.log' % self.run_dir)
                text += chunk
            self.display = ':' + text.decode().strip()
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def _wine_env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(('WINE', 'LC_'))}
        env.update({
            'LC_ALL': LOCALES[self.locale],
            'LANG': LOCALES[self.locale],
            'DISPLAY': self.display,
            'WINEPREFIX': self.prefix,
            'WINEARCH': 'win32',
            'WINEDEBUG': '-all',
            # No Mono/Gecko install prompts, no desktop menu entries.
            'WINEDLLOVERRIDES': 'mscoree,mshtml=;winemenubuilder.exe=d',
        })
        return env

    def _wine_run(self, args, timeout=WAIT_S):
        return subprocess.run(args, env=self._env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout)

    def _prepare_prefix(self):
        # A wineserver left by an earlier, crashed run would carry its windows into this one.
        self._wine_run(['wineserver', '-k'])
        self._wine_run(['wineserver', '-w'])
        marker = os.path.join(self.prefix, '.e2e-ready')
        try:
            with open(marker) as f:
                made = f.read().strip()
        except OSError:
            made = None
        self.timings['prefix_reused'] = made == PREFIX_VERSION
        if made == PREFIX_VERSION:
            return
        if made is None:
            shutil.rmtree(self.prefix, ignore_errors=True)
            os.makedirs(self.work_dir, exist_ok=True)
            if self._wine_run(['wineboot', '-i'], timeout=300).returncode != 0:
                raise HarnessError('wineboot failed for %s' % self.prefix)
        settings = os.path.join(self.prefix, 'e2e-settings.reg')
        with open(settings, 'w', encoding='ascii') as f:
            f.write(PREFIX_SETTINGS)
        if self._wine_run(['wine', 'regedit', '/S', win_path(settings)]).returncode != 0:
            raise HarnessError('could not import %s' % settings)
        self._wine_run(['wineserver', '-w'], timeout=300)  # the registry is saved on exit
        with open(marker, 'w') as f:
            f.write(PREFIX_VERSION + '\n')

    def _server_sockets(self):
        """Where the wineserver of this prefix listens once it is up."""
        st = os.stat(self.prefix)
        leaf = 'server-%x-%x/socket' % (st.st_dev, st.st_ino)
        dirs = ['.wine-%d' % os.getuid()]
        try:
            # Debian's Wine uses a random /tmp/wine-XXXXXX, named in the prefix's 'wineserver'.
            with open(os.path.join(self.prefix, 'wineserver')) as f:
                dirs.append(f.read().strip())
        except OSError:
            pass
        return [os.path.join('/tmp', d, leaf) for d in dirs]

    def _start_wineserver(self):
        # Persistent (-p) so every wine process of the session reuses it; foreground (-f) so
        # it stays our child and close() can see it end.
        self._server = subprocess.Popen(['wineserver', '-p', '-f'], env=self._env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        poll_until(lambda: any(os.path.exists(p) for p in self._server_sockets()) or
                   self._server.poll() is not None, WAIT_S, 'wineserver socket')
        if self._server.poll() is not None:
            raise HarnessError('wineserver exited with %s' % self._server.returncode)

    def _wait_desktop(self):
        # Any GUI process brings up explorer's desktop first and waits for it.
        self.acp = self.wintool('acp')
        # Explorer makes its own Shell_TrayWnd right after the desktop; let it exist before the
        # stand-in starts, so the stand-in's check below covers it.
        poll_until(lambda: any(w['class'] == 'Shell_TrayWnd' for w in self.windows()), WAIT_S,
                   "explorer's tray window")

    def _start_standin(self):
        self.log_path = os.path.join(self.run_dir, 'standin.jsonl')
        self.cmd_path = os.path.join(self.run_dir, 'standin.cmd')
        open(self.cmd_path, 'wb').close()
        self._standin = subprocess.Popen(
            ['wine', os.path.join(self.exe_dir, 'standin_shell.exe'), win_path(self.log_path),
             win_path(self.cmd_path)],
            env=self._env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def ready():
            if self._standin.poll() is not None:
                raise HarnessError('stand-in exited with %s' % self._standin.returncode)
            return next((r for r in self._read_records() if r['event'] == 'ready'), None)

        self.ready = poll_until(ready, WAIT_S, 'stand-in ready line')
        if not self.ready['found_self']:
            raise HarnessError('FindWindowW(Shell_TrayWnd) finds %s, not the stand-in: %s'
                               % (self.ready['found'], self.ready['trays']))

    def _kill_prefix_processes(self):
        """Kills, by pid, any process still running with this session's WINEPREFIX."""
        needle = ('WINEPREFIX=' + self.prefix).encode()
        found = []
        for pid in _pids():
            try:
                with open('/proc/%d/environ' % pid, 'rb') as f:
                    if needle not in f.read().split(b'\0'):
                        continue
                with open('/proc/%d/stat' % pid) as f:
                    if f.read().rsplit(')', 1)[1].split()[0] == 'Z':
                        continue
                os.kill(pid, signal.SIGKILL)
                found.append(pid)
            except (OSError, IndexError):
                continue
        return found

    # ----- programs ---------------------------------------------------------------------

    def tool(self, name):
        """Windows path of one of the test tools, for command lines."""
        return win_path(os.path.join(self.exe_dir, name))

    def start(self, entries, show=None, kill=False, cwd=None, timeout=WAIT_S, env=None):
        """Starts programs through launch.exe; returns a Launch handle at once.

        entries: a command line, or a list of command lines or (offset_ms, command line).
        show: SW_* value for STARTUPINFO.wShowWindow (with STARTF_USESHOWWINDOW); None: unset.
        kill: terminate programs still running when timeout (seconds) passes.
        cwd: Windows path of the working directory.
        env: extra environment variables for this launch only, over the session's Wine
        environment (the programs inherit them from launch.exe).
        """
        if isinstance(entries, str):
            entries = [entries]
        entries = [(0, e) if isinstance(e, str) else (int(e[0]), e[1]) for e in entries]
        plan = self.new_file('launch', '.plan')
        result = self.new_file('launch', '.json')
        with open(plan, 'wb') as f:
            f.write(plan_bytes(entries))
        args = ['wine', os.path.join(self.exe_dir, 'launch.exe')]
        if kill:
            args.append('--kill')
        if show is not None:
            args += ['--show', str(show)]
        if cwd is not None:
            args += ['--cwd', cwd]
        args += [win_path(plan), win_path(result), str(int(timeout * 1000))]
        log_pos = len(self._read_records())
        launch_env = dict(self._env, **env) if env else self._env
        popen = subprocess.Popen(args, env=launch_env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self._children.append(popen)
        return Launch(popen, result, timeout, log_pos, entries)

    def wait(self, launch, timeout=None):
        """Waits for launch.exe to finish; its report (t0, timed_out, processes[...])."""
        if launch.result is not None:
            return launch.result
        limit = timeout if timeout is not None else launch.timeout_s + WAIT_S
        try:
            code = launch.popen.wait(limit)
        except subprocess.TimeoutExpired:
            raise HarnessError('launch.exe still running after %ss' % limit)
        if code != 0:
            raise HarnessError('launch.exe failed with exit code %s' % code)
        with open(launch.result_path, encoding='utf-8') as f:
            launch.result = json.load(f)
        self._reap()
        return launch.result

    def run(self, entries, **options):
        """start() then wait(): the launcher report."""
        return self.wait(self.start(entries, **options))

    def wintool_start(self, *args):
        """Starts wintool.exe with exact UTF-16 arguments; returns a ToolRun."""
        argfile = self.new_file('wintool', '.args')
        out = self.new_file('wintool', '.json')
        with open(argfile, 'wb') as f:
            f.write(''.join(str(a) + '\0' for a in args).encode('utf-16-le', 'surrogatepass'))
        popen = subprocess.Popen(
            ['wine', os.path.join(self.exe_dir, 'wintool.exe'), '--out', win_path(out),
             '--argfile', win_path(argfile)],
            env=self._env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._children.append(popen)
        return ToolRun(popen, out)

    def wintool(self, *args, timeout=WAIT_S):
        """Runs one wintool command to its end; its JSON report with 'exit_code' added."""
        return self.wintool_start(*args).result(timeout)

    def windows(self):
        return self.wintool('windows')['windows']

    def make_window(self, caption, seconds=120, cls=None):
        """A hidden top-level window with that caption, kept for seconds or until WM_CLOSE.

        Returns (its report: hwnd, class, caption, pid, ..., the ToolRun); the messages it
        receives are logged to report['log_path'] (read them with read_jsonl)."""
        log = self.new_file('window', '.jsonl')
        args = ['makewindow', caption, str(seconds), '--log', win_path(log)]
        if cls:
            args += ['--class', cls]
        run = self.wintool_start(*args)
        report = run.output()
        report['log_path'] = log
        return report, run

    def _reap(self):
        """Reaps exited orphans now, so a long session does not pile up zombies."""
        tracked = [p for p in [self._xvfb, self._server, self._standin] + self._children
                   if p is not None]
        self._children = [p for p in self._children if p.poll() is None]
        _reap_orphans(exclude={p.pid for p in tracked if p.returncode is None})

    def new_file(self, stem, suffix):
        """A fresh path in this session's run folder (for tool reports)."""
        self._counter += 1
        return os.path.join(self.run_dir, '%s-%04d%s' % (stem, self._counter, suffix))

    # ----- the stand-in shell -----------------------------------------------------------

    def _read_records(self):
        """Parses complete new lines of the stand-in log; returns all records so far."""
        try:
            with open(self.log_path, 'rb') as f:
                f.seek(self._log_offset)
                data = f.read()
        except (AttributeError, FileNotFoundError):
            return self._records
        end = data.rfind(b'\n') + 1  # a line still being written waits for the next read
        for line in data[:end].splitlines():
            if line.strip():
                self._records.append(json.loads(line.decode('utf-8')))
        self._log_offset += end
        return self._records

    def log(self, since=None):
        """The stand-in's records (dicts) in order, from position since (int or Launch)."""
        records = self._read_records()
        for r in records:
            if r['event'] == 'tray_owner' and not r['found_self']:
                raise HarnessError('the stand-in no longer owns Shell_TrayWnd: %s' % r)
        if isinstance(since, Launch):
            since = since.log_pos
        return list(records[since or 0:])

    def wait_for(self, predicate, timeout=WAIT_S, since=None, what='a stand-in record'):
        """Polls log(since) until predicate(records) returns something truthy; returns it."""
        try:
            return poll_until(lambda: predicate(self.log(since)), timeout, what)
        except HarnessError as e:
            tail = [{k: v for k, v in r.items() if k != 'icon'} for r in self.log(since)[-5:]]
            raise HarnessError('%s; last records: %s' % (e, tail)) from None

    def copydata(self, nim=None, since=None, pid=None):
        """The Shell_NotifyIcon calls seen, optionally of one NIM_ code and one process."""
        return [r for r in self.log(since) if r['event'] == 'copydata' and
                (nim is None or r['nim'] == nim) and (pid is None or r['pid'] == pid)]

    def wait_copydata(self, nim, since=None, pid=None, timeout=WAIT_S):
        """The first Shell_NotifyIcon call with that NIM_ code (after since)."""
        return self.wait_for(lambda _: next(iter(self.copydata(nim, since, pid)), None),
                             timeout, what='NIM code %d' % nim)

    def command(self, line, timeout=WAIT_S):
        """Gives the stand-in one command line and returns its 'cmd' record once it ran."""
        self._append_command(line)
        n = self._commands_sent
        return self.wait_for(
            lambda records: ([r for r in records if r['event'] == 'cmd'][n - 1:n] or [None])[0],
            timeout, what='stand-in command %r' % line)

    def _append_command(self, line):
        with open(self.cmd_path, 'ab') as f:
            f.write(line.encode('ascii') + b'\n')
        self._commands_sent += 1

    def post(self, hwnd, msg, wparam=0, lparam=0):
        """PostMessageW from the stand-in (the shell's process); the 'cmd' record."""
        return self.command('post %d %d %d %d' % (hwnd, msg, wparam, lparam))

    def send(self, hwnd, msg, wparam=0, lparam=0, timeout_ms=5000):
        """SendMessageTimeoutW from the stand-in; the 'cmd' record has 'result'."""
        return self.command('send %d %d %d %d %d' % (hwnd, msg, wparam, lparam, timeout_ms))

    def answer(self, value):
        """What the stand-in returns for WM_COPYDATA from now on (1 = TRUE, as the shell)."""
        return self.command('answer %d' % value)

    def notify(self, add_record, event):
        """Posts a tray callback the way the shell does: (callback, uID, event) to the owner."""
        return self.post(add_record['hwnd'], add_record['callback'], add_record['uid'], event)


def read_json(path):
    with open(path, encoding='utf-8') as f:
        return json.load(f)


def read_jsonl(path):
    """Complete JSON lines of a log written by one of the tools."""
    try:
        with open(path, 'rb') as f:
            data = f.read()
    except FileNotFoundError:
        return []
    return [json.loads(l) for l in data[:data.rfind(b'\n') + 1].splitlines() if l.strip()]


# ----- process bookkeeping -------------------------------------------------------------

def _pids():
    return [int(n) for n in os.listdir('/proc') if n.isdigit()]


def _become_subreaper():
    """Wine's helper processes outlive their parents; as subreaper we can reap them."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    except (OSError, AttributeError):
        pass


def _reap_orphans(exclude=()):
    """Reaps exited orphans handed to us; exclude: children a Popen still waits for."""
    me = str(os.getpid())
    for pid in _pids():
        if pid in exclude:
            continue
        try:
            with open('/proc/%d/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        if fields[0] == 'Z' and fields[1] == me:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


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
