"""The stand-in shell: standin_shell.exe owns the Shell_TrayWnd window that shell32 sends every
Shell_NotifyIcon call to, logs each call, and runs commands (post, send, answer) for the tests.

Records are its JSON lines in order: 'ready', 'copydata' (one per Shell_NotifyIcon call: nim,
t_done (when its answer was ready: the caller's call returns after it),
hwnd, uid, flags, callback, tip, info, infotitle, timeout, infoflags, state, statemask, guid,
icon, and the pid/caption/class of hwnd looked up on receipt), 'cmd' (each command run),
'tray_owner' (FindWindowW stopped finding the stand-in; log() raises then), 'hold' (a reply
held while the test acts: nim, hwnd, pid) and 'released' (nim, hwnd; asked: false when the
hold ran out). Times 't' are milliseconds of the tools' clock (basics.now_ms).
"""

import json
import os
import subprocess

import programs
from basics import WAIT_S, HarnessError, poll_until, win_path

# Shell_NotifyIcon messages and the callback events the shell posts (pre-version-4 style:
# wParam = uID, lParam = event).
NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_SETFOCUS, NIM_SETVERSION = range(5)
NIF_MESSAGE, NIF_ICON, NIF_TIP, NIF_STATE, NIF_INFO = 0x1, 0x2, 0x4, 0x8, 0x10
NIN_BALLOONSHOW, NIN_BALLOONHIDE, NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK = (
    0x402, 0x403, 0x404, 0x405)
WM_CLOSE, WM_COMMAND, WM_COPYDATA = 0x10, 0x111, 0x4A
WM_LBUTTONUP, WM_RBUTTONUP = 0x202, 0x205


class StandinShell:
    def __init__(self, world):
        self.world = world
        self.log_path = os.path.join(world.run_dir, 'standin.jsonl')
        self.cmd_path = os.path.join(world.run_dir, 'standin.cmd')
        self.ready = None
        self._popen = None
        self._records = []
        self._log_offset = 0
        self._commands_sent = 0

    def start(self):
        """Starts the stand-in in the open world and waits until it owns Shell_TrayWnd."""
        # Explorer makes its own Shell_TrayWnd right after the desktop; let it exist before the
        # stand-in starts, so the stand-in's check below covers it.
        poll_until(lambda: any(w['class'] == 'Shell_TrayWnd' for w in programs.windows(self.world)),
                   WAIT_S, "explorer's tray window")
        self._records, self._log_offset, self._commands_sent = [], 0, 0
        open(self.cmd_path, 'wb').close()
        self._popen = self.world.spawn(
            ['wine', os.path.join(self.world.exe_dir, 'standin_shell.exe'),
             win_path(self.log_path), win_path(self.cmd_path)])

        def ready():
            if self._popen.poll() is not None:
                raise HarnessError('stand-in exited with %s' % self._popen.returncode)
            return next((r for r in self._read_records() if r['event'] == 'ready'), None)

        self.ready = poll_until(ready, WAIT_S, 'stand-in ready line')
        if not self.ready['found_self']:
            raise HarnessError('FindWindowW(Shell_TrayWnd) finds %s, not the stand-in: %s'
                               % (self.ready['found'], self.ready['trays']))

    def stop(self):
        """Asks the stand-in to quit; the world's close ends it if it does not."""
        if self._popen and self._popen.poll() is None:
            try:
                self._append_command('quit')
                self._popen.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                pass
        self._popen = None

    def position(self):
        """How many records there are so far: a 'since' for later reads."""
        return len(self._read_records())

    def _read_records(self):
        """Parses complete new lines of the stand-in log; returns all records so far."""
        try:
            with open(self.log_path, 'rb') as f:
                f.seek(self._log_offset)
                data = f.read()
        except FileNotFoundError:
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
        since = getattr(since, 'log_pos', since)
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
        """Pins what the stand-in returns for every WM_COPYDATA from now on, whatever icons it
        holds; answer_as_shell() goes back to a shell's answers."""
        return self.command('answer %d' % value)

    def answer_as_shell(self):
        """TRUE for an add of a new icon and a modify or delete of one it holds, else FALSE."""
        return self.command('answer shell')

    def hold(self, nim_name):
        """The next 'add' or 'delete' is answered and logged as usual, but its reply waits until
        release(): its caller sits in Shell_NotifyIcon, where a message sent to it is handled."""
        return self.command('hold ' + nim_name)

    def release(self):
        """Lets the held reply go (or calls off a hold not yet met); the 'cmd' record."""
        return self.command('release')

    def wait_held(self, since=None):
        """The 'hold' record of the call whose reply the stand-in holds now."""
        return self.wait_for(
            lambda records: next((r for r in records if r['event'] == 'hold'), None),
            since=since, what='a held reply')

    def notify(self, add_record, event):
        """Posts a tray callback the way the shell does: (callback, uID, event) to the owner."""
        return self.post(add_record['hwnd'], add_record['callback'], add_record['uid'], event)
