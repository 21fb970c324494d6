"""Running programs in a Wine world: launch.exe with a plan of exact command lines, and wintool.

tipball reads its raw command line, and `wine prog.exe ARGS` rebuilds one from Unix argv
(re-quoting, and garbling non-ASCII when no glibc locale matches LC_ALL), so programs under test
are always started through launch.exe: each exact UTF-16 command line goes into a binary plan
file and launch.exe passes it to CreateProcessW unchanged. wintool's arguments travel the same
way (--argfile). Only the tools' own paths and the files' paths (ASCII) pass through wine's argv.

Every function takes the world to run in (a WineWorld): its exe_dir, new_file(), spawn() and
reap().
"""

import os
import struct
import subprocess

from basics import WAIT_S, HarnessError, poll_until, read_json, win_path

SW_HIDE, SW_SHOWNORMAL = 0, 1
STARTF_USESHOWWINDOW = 0x1


def plan_bytes(entries):
    """launch.exe's input: per entry uint32 LE offset ms, uint32 LE unit count, UTF-16LE units."""
    out = bytearray()
    for offset_ms, cmdline in entries:
        units = cmdline.encode('utf-16-le', 'surrogatepass')
        out += struct.pack('<II', int(offset_ms), len(units) // 2) + units
    return bytes(out)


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
        return read_json(self.out_path)

    def result(self, timeout=WAIT_S):
        """Waits for the tool to exit; its report with 'exit_code' added."""
        try:
            code = self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError('wintool still running after %ss' % timeout)
        if code == 2:
            raise HarnessError('wintool rejected its arguments')
        report = read_json(self.out_path) if os.path.exists(self.out_path) else {}
        report['exit_code'] = code
        return report


def start(world, entries, show=None, kill=False, cwd=None, timeout=WAIT_S, env=None,
          log_pos=0, windows_env=None):
    """Starts programs through launch.exe; returns a Launch handle at once.

    entries: a command line, or a list of command lines or (offset_ms, command line).
    show: SW_* value for STARTUPINFO.wShowWindow (with STARTF_USESHOWWINDOW); None: unset.
    kill: terminate programs still running when timeout (seconds) passes.
    cwd: Windows path of the working directory.
    env: extra environment variables for this launch only, over the world's Wine environment
    (the programs inherit them from launch.exe).
    windows_env: variables launch.exe sets in its own environment before it starts anything,
    for those Wine sets itself in its first process whatever env says (windir).
    """
    if isinstance(entries, str):
        entries = [entries]
    entries = [(0, e) if isinstance(e, str) else (int(e[0]), e[1]) for e in entries]
    plan = world.new_file('launch', '.plan')
    result = world.new_file('launch', '.json')
    with open(plan, 'wb') as f:
        f.write(plan_bytes(entries))
    args = ['wine', os.path.join(world.exe_dir, 'launch.exe')]
    if kill:
        args.append('--kill')
    if show is not None:
        args += ['--show', str(show)]
    if cwd is not None:
        args += ['--cwd', cwd]
    for name, value in sorted((windows_env or {}).items()):
        args += ['--env', '%s=%s' % (name, value)]
    args += [win_path(plan), win_path(result), str(int(timeout * 1000))]
    return Launch(world.spawn(args, env), result, timeout, log_pos, entries)


def wait(world, launch, timeout=None):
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
    launch.result = read_json(launch.result_path)
    world.reap()
    return launch.result


def wintool_start(world, *args):
    """Starts wintool.exe with exact UTF-16 arguments; returns a ToolRun."""
    argfile = world.new_file('wintool', '.args')
    out = world.new_file('wintool', '.json')
    with open(argfile, 'wb') as f:
        f.write(''.join(str(a) + '\0' for a in args).encode('utf-16-le', 'surrogatepass'))
    popen = world.spawn(['wine', os.path.join(world.exe_dir, 'wintool.exe'), '--out',
                         win_path(out), '--argfile', win_path(argfile)])
    return ToolRun(popen, out)


def wintool(world, *args, timeout=WAIT_S):
    """Runs one wintool command to its end; its JSON report with 'exit_code' added."""
    return wintool_start(world, *args).result(timeout)


def windows(world):
    return wintool(world, 'windows')['windows']


def make_window(world, caption, seconds=120, cls=None, hold_clipboard=False, own_clipboard=None,
                close_on_destroy_clipboard=None, end_session_on_destroy_clipboard=None):
    """A hidden top-level window with that caption, kept for seconds or until WM_CLOSE.

    Returns (its report: hwnd, class, caption, pid, ..., the ToolRun); the messages it receives
    are logged to report['log_path'] (read them with read_jsonl). hold_clipboard: the window
    holds the clipboard open while it lives (report['clipboard_open'] says it got it).
    own_clipboard: a text the window puts on the clipboard as its owner (report
    ['clipboard_owned']); close_on_destroy_clipboard: a window it sends WM_CLOSE to while the
    program that empties the clipboard waits for its WM_DESTROYCLIPBOARD;
    end_session_on_destroy_clipboard: a window it sends WM_QUERYENDSESSION and WM_ENDSESSION
    with TRUE to there instead."""
    log = world.new_file('window', '.jsonl')
    args = ['makewindow', caption, str(seconds), '--log', win_path(log)]
    if cls:
        args += ['--class', cls]
    if hold_clipboard:
        args.append('--hold-clipboard')
    if own_clipboard is not None:
        args += ['--own-clipboard', own_clipboard]
    if close_on_destroy_clipboard is not None:
        args += ['--close-on-destroy-clipboard', str(close_on_destroy_clipboard)]
    if end_session_on_destroy_clipboard is not None:
        args += ['--end-session-on-destroy-clipboard', str(end_session_on_destroy_clipboard)]
    run = wintool_start(world, *args)
    report = run.output()
    report['log_path'] = log
    return report, run
