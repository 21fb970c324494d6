#!/usr/bin/env python3
"""Replays worlds on real tipball.exe processes under Wine, one stand-in shell for them all, and
compares what every copy did there with what it did on the fake desktop. A schedule of the
search is a world of one copy.

    python3 tests/e2e/replay.py --schedules COUNT [SEED] [--locale zh|en|hi] [--jobs N]
    python3 tests/e2e/replay.py --draw COUNT [SEED] [--locale ...] [--jobs N]
    python3 tests/e2e/replay.py --enumerated [--every N] [--locale ...]
    python3 tests/e2e/replay.py --world KEY
    python3 tests/e2e/replay.py --sample [FILE]
    python3 tests/e2e/replay.py --choose-sample COUNT [SEED] [--keys N]

world_export (build/native) draws COUNT schedules from SEED with the search's generator, each a
world of one copy (--schedules), draws COUNT worlds of several copies with the copies search's
(--draw), or takes the copies enumeration's (--enumerated), in each locale's code page (zh 936,
en 1252, hi 65001); runs each on the fake and writes every copy's facts and the replay's plan;
the worlds it dropped say why. A world's key is the world itself in one line
(tests/unit/world/WorldCode.h), so a key names the same world whatever the generators do. Each
kept world then runs in one Wine session per locale, reused for all of that locale's worlds,
against the stand-in shell:

- every happening is tied to an event the harness has seen, never to a sleep: the stand-in holds
  a program's Nth call of a kind while the replay acts (a tray code or a close sent is handled
  inside that call, one posted at the next pump, as on the fake), before it carries the call out
  (plan holdbefore: a happening before the call took effect; a call sent meanwhile is carried
  out after it), once it has (plan hold), or both, one hold after the other: the replay keys its
  holds by message, number and before or after; the stand-in owns the clipboard and holds the
  WM_DESTROYCLIPBOARD the program's EmptyClipboard sends it (plan clipboardhold: a happening
  during the clipboard write); the help's box found open (the stand-in logs our dialogs as they
  come and go); the program's windows found (its start wait); or before the start;
- a copy's start is a step like a happening: tied to the event of another copy's run the fake
  started it at (its held call, its box, its windows); the replay launches the copy there and
  waits for its application window before it goes on, so that every later step knows whose
  windows are whose; a copy the fake started at a time of the world's clock starts once the
  replay has seen the last event before that time;
- the stand-in numbers its holds and faults over every copy's calls, and a step lets go of the
  holds it does not come inside, whosever they are; the fake's plan never needs two copies'
  calls held at once;
- a call's fault is the stand-in's plan for that call (plan refuse, plan takefalse, plan slow:
  the call waits its time before it is carried out, plan late: an add answered FALSE and carried
  out after its time or before that window's next call); a missing tray is `refuse all` until
  the shell restarts; a restart's TaskbarCreated is sent as notifications, as a shell
  broadcasts it; the user's OK comes the schedule's time after the box opened;
- the replay plays the shell: a tray code reaches the program only while the stand-in holds its
  icon, and a balloon's codes only while that icon's balloon shows, which 0x403-0x405 end;
- the balloon with a tray icon names an icon file the replay writes in its own folder; an icon
  file that takes time to load is not played: Wine reads it at once, and the fake's version of
  the schedule loads it in no time;
- a bare window with our caption is a window the replay makes (wintool makewindow); the
  clipboard held is a window holding it open; the click commands are start_probe.exe, which
  counts its starts, the demonstration's Notepad among them (windir names the probe's folder); a
  command that cannot start names no file; a copy's end by force is `taskkill /F`.

The facts read back, for each copy, compared exactly: whether it started, its exit code (not
for an end by force: TerminateProcess's), its shell calls in order (message, which record and
whether it brought the icon file's icon, answer; a run of one retry repeated once), the starts
of its click commands, whether its help's box opened and how it closed, the icons of its own the
shell holds at the end; within EARLY_MS/LATE_MS and the time the replay held the programs: when
each of its calls was carried out and when its box closed, from its own start. For the world,
exactly: whether the clipboard was written and its text at the end (every copy shares it). A
difference prints the world, both sides' facts and the one command that replays it alone; the
exit status is 1 when any world differed.
"""

import argparse
import hashlib
import io
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402
import tipball as tb  # noqa: E402
from harness import HarnessError, WM_CLOSE, WM_COMMAND  # noqa: E402

EXPORT = os.path.join(harness.REPO, 'build', 'native', 'tests', 'unit', 'world_export')
CODE_PAGES = {'zh': 936, 'en': 1252, 'hi': 65001}
LOCALE_OF = {cp: locale for locale, cp in CODE_PAGES.items()}
NIMS = {'add': harness.NIM_ADD, 'modify': harness.NIM_MODIFY, 'delete': harness.NIM_DELETE}
NIM_NAMES = {v: k for k, v in NIMS.items()}
WM_QUERYENDSESSION, WM_ENDSESSION = 0x11, 0x16
APP_CLASS, HOST_CLASS = 'TipBallApplication', 'TipBallHost'
BALLOON_CODES = range(0x402, 0x406)
# Beyond the fake's own time a run may take this much longer under Wine before the replay
# gives up waiting (launch.exe kills it then).
RUN_SLACK_S = 40
ANCHOR_WAIT_S = 30
# Each copy's facts, and the world's: the clipboard is one for every copy.
COPY_FACTS = ('started', 'exit_code', 'calls', 'call_times', 'command_starts', 'notepad_starts',
              'box_opened', 'boxes', 'box_times', 'icons_at_end')
WORLD_FACTS = ('clipboard_written', 'clipboard_text')
FAULTS = ('add refused', 'add reply lost', 'delete refused', 'slow call', 'add late')
# Wine reads the icon file at once, and the replay's version on the fake loads it in no time.
UNPLAYED = ('slow icon load',)
# How far a time under Wine may lie from the fake's, beyond the time the replay itself held the
# program or took to act on what it saw (docs/building.md, the replay, says how it was measured):
# over 2,648 times of 924 runs, twelve sessions side by side, Wine never came earlier than the
# fake (100 ms for the timer's grain) and came later by the process's start (median 130 ms), a
# box's making and closing, and a loaded machine's delays: 420 ms at the 99.9th percentile,
# 512 ms at most; half as much again for a slower machine.
EARLY_MS, LATE_MS = 100, 750
CLIPBOARD = ('clipboard', 0, False)
EXIT_CLOSED = 6  # the README's exit code for a close or the end of the session
# A box whose window goes this close to its process's end went with the process.
BOX_ENDED_MS = 30  # the hold of the clipboard owner's WM_DESTROYCLIPBOARD


class Ended(Exception):
    """The program ended before the replay's next step came."""


# ----- the export ------------------------------------------------------------------------------

def export(source, out, program=EXPORT):
    """Runs world_export with the arguments of a source (['--schedules', COUNT, SEED, CP], ...)
    and out; its document, and what it printed."""
    done = subprocess.run([program] + [str(a) for a in source] + [out], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise HarnessError('world_export failed: %s' % done.stdout)
    return harness.read_json(out), done.stdout


def export_keys(keys, work, program=EXPORT):
    """The entries of worlds given by their keys, in their order."""
    fd, path = tempfile.mkstemp(prefix='replay-keys-', suffix='.txt', dir=work)
    with os.fdopen(fd, 'w') as f:
        f.write(''.join(key + '\n' for key in keys))
    try:
        document, _ = export(['--worlds', path], os.path.join(work, 'replay-keys.json'), program)
    finally:
        os.remove(path)
    return document['worlds']


def copy_name(j):
    return 'copy ' + chr(ord('A') + j)


def alone(key):
    """The one command that replays a world alone."""
    return "python3 tests/e2e/replay.py --world '%s'" % key


def argument_string(schedule, command, icon):
    """The argument string the replay starts the program with: the schedule's road, with the
    click command the replay can count and the icon file it wrote."""
    time_ = schedule['display_time']
    road = schedule['arguments']
    if road == 'balloon with icon':
        return '%s;;T;;text;;;;%s' % (time_, icon)
    if road == 'usage':
        return ''
    if road == 'separator error':
        return 'no separator'
    if road == 'empty text error':
        return time_ + ';;T;;'
    if road == 'icon error':
        return time_ + ';;T;;text;;;;C:\\missing.ico'
    if road == 'balloon':
        return time_ + ';;T;;text'
    hidden = '##' if road == 'balloon with hidden command' else ''
    return '%s;;T;;text;;%s%s' % (time_, command, hidden)


# ----- one copy under Wine ---------------------------------------------------------------------

class ProgramRun:
    """One copy of a world: its program's run in the world's session, its steps and its facts.
    The world's holds are one stack for every copy (one stand-in), its log is read from the
    world's start, and its windows are told from the others' by its process."""

    def __init__(self, world, j, schedule):
        self.world, self.j = world, j
        self.s = world.s
        self.shell = world.s.shell
        self.schedule = schedule
        self.notes = world.notes
        self.holds = world.holds  # (nim, n, before) held now, innermost last; CLIPBOARD among them
        self.handled_holds = world.handled_holds  # hold records seen: (nim, n, before)
        self.held_ms = world.held_ms  # (start, end) of each hold of the replay's, tools' clock
        self.ok_pressed = set()  # boxes the replay's OK step pressed
        self.sent = []  # (hwnd, msg) of a restart's broadcast the program is to answer
        self.copies = []  # (report, tool) of the bare windows with our caption, oldest first
        self.launch = None
        self.launch_t0 = None
        self.host = self.app = None
        self.pid = None
        self.box = None  # the box's hwnd while the replay knows it open
        self.box_seen = False
        self.balloon_ended_at = -1  # stand-in log position of the last balloon-ending code
        self.tray_missing = self.schedule['tray_missing']
        self.forced = False
        self.left_open = set()

    # ----- the stand-in's commands -----

    def command(self, line, wait=True):
        """Gives the stand-in a command line; with wait, its 'cmd' record once it ran. A send
        to the program may not return before the replay acts again (the program's answer waits
        in a call the stand-in holds meanwhile), so it goes without a wait, and commands that
        follow it may run first: each is found by its line after the place it was given."""
        since = self.shell.position()
        self.shell._append_command(line)
        if not wait:
            return None
        return self.shell.wait_for(
            lambda rs: next((r for r in rs if r['event'] == 'cmd' and r['line'] == line), None),
            since=since, what='stand-in command %r' % line)

    def send(self, hwnd, msg, wparam=0, lparam=0):
        # Sent without waiting for the answer: the stand-in goes on serving the program's calls
        # and the replay's commands while the program handles it (a box opened inside).
        self.command('sendasync %d %d %d %d' % (hwnd, msg, wparam, lparam))

    def settle(self, since):
        """Waits until the program has handled a restart's TaskbarCreated (its re-add, a slow
        one among them), as it has on the fake before the next happening: each answer back,
        unless the program waits for something the replay holds (a held call, the clipboard's
        owner), opened the box or ended."""
        def done():
            records = self.shell.log(since)
            answered = {(r['hwnd'], r['msg']) for r in records if r['event'] == 'sent'}
            if all(s in answered for s in self.sent):
                return True
            return any(r['event'] in ('hold', 'box_opened') or
                       (r['event'] == 'clipboard_destroyed' and r['hold']) for r in records)
        try:
            self.wait(done, 'the program to handle what was sent to it')
        except Ended:
            pass
        self.sent = []

    def post(self, hwnd, msg, wparam=0, lparam=0):
        self.command('post %d %d %d %d' % (hwnd, msg, wparam, lparam))

    # ----- set-up and tear-down -----

    def probe_folder(self, name):
        folder = os.path.join(self.s.run_dir, 'replay', name)
        os.makedirs(folder, exist_ok=True)
        for f in os.listdir(folder):
            os.remove(os.path.join(folder, f))
        return folder

    def arrange_files(self, prefix):
        """The click commands (the request's own, and the demonstration's Notepad in windir) and
        the icon file, in folders of this run's own named with prefix."""
        self.command_folder = self.probe_folder(prefix + 'command')
        self.windir = self.probe_folder(prefix + 'windir')
        self.command_probe = os.path.join(self.command_folder, 'x.exe')
        self.notepad_probe = os.path.join(self.windir, 'Notepad.exe')
        if self.schedule['click_start'] == 'starts':
            probe = os.path.join(self.s.exe_dir, 'start_probe.exe')
            for path in (self.command_probe, self.notepad_probe):
                with open(probe, 'rb') as src, open(path, 'wb') as dst:
                    dst.write(src.read())
        # A command that cannot start names a file that is not there.
        self.click_command = '"%s"' % harness.win_path(self.command_probe)
        # The icon file that loads, on the road that names one.
        self.icon = harness.win_path(tb.write_icon(os.path.join(self.probe_folder(prefix + 'icon'),
                                                                'tray.ico')))

    # ----- what the harness sees -----

    def running(self):
        return self.launch is not None and self.launch.popen.poll() is None

    def records(self):
        return self.shell.log(self.world.since)

    def wait(self, probe, what, timeout=ANCHOR_WAIT_S):
        """Polls probe until it gives something; Ended when the program ends first."""
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            if not self.running():
                value = probe()
                if value:
                    return value
                raise Ended(what)
            if time.monotonic() > deadline:
                raise HarnessError('timed out after %ss waiting for %s' % (timeout, what))
            time.sleep(harness.POLL_S)

    def learn_windows(self):
        """Our two windows: the application window (the first copy's is the first of its class
        the world has not claimed, the later ones' the world found at their launch) and the
        host window of the same process."""
        if self.app and self.host:
            return True
        if self.app is None and self.launch is not None:
            w = self.world.unclaimed()
            if w:
                self.world.claimed.add(w['hwnd'])
                self.app, self.pid = w['hwnd'], w['pid']
                self.watch_boxes_of(self.pid)
        for w in self.s.windows():
            if self.pid and w['pid'] == self.pid and w['class'] == HOST_CLASS:
                self.host = w['hwnd']
        return self.app and self.host

    def watch_boxes(self):
        pass  # the world names each copy's process to the stand-in as it starts

    def watch_boxes_of(self, pid):
        """The stand-in logs this copy's boxes too, beside the other copies'."""
        self.command('watchboxes %d' % pid)

    def hold_record(self, nim, n, before):
        if (nim, n, before) == CLIPBOARD:
            return next((r for r in self.records() if r['event'] == 'clipboard_destroyed' and
                         r['hold']), None)
        return next((r for r in self.records() if r['event'] == 'hold' and r['nim'] == nim and
                     r['n'] == n and r['before'] == before), None)

    def icon_held(self):
        """The stand-in holds our icon now."""
        if not self.host:
            return False
        icons = self.command('icons')['icons']
        return any(i['hwnd'] == self.host and i['uid'] == 1 for i in icons)

    def balloon_shows(self):
        """The add that put our icon up carried a balloon, and no code has ended it since."""
        last = late = None
        records = self.records()
        for i, r in enumerate(records):
            if r['event'] == 'copydata' and r['nim'] == harness.NIM_ADD and r['hwnd'] == self.host:
                taken = r['rule'] == 'takefalse' or (r['rule'] == 'shell' and r['answer'])
                if taken:
                    last = (i, r)
                elif r['rule'] == 'late':
                    late = r
            elif r['event'] == 'late_taken' and r['hwnd'] == self.host and late:
                last, late = (i, late), None  # its balloon shows from when the shell took it
        if last is None:
            return False
        return last[0] > self.balloon_ended_at and last[1]['info'] != ''

    # ----- holds -----

    def release(self):
        key = self.holds.pop()
        nim, n, before = key
        self.command('release')
        if key == CLIPBOARD:
            ended = lambda r: r['event'] == 'clipboard_released'  # noqa: E731
        else:
            ended = lambda r: (r['event'] == 'released' and r['nim'] == nim and  # noqa: E731
                               r['n'] == n and r.get('before') == before)
        # The program may end while a call of its is held (the session's end ends it inside the
        # clipboard's wait): nothing is left to let go then.
        try:
            done = self.wait(lambda: next((r for r in self.records() if ended(r)), None),
                             'the held reply to go')
        except Ended:
            return
        held = self.hold_record(nim, n, before)
        self.held_ms.append((held['t'], done['t']))

    def reach(self, open_calls, clipboard=False):
        """Lets go of the holds the step does not come inside, then waits for the ones it does."""
        wanted = [(NIMS[m], n, stage == 'before') for m, n, stage in open_calls]
        if clipboard:
            wanted.append(CLIPBOARD)
        while self.holds and (len(self.holds) > len(wanted) or
                              self.holds != wanted[:len(self.holds)]):
            self.release()
        for key in wanted[len(self.holds):]:
            nim, n, before = key
            self.wait(lambda: self.hold_record(nim, n, before),
                      'the clipboard owner\'s WM_DESTROYCLIPBOARD' if key == CLIPBOARD else
                      'the hold of %s #%d %s it took effect'
                      % (NIM_NAMES[nim], n, 'before' if before else 'after'))
            self.holds.append(key)
            self.handled_holds.add(key)
            self.learn_host()

    def learn_host(self):
        """Its host window and process from its first shell call, where the windows are not
        known yet (the first copy's), as the stand-in logged it."""
        if self.host is None:
            others = {c.pid for c in self.world.copies if c is not self and c.pid}
            calls = [r for r in self.records() if r['event'] == 'copydata' and
                     (r['pid'] == self.pid if self.pid else r['pid'] not in others)]
            if calls:
                self.host, self.pid = calls[0]['hwnd'], calls[0]['pid']
            elif self.pid is not None:
                self.learn_windows()

    # ----- the steps -----

    def find_box(self):
        """The help's box open now, as the stand-in saw it come: its 'box_opened' record."""
        self.learn_windows()
        self.watch_boxes()
        opened = {}
        for r in self.records():
            if r['event'] == 'box_opened' and r['pid'] == self.pid:
                opened[r['hwnd']] = r
            elif r['event'] == 'box_closed':
                opened.pop(r['hwnd'], None)
        return next(iter(opened.values()), None)

    def step(self, step):
        anchor = step['anchor']['kind']
        if (step.get('happening') or {}).get('kind') in FAULTS + UNPLAYED:
            return  # the stand-in's plan plays it, or nothing does
        self.reach(step['open'], clipboard=anchor == 'clipboard')
        if anchor == 'windows':
            self.wait(self.learn_windows, "the program's windows")
        if anchor in ('box', 'ok') and self.box is None:
            box = self.wait(self.find_box, "the help's box")
            self.box, self.box_seen = box['hwnd'], True
        if anchor == 'ok':
            # The user reads the box for as long as the schedule says before pressing OK.
            opened = next(r for r in self.records() if r['event'] == 'box_opened' and
                          r['hwnd'] == self.box)
            left = opened['t'] + self.schedule['box_ok_after'] - harness.now_ms()
            if left > 0:
                time.sleep(left / 1000.0)
            self.ok_pressed.add(self.box)
            # The stand-in presses it: at once, where a tool would take its start-up's time.
            self.post(self.box, WM_COMMAND, tb.IDOK)
            self.box = None
            return
        if anchor in ('windows', 'box'):
            # The fake acts at the event itself; the replay once it has seen it.
            seen = self.launch_t0 if anchor == 'windows' else next(
                r['t'] for r in self.records() if r['event'] == 'box_opened' and
                r['hwnd'] == self.box)
            self.held_ms.append((seen, harness.now_ms()))
        self.act(step['happening'], step['text'])

    def our_windows(self, h, box_first):
        """Our top-level windows in the order the happening reaches them."""
        self.learn_windows()
        windows = [self.host, self.app] if h['to_host'] else [self.app, self.host]
        if self.box is not None:
            windows.insert(0 if box_first else len(windows), self.box)
        return [w for w in windows if w]

    def act(self, h, text):
        since = self.shell.position()
        self.play(h, text)
        if self.sent:
            self.settle(since)

    def play(self, h, text):
        kind = h['kind']
        if kind in ('tray code', 'tray code queued'):
            code = h['code']
            if not self.icon_held():
                self.notes.append('%s: the shell holds no icon of ours' % text)
                return
            if (code & 0xFFFF) in BALLOON_CODES:
                if not self.balloon_shows():
                    self.notes.append('%s: no balloon of ours shows' % text)
                    return
                if (code & 0xFFFF) != 0x402:
                    self.balloon_ended_at = len(self.records())
            send = self.send if kind == 'tray code' else self.post
            send(self.host, tb.CALLBACK, 1, code)
        elif kind == 'shell restart':
            if self.tray_missing:
                self.command('refuse 0')
                self.tray_missing = False
            message = self.command('restart sent')['message']
            self.learn_windows()
            self.sent += [(w, message) for w in (self.host, self.app) if w]
        elif kind in ('close sent', 'close posted'):
            self.learn_windows()
            window = self.host if h['to_host'] else self.app
            if window:
                (self.send if kind == 'close sent' else self.post)(window, WM_CLOSE)
        elif kind == 'taskkill':
            # Back to back, as taskkill posts them.
            posts = []
            for window in self.our_windows(h, h['box_first']):
                posts += [window, WM_CLOSE, 0, 0]
            if posts:
                self.s.wintool('post', *posts)
        elif kind == 'session end':
            windows = self.our_windows(h, True)
            for window in windows:
                self.send(window, WM_QUERYENDSESSION)
            for window in windows:
                self.send(window, WM_ENDSESSION, 1 if h['ends'] else 0)
        elif kind == 'copy appears':
            self.copies.append(self.s.make_window(tb.APP_TITLE, seconds=600))
        elif kind == 'copy goes':
            if self.copies:
                report, tool = self.copies.pop(0)
                self.post(report['hwnd'], WM_CLOSE)
                tool.result()
        elif kind == 'copy starts':
            self.world.launch(h['code'])
        elif kind == 'force end':
            self.force_end()
        elif kind in FAULTS + UNPLAYED:
            pass  # planned with the stand-in before the start, or nothing to play
        else:
            raise HarnessError('the replay cannot play %s' % text)

    # ----- the end -----

    def force_end(self):
        if not self.running() or self.pid is None:
            self.notes.append('%s had ended before its end by force' % copy_name(self.j))
            return
        done = subprocess.run(['wine', 'taskkill', '/F', '/PID', str(self.pid)], env=self.s.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=harness.WAIT_S)
        self.forced = done.returncode == 0
        harness.poll_until(lambda: not self.running(), harness.WAIT_S,
                           '%s to end by force' % copy_name(self.j))

    def finish(self):
        """Lets the program run to its end: every hold goes, a box the fake never opened gets
        its OK."""
        while self.holds:
            self.release()
        deadline = time.monotonic() + self.launch.timeout_s + harness.WAIT_S
        quiet_since = time.monotonic()
        while self.running() and time.monotonic() < deadline:
            pending = [r for r in self.records() if r['event'] == 'hold' and
                       (r['nim'], r['n'], r['before']) not in self.handled_holds]
            for r in pending:
                self.handled_holds.add((r['nim'], r['n'], r['before']))
                self.notes.append('the program reached %s #%d, which the fake did not hold'
                                  % (NIM_NAMES[r['nim']], r['n']))
                self.command('release')
            if time.monotonic() - quiet_since > 2 + self.world.fake_ms / 1000.0:
                self.learn_host()
                box = self.find_box() if self.pid else None
                if box:
                    self.notes.append("the help's box was still open: OK pressed")
                    self.left_open.add(box['hwnd'])
                    self.s.wintool('press', box['hwnd'], tb.IDOK)
                quiet_since = time.monotonic()
            time.sleep(harness.POLL_S)
        self.result = self.s.wait(self.launch)

    def facts(self):
        """Its facts, with the replay's holds from its own start."""
        s = self.s
        if self.pid is None:
            self.pid = self.result['processes'][0]['pid']
        self.learn_host()
        process = self.result['processes'][0]
        t_start = process['t_start']
        records = self.records()
        calls, times = [], []
        for r in records:
            if r['event'] != 'copydata' or (self.pid and r['pid'] != self.pid):
                continue
            calls.append({'message': NIM_NAMES.get(r['nim'], str(r['nim'])),
                          'record': record_name(r, s.locale), 'answer': bool(r['answer'])})
            times.append(r['t_done'] - t_start)
        boxes, box_times = [], []
        opened = set()
        for i, r in enumerate(records):
            if r['event'] == 'box_opened' and r['pid'] == self.pid:
                opened.add(r['hwnd'])
            elif r['event'] == 'box_closed' and r['hwnd'] in opened:
                # A box that goes as the process ends went with it: after the program's last
                # call (the stand-in looks for boxes before each call) and within its poll of
                # 10 ms of the end.
                ended = (process['t_end'] is not None and
                         r['t'] >= process['t_end'] - BOX_ENDED_MS and
                         not any(c['event'] == 'copydata' and c['pid'] == self.pid
                                 for c in records[i:]))
                how = ('left open' if r['hwnd'] in self.left_open else
                       'ok' if r['hwnd'] in self.ok_pressed else
                       'ended with the program' if ended else 'close')
                boxes.append(how)
                box_times.append(r['t'] - t_start)
        icons = sorted(i['uid'] for i in self.command('icons')['icons']
                       if self.host and i['hwnd'] == self.host)
        return {
            'started': True,
            # An end by force's exit code is TerminateProcess's, not the program's.
            'exit_code': None if process['running'] else 0 if self.forced else
            process['exit_code'],
            'calls': calls,
            'call_times': times,
            'command_starts': self.starts(self.command_probe),
            'notepad_starts': self.starts(self.notepad_probe),
            'box_opened': bool(opened),
            'boxes': boxes,
            'box_times': box_times,
            'icons_at_end': icons,
            # What the replay held the programs for, by the end of each hold.
            'held': [(a - t_start, b - t_start) for a, b in self.held_ms],
        }

    def starts(self, probe):
        """How often that probe started: its lines, once no copy of it is still starting."""
        name = '\\'.join(harness.win_path(probe).split('\\')[-3:])
        harness.poll_until(lambda: not self.s.processes_with(name), harness.WAIT_S,
                           'the click command %s to end' % name)
        return len(harness.read_jsonl(probe + '.starts'))


# ----- one world under Wine --------------------------------------------------------------------

class WorldRun:
    """One world's replay in an open session."""

    def __init__(self, session, entry):
        self.s, self.shell, self.entry = session, session.shell, entry
        self.plan = entry['replay']
        self.fake_ms = entry['fake']['ms']
        self.holds, self.handled_holds, self.held_ms, self.notes = [], set(), [], []
        self.since = None
        self.claimed = set()
        self.holder = None
        self.copies = [ProgramRun(self, j, schedule)
                       for j, schedule in enumerate(self.plan['variant'])]

    def command(self, line):
        return self.copies[0].command(line)

    def arrange(self):
        for line in ('release', 'answer shell', 'refuse 0', 'takefalse 0', 'plan reset'):
            self.command(line)
        # One shell for every copy: no tray until it restarts.
        if self.copies[0].tray_missing:
            self.command('refuse all')
        plan_faults(self.command, self.plan['faults'])
        for message, nth, before in sorted(held_calls(self.plan)):
            self.command('plan %s %s %d' % ('holdbefore' if before else 'hold', message, nth))
        if any(st['anchor']['kind'] == 'clipboard' for st in self.plan['steps']):
            self.command('plan clipboardhold')
        # The stand-in owns the clipboard: emptying it waits for the stand-in's
        # WM_DESTROYCLIPBOARD, where the replay can act.
        if not self.command('clipboard own ' + tb.CLIPBOARD_BEFORE)['ok']:
            self.notes.append('the clipboard could not be set before the run')
        if any(c.schedule['clipboard_held'] for c in self.copies):
            self.holder = self.s.make_window('clipboard holder', seconds=600, hold_clipboard=True)
        for c in self.copies:
            # One copy's files where a world has one, so that its commands read as they did.
            c.arrange_files('' if len(self.copies) == 1 else 'w%d-' % c.j)
        self.claimed = {w['hwnd'] for w in self.s.windows() if w['class'] == APP_CLASS}

    def let_holder_go(self):
        if self.holder:
            report, tool = self.holder
            self.copies[0].post(report['hwnd'], WM_CLOSE)
            tool.result()
            self.holder = None

    def clean_up(self):
        while self.holds:
            self.copies[0].release()
        # A world the replay gave up on may leave copies running: the next world would count
        # their windows.
        for c in self.copies:
            if c.running():
                for w in (c.host, c.app):
                    if w:
                        c.post(w, WM_CLOSE)
                try:
                    harness.poll_until(lambda: not c.running(), 10, 'a copy to end')
                except HarnessError:
                    c.force_end()
            if c.launch is not None:
                self.s.wait(c.launch)
        for c in self.copies:
            for report, tool in c.copies:
                c.post(report['hwnd'], WM_CLOSE)
                tool.result()
            c.copies = []
        self.let_holder_go()
        for line in ('answer shell', 'refuse 0', 'takefalse 0', 'plan reset', 'watchboxes 0'):
            self.command(line)

    def unclaimed(self):
        """The application window of ours no copy has claimed yet, if one is there."""
        return next((w for w in self.s.windows() if w['class'] == APP_CLASS and
                     w['hwnd'] not in self.claimed), None)

    def launch(self, j):
        """Starts copy j, after what reaches it before its start. The first copy's windows are
        found as the replay needs them, as for one program alone; a later copy is waited for
        until its application window is there (or it ended), once every older copy's is known:
        the window of a process of its own is how the replay tells it from the others."""
        c = self.copies[j]
        if c.launch is not None:
            raise HarnessError('%s started twice' % copy_name(j))
        for older in self.copies[:j]:
            if older.launch is not None and older.app is None:
                harness.poll_until(lambda: older.learn_windows() or older.app or
                                   not older.running(), harness.WAIT_S,
                                   "%s's application window" % copy_name(older.j))
        for st in self.plan['steps']:
            if st['copy'] == j and st['anchor']['kind'] == 'start':
                c.act(st['happening'], st['text'])
        c.launch_t0 = harness.now_ms()
        timeout = self.fake_ms / 1000.0 + RUN_SLACK_S
        c.launch = tb.start(self.s, argument_string(c.schedule, c.click_command, c.icon),
                            timeout=timeout, windows_env={'windir': harness.win_path(c.windir)})
        if j == 0:
            return
        w = harness.poll_until(lambda: self.unclaimed() or (None if c.running() else
                                                           {'hwnd': None}),
                               harness.WAIT_S, "%s's application window" % copy_name(j))
        if w['hwnd'] is not None:
            self.claimed.add(w['hwnd'])
            c.app, c.pid = w['hwnd'], w['pid']
            c.watch_boxes_of(c.pid)

    def run(self):
        self.arrange()
        try:
            self.since = self.shell.position()
            self.launch(0)
            for st in self.plan['steps']:
                if st['anchor']['kind'] == 'start':
                    continue  # played as its copy starts
                c = self.copies[st['copy']]
                try:
                    c.step(st)
                except Ended as e:
                    self.notes.append('%s ended before %s' % (copy_name(c.j), e))
            while self.holds:
                self.copies[0].release()
            for c in self.copies:
                if c.launch is not None:
                    c.finish()
            copies = [c.facts() if c.launch is not None else {'started': False}
                      for c in self.copies]
            # The clipboard once no copy runs and the other program let go of it.
            self.let_holder_go()
            board = self.s.wintool('clipboard')
            text = bytes.fromhex(board.get('unicode_hex') or '').decode('utf-16-le', 'replace')
            written = text != tb.CLIPBOARD_BEFORE
            return {'copies': copies, 'clipboard_written': written,
                    'clipboard_text': text if written else None}
        finally:
            self.clean_up()


def plan_faults(command, faults):
    """The stand-in's plan for the calls' faults (nth counted over every program's calls of
    that message): the refusals first, then the slow and late calls."""
    for fault in faults:
        if fault['rule'] == 'takefalse':
            command('plan takefalse %d' % fault['nth'])
        elif fault['rule'] == 'refuse':
            command('plan refuse %s %d' % (fault['message'], fault['nth']))
    for fault in faults:
        if fault['rule'] == 'slow':
            command('plan slow %s %d %d' % (fault['message'], fault['nth'], fault['ms']))
        elif fault['rule'] == 'late':
            command('plan late %d %d' % (fault['nth'], fault['ms']))


def held_calls(plan):
    """The calls the stand-in holds for the replay's steps, (message, nth, before), numbered
    over every copy's calls: before it carries them out (a happening comes before the call took
    effect) or once it has; one call may be held both ways."""
    held = set()
    for st in plan['steps']:
        message, nth, stage = st['anchor']['call']
        if st['anchor']['kind'] == 'call' and \
                (st.get('happening') or {}).get('kind') not in FAULTS:
            held.add((message, nth, stage == 'before'))
    return held


# ----- the facts -------------------------------------------------------------------------------

def record_name(r, locale):
    """Which record a call carried, from its texts as the shell got them, and whether it brought
    an icon (the icon file's: the program's own default is none)."""
    icon = r['flags'] & harness.NIF_ICON and r.get('icon')
    return balloon_name(r, locale) + (' with its icon' if icon else '')


def balloon_name(r, locale):
    if not r['flags'] & harness.NIF_INFO:
        return 'no balloon'  # a shell reads the balloon's texts only when the flags name them
    title = r.get('infotitle') or ''
    if not title and not r.get('info'):
        return 'icon only'
    for name, text in (('usage', tb.USAGE_TITLE), ('demonstration', tb.DEMO_TITLE),
                       ('error', tb.ERROR_TITLE)):
        if title == tb.through_ansi(text, locale, 63):
            return name
    return 'balloon' if title == 'T' else 'other'


def outcome_facts(fake):
    """One copy's facts on the fake, as the replay reads them under Wine."""
    if fake['end'] == 'never started':
        return {'started': False}
    return {
        'started': True,
        'exit_code': fake['exit_code'],
        'calls': [{k: c[k] for k in ('message', 'record', 'answer')} for c in fake['calls']],
        'call_times': [c['ms'] for c in fake['calls']],
        'command_starts': fake['command_starts'],
        'notepad_starts': fake['notepad_starts'],
        'box_opened': fake['box_opened'],
        'boxes': [b['how'] for b in fake['boxes']],
        'box_times': [b['ms'] for b in fake['boxes']],
        'icons_at_end': fake['icons_at_end'],
    }


def world_facts(fake):
    """A world's facts on the fake: each copy's, and the clipboard's at the end."""
    return {'copies': [outcome_facts(c) for c in fake['copies']],
            'clipboard_written': any(c['clipboard_written'] for c in fake['copies']),
            'clipboard_text': fake['clipboard_text']}


def fake_facts(entry):
    """The facts of the replay's version of the world on the fake (the held answers taking no
    time), as the replay reads them under Wine."""
    return world_facts(entry['replay']['fake'])


def kept(calls):
    """The indexes of the calls with each run of one retry repeated (a question the shell says
    no to, and the add after it) kept once: how many retries fit into a display time is the
    clock's doing, which the fake counts exactly and Wine to a try or so."""
    out = []
    for i, call in enumerate(calls):
        out.append(i)
        if len(out) >= 4 and [calls[k] for k in out[-4:-2]] == [calls[k] for k in out[-2:]] \
                and calls[out[-2]]['message'] == 'modify':
            del out[-2:]
    return out


def squeezed(calls):
    return [calls[i] for i in kept(calls)]


def time_off(fake_ms, wine_ms, held):
    """How far a time under Wine lies outside what the fake's time allows: EARLY_MS earlier,
    LATE_MS later and as much again as the replay held the program before it; 0 when inside."""
    allowance, reached = 0, None
    for start, end in sorted(held):  # their union up to the Wine time
        start, end = max(start, reached or start), min(end, wine_ms)
        if end > start:
            allowance += end - start
            reached = end
    if wine_ms < fake_ms - EARLY_MS:
        return wine_ms - (fake_ms - EARLY_MS)
    if wine_ms > fake_ms + allowance + LATE_MS:
        return wine_ms - (fake_ms + allowance + LATE_MS)
    return 0


def timed_pairs(fake, wine, key):
    """(fake ms, wine ms) of the calls or boxes both have, as compared."""
    if key == 'call_times':
        return [(fake[key][i], wine[key][k])
                for i, k in zip(kept(fake['calls']), kept(wine['calls']))]
    return list(zip(fake[key], wine[key]))


def copy_differences(fake, wine):
    """The facts of one copy that differ, as compared."""
    if not fake['started'] or not wine['started']:
        return [] if fake['started'] == wine['started'] else ['started']
    out = []
    for k in COPY_FACTS:
        if k in ('call_times', 'box_times'):
            if any(time_off(f, w, wine.get('held', [])) for f, w in timed_pairs(fake, wine, k)):
                out.append(k)
        elif k == 'calls':
            if squeezed(fake[k]) != squeezed(wine[k]):
                out.append(k)
        elif fake[k] != wine[k]:
            out.append(k)
    return out


def differences(fake, wine):
    """What differs: each copy's facts by name ("copy A calls"), and the world's."""
    out = []
    for j, (f, w) in enumerate(zip(fake['copies'], wine['copies'])):
        out += ['%s %s' % (copy_name(j), k) for k in copy_differences(f, w)]
    return out + [k for k in WORLD_FACTS if fake[k] != wine[k]]


def show_calls(calls, times=None):
    shown = []
    for i in kept(calls):
        c = calls[i]
        shown.append('%s %s %s%s' % (c['message'], c['record'], 'TRUE' if c['answer'] else 'FALSE',
                                     ' @%d' % times[i] if times else ''))
    return ', '.join(shown) or 'none'


def show_copy(facts):
    if not facts['started']:
        return 'never started'
    boxes = ', '.join('%s @%d' % (how, ms) for how, ms in zip(facts['boxes'], facts['box_times']))
    return ('exit %s; calls: %s; command started %d, Notepad %d; box %s; icons at the end %s'
            % (facts['exit_code'], show_calls(facts['calls'], facts.get('call_times')),
               facts['command_starts'], facts['notepad_starts'],
               'closed by ' + boxes if boxes else
               ('opened' if facts['box_opened'] else 'never opened'),
               facts['icons_at_end'] or 'none'))


def show_clipboard(facts):
    return 'written %r' % facts['clipboard_text'] if facts['clipboard_written'] else 'untouched'


def show_facts(facts):
    return ' | '.join(['%s: %s' % (copy_name(j), show_copy(c))
                       for j, c in enumerate(facts['copies'])] +
                      ['clipboard ' + show_clipboard(facts)])


def report_difference(entry, fake, wine, notes, out):
    print('DIFFERENT  %s (%s): %s' % (entry['name'], ', '.join(differences(fake, wine)),
                                      entry['key']), file=out)
    print('  world: ' + entry['text'].replace('\n', '\n  '), file=out)
    steps = ['%s: %s (%s)' % (copy_name(st['copy']), st.get('text', "the box's OK"),
                              st['anchor']['kind']) for st in entry['replay']['steps']]
    print('  replayed as: ' + ('; '.join(steps) or 'nothing but the first start'), file=out)
    for note in notes:
        print('  replay: ' + note, file=out)
    for j, (f, w) in enumerate(zip(fake['copies'], wine['copies'])):
        print('  fake %s: %s' % (copy_name(j), show_copy(f)), file=out)
        print('  wine %s: %s' % (copy_name(j), show_copy(w)), file=out)
        if w.get('held'):
            print('  wine %s: the replay held the programs %s, from its start' % (
                copy_name(j), ', '.join('from %d to %d' % span for span in w['held'])), file=out)
    print('  clipboard at the end: fake %s, wine %s'
          % (show_clipboard(fake), show_clipboard(wine)), file=out)
    print('  alone: ' + alone(entry['key']), file=out)


# ----- the fixed sample ------------------------------------------------------------------------

SAMPLE = os.path.join(HERE, 'replay_sample.txt')


def where(anchor):
    """Where a step comes, in the words of the sample's roads."""
    if anchor['kind'] == 'call':
        return 'inside %s held %s it took effect' % (anchor['call'][0], anchor['call'][2])
    return {'start': 'before the start', 'windows': 'in the start wait', 'box': 'in the box',
            'clipboard': 'during the clipboard write', 'ok': 'at the OK'}[anchor['kind']]


def roads(entry):
    """The roads of the program and of the replay a kept world of one copy takes, and the pairs
    of them that matter, for the sample's choice."""
    s, fake = entry['copies'][0], entry['fake']['copies'][0]
    road = 'arguments: ' + s['arguments']
    out = {'exit %d' % fake['exit_code'], road, 'exit %d on %s' % (fake['exit_code'], road)}
    if fake['box_opened']:
        out.add("the help's box")
    if fake['notepad_starts']:
        out.add("the demonstration's Notepad started")
    if fake['command_starts']:
        out.add('the click command started')
    if fake['clipboard_written']:
        out.add('the clipboard written')
    if fake['icons_at_end']:
        out.add('an icon left with the shell')
    for flag, name in (('clipboard_held', 'the clipboard held'),
                       ('tray_missing', 'no tray at the start')):
        if s[flag]:
            out |= {name, '%s on %s' % (name, road)}
    if s['click_start'] != 'starts':
        out |= {'a click command that cannot start',
                'a click command that cannot start on ' + road}
    closes = ('close sent', 'close posted', 'taskkill', 'session end')
    steps = entry['replay']['steps']
    drawn = s['happenings']
    if any(st['number'] and drawn[st['number'] - 1]['when']['kind'] == 'during icon load'
           for st in steps):
        out.add("a happening during the icon file's load")
    stages = {}
    for st in steps:
        a, h = st['anchor'], st.get('happening') or {}
        kind = h.get('kind')
        if a['kind'] == 'ok':
            out.add("the box's OK")
            continue
        if kind in FAULTS:
            continue
        # Each happening where it comes: a restart inside each call, copies in each phase.
        out.add('%s %s' % (kind, where(a)))
        if a['kind'] == 'call':
            message, nth, stage = a['call']
            stages.setdefault((message, nth), set()).add(stage)
            if message == 'add' and nth == 1 and stage == 'before' and \
                    kind.startswith('tray code'):
                out.add('a tray code before the first icon was up')
        if kind in closes:
            out.add(kind)
    if any(len(both) == 2 for both in stages.values()):
        out.add('one call held both before and after it took effect')
    # A close posted behind a balloon's time-out or click queued in the same wait: which the
    # program takes first decides how it ends.
    for i, st in enumerate(steps):
        h = st.get('happening') or {}
        if h.get('kind') != 'tray code queued' or h['code'] & 0xFFFF not in (0x404, 0x405):
            continue
        for later in steps[i + 1:]:
            if later['anchor'] != st['anchor']:
                break
            # The code reached the program first: the run did not end by the close.
            if (later.get('happening') or {}).get('kind') in ('close posted', 'taskkill') and \
                    fake['exit_code'] != EXIT_CLOSED:
                out.add('a posted close behind a queued tray code')
    for f in entry['replay']['faults']:
        out.add('%s %s' % (f['rule'], f['message']))
        # Longer than the times' tolerance: a slow call's time the fake lost would show.
        if f['rule'] == 'slow' and f['ms'] > LATE_MS + 250:
            out.add('a slow %s of over %d ms' % (f['message'], LATE_MS + 250))
    return out


# The roads every code page covers; the others (pairs of roads, each happening where it comes)
# once in any code page.
EACH_CODE_PAGE = ('exit ', 'arguments: ', "the help's box", "the demonstration's Notepad",
                  'the click command started', 'the clipboard written')


def sample_roads(entry):
    cp = entry['code_page']
    return {'%d: %s' % (cp, r) if r.startswith(EACH_CODE_PAGE) and ' on ' not in r else r
            for r in roads(entry)}


def copies_features(entry):
    """What a world of several copies shows: each copy's road with how its start is tied and
    each happening that reached it, the exit codes together, and the roads of its copies
    together."""
    copies = entry['copies']
    out = set()
    roads = [c['arguments'] for c in copies]
    for road, fake in zip(roads, entry['fake']['copies']):
        out.add(('exit', road, fake['exit_code'] if fake['end'] == 'exited' else fake['end']))
    out.add(('copies', len(roads)))
    # The phase of the older copy's run each later copy started in, as drawn.
    for j, start in enumerate(entry['starts'][1:], 1):
        when = start['happening']['when']
        phase = when['kind'] + (' %s %s' % (when['message'], 'after' if when['after_effect']
                                            else 'before')
                                if when['kind'] == 'during shell call' else '')
        older = roads[start['by']] if start['tied'] else 'the world\'s clock'
        out.add(('phase', older, phase))
        out.add(('phase', phase, 'then', roads[j]))
    for st in entry['replay']['steps']:
        h = st.get('happening')
        a = st['anchor']
        where = a['kind'] + (' %s %s' % (a['call'][0], a['call'][2]) if a['kind'] == 'call' else '')
        road = roads[st['copy']]
        if h and h['kind'] == 'copy starts':
            out.add(('start', road, where, roads[h['code']]))
        elif h:
            out.add(('happening', road, h['kind'], where))
    # A restart that another copy's happening brought while this one ran: it hears it too.
    for j, heard in enumerate(entry['fake']['others_restarts']):
        if heard:
            out.add(('restart heard by another copy', roads[j]))
    return {'copies: ' + ' '.join(str(x) for x in f) for f in out}


def fingerprint(entry):
    """The replay's plan of a world: its steps and the stand-in's faults, so that a key whose
    plan changed (the export's rules, or the fake's facts, moved) is told, not replayed as if it
    were the plan chosen. The world itself is the key."""
    steps = [[st['copy'], st['anchor'], st['number'], st['open'], st.get('text', 'ok')]
             for st in entry['replay']['steps']]
    text = json.dumps([steps, entry['replay']['faults']], sort_keys=True)
    return hashlib.sha1(text.encode()).hexdigest()[:12]


def posted_order(entry):
    """Which posted messages of a copy waited behind which, on the fake, as drawn or as the
    replay plays it: the one behaviour a fake that took them in another order would change."""
    out = set()
    for facts in (entry['fake'], entry['replay']['fake']):
        for c in facts['copies']:
            out |= {'posted order: ' + p for p in c['posted_behind']}
    return out


def behaviours(entry):
    """What a kept world shows of the fake's behaviours, for the sample's choice."""
    shown = sample_roads(entry) if len(entry['copies']) == 1 else copies_features(entry)
    return shown | posted_order(entry)


def pool_of(args, work, program):
    """The kept worlds the sample is chosen from, in each code page: COUNT schedules of SEED,
    the worlds drawn with WORLD_SEED and the enumeration's."""
    pool = []
    for locale, cp in CODE_PAGES.items():
        for source in (['--schedules', args.choose_sample, args.seed or SCHEDULE_SEED, cp],
                       ['--draw', args.world_count, args.world_seed, cp], ['--enumerated', cp]):
            out = os.path.join(work, 'replay-choose-%s-%s.json' % (source[0][2:], locale))
            document, _ = export(source, out, program)
            pool += [e for e in document['worlds'] if 'replay' in e]
    return pool


def choose_sample(args, work, program):
    """Chooses the sample: each time the world that shows the most behaviours not yet shown for
    the time its fake run takes (a world's start-up under Wine about 3 s), first until every
    behaviour of one program (every world of one copy's roads) and every posted order is shown,
    then over the worlds of several copies, up to --keys worlds in all; prints the sample file,
    each line with the behaviours it was chosen for. A sample chosen so must be replayed in full
    before it is kept."""
    print('# chosen by: python3 tests/e2e/replay.py --choose-sample %d %d --world-count %d '
          '--world-seed %d --keys %d' % (args.choose_sample, args.seed or SCHEDULE_SEED,
                                         args.world_count, args.world_seed, args.keys))
    pool = pool_of(args, work, program)
    shown = {e['key']: behaviours(e) for e in pool}
    left = set().union(*shown.values())
    chosen = []
    for first in (True, False):
        wanted = {b for b in left if not b.startswith('copies: ')} if first else left
        while wanted and len(chosen) < args.keys:
            best = max(pool, key=lambda e: len(shown[e['key']] & wanted) /
                       (e['fake']['ms'] + 3000.0))
            if not shown[best['key']] & wanted:
                break
            new = shown[best['key']] & left
            chosen.append((best, sorted(new)))
            left -= new
            wanted -= new
    for e, new in chosen:
        print('%s  %s  # %s' % (e['key'], fingerprint(e), '; '.join(new)))
    if left:
        print('# shown by the pool, left out for want of keys (%d): %s'
              % (len(left), '; '.join(sorted(left))))


def read_sample(path):
    """(key, fingerprint) of each line: KEY  FINGERPRINT  # the behaviours it stands for."""
    sample = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith('#'):
                key, _, mark = line.partition('  # ')[0].rstrip().rpartition('  ')
                sample.append((key, mark))
    return sample


def export_sample(sample, work, program):
    """Each sample key's entry as the export gives it now, per locale; a key the export drops
    now, or whose plan is not the one recorded, is a line saying so instead (one whose plan
    changed is still replayed: Wine says whether the fake's new facts hold)."""
    plans, moved = {}, []
    entries = export_keys([key for key, _ in sample], work, program)
    for (key, mark), entry in zip(sample, entries):
        if 'replay' not in entry:
            moved.append('MOVED  the export drops it now: %s\n  world: %s\n  key: %s'
                         % (entry['dropped'], entry['text'].replace('\n', '\n  '), key))
            continue
        if fingerprint(entry) != mark:
            moved.append('MOVED  its replay plan changed (fingerprint %s, recorded %s): the '
                         'fake\'s facts for it moved: %s\n  world: %s\n  alone: %s'
                         % (fingerprint(entry), mark, show_facts(fake_facts(entry)),
                            entry['text'].replace('\n', '\n  '), alone(key)))
        plans.setdefault(LOCALE_OF[entry['code_page']], []).append(entry)
    return plans, moved


# ----- the replay of many ----------------------------------------------------------------------

class Tally:
    """The counts of a replay and its printing, shared by the sessions that run side by side."""

    def __init__(self):
        self.lock = threading.Lock()
        self.counts = {'replayed': 0, 'different': 0, 'errors': 0}

    def add(self, key, text=''):
        with self.lock:
            if key:
                self.counts[key] += 1
            if text:
                sys.stdout.write(text)
                sys.stdout.flush()

    def __getitem__(self, key):
        return self.counts[key]


def replay_locale(locale, entries, args, tally, work_dir=None):
    session = harness.Session(locale, exe_dir=args.exe_dir, work_dir=work_dir or args.work_dir)
    started = time.monotonic()
    session.open()
    tally.add(None, 'replay [%s]: session up in %.1fs, %d worlds\n'
              % (locale, time.monotonic() - started, len(entries)))
    try:
        if not session.tipball:
            raise HarnessError('tipball.exe not built in %s' % args.exe_dir)
        for entry in entries:
            t = time.monotonic()
            try:
                run = WorldRun(session, entry)
                wine = run.run()
            except HarnessError as e:
                tally.add('errors', 'ERROR  %s: %s\n  world: %s\n  alone: %s\n'
                          % (entry['name'], e, entry['text'].replace('\n', '\n  '),
                             alone(entry['key'])))
                continue
            fake = fake_facts(entry)
            if args.timing:
                with open(args.timing, 'a') as f:
                    f.write(json.dumps({'key': entry['key'], 'fake': fake, 'wine': wine}) + '\n')
            if differences(fake, wine):
                out = io.StringIO()
                report_difference(entry, fake, wine, run.notes, out)
                tally.add('replayed')
                tally.add('different', out.getvalue())
            else:
                tally.add('replayed', 'same  %s (%.1fs): %s\n'
                          % (entry['name'], time.monotonic() - t, show_facts(wine))
                          if args.verbose else '')
    finally:
        stragglers = session.close()
    if stragglers:
        tally.add('errors', 'ERROR  [%s] processes left running, killed: %s\n'
                  % (locale, stragglers))


def replay_all(plans, args, tally):
    """Each locale's worlds in sessions of their own, side by side: --jobs sessions a locale,
    each with its own work folder (its own prefix) when more than one."""
    work = args.work_dir or harness.DEFAULT_WORK_DIR
    threads, failures = [], []

    def run(locale, entries, work_dir):
        try:
            replay_locale(locale, entries, args, tally, work_dir)
        except BaseException as e:  # noqa: B902 - said in the tally, the run goes on
            failures.append(e)
            tally.add('errors', 'ERROR  [%s] %s: %s\n' % (locale, type(e).__name__, e))

    for locale, entries in plans:
        jobs = max(1, min(args.jobs, len(entries)))
        for j in range(jobs):
            part = entries[j::jobs]
            work_dir = work if jobs == 1 else os.path.join(work, 'replay-job%d' % j)
            threads.append(threading.Thread(target=run, args=(locale, part, work_dir)))
    for th in threads:
        th.start()
    for th in threads:
        th.join()


def choose(document, args):
    """The kept worlds the replay runs: every --every'th, at most --limit, none longer than
    --max-ms."""
    kept = [e for e in document['worlds'] if 'replay' in e][::args.every]
    if args.max_ms is not None:
        kept = [e for e in kept if e['fake']['ms'] <= args.max_ms]
    return kept[:args.limit] if args.limit else kept


SCHEDULE_SEED, WORLD_SEED = 20261224, 20270102


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('seed', nargs='?', type=int,
                        help='default %d for schedules, %d for worlds' % (SCHEDULE_SEED,
                                                                         WORLD_SEED))
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument('--schedules', type=int, metavar='COUNT',
                      help="the search's schedules drawn a code page, each a world of one copy")
    what.add_argument('--draw', type=int, metavar='COUNT',
                      help='worlds of several copies drawn a code page')
    what.add_argument('--enumerated', action='store_true',
                      help="the copies enumeration's worlds")
    what.add_argument('--world', metavar='KEY', help='one world, as a difference names it')
    what.add_argument('--sample', nargs='?', const=SAMPLE,
                      help='replay the keys of a sample file (default: %s)'
                      % os.path.relpath(SAMPLE, harness.REPO))
    what.add_argument('--choose-sample', type=int, metavar='COUNT',
                      help='print a sample chosen from COUNT schedules a code page from SEED, '
                      "the drawn worlds and the enumeration's")
    parser.add_argument('--world-count', type=int, default=200,
                        help='worlds drawn a code page for --choose-sample (default 200)')
    parser.add_argument('--world-seed', type=int, default=WORLD_SEED)
    parser.add_argument('--keys', type=int, default=150,
                        help='keys in all for --choose-sample (default 150)')
    parser.add_argument('--locale', choices=sorted(CODE_PAGES), action='append')
    parser.add_argument('--every', type=int, default=1,
                        help='only every Nth kept world, for a spread over a long list')
    parser.add_argument('--max-ms', type=int,
                        help='replay only worlds whose fake run lasts at most this long')
    parser.add_argument('--limit', type=int, help='at most this many kept worlds a code page')
    parser.add_argument('--exe-dir', default=os.path.join(harness.REPO, 'build', 'win'))
    parser.add_argument('--work-dir')
    parser.add_argument('--export', default=EXPORT, help='the world_export to run (default: '
                        'the native build\'s)')
    parser.add_argument('--jobs', type=int, default=1,
                        help='Wine sessions a locale, side by side (default 1); the locales '
                        'always run side by side')
    parser.add_argument('--timing', help='append each run\'s facts on both sides to this file '
                        '(JSON lines), to measure how far Wine\'s times lie from the fake\'s')
    parser.add_argument('-v', '--verbose', action='store_true')
    args = parser.parse_args()

    work = args.work_dir or harness.DEFAULT_WORK_DIR
    os.makedirs(work, exist_ok=True)
    plans, moved = [], []
    if args.choose_sample:
        choose_sample(args, work, args.export)
        return 0
    if args.sample:
        by_locale, moved = export_sample(read_sample(args.sample), work, args.export)
        for line in moved:
            print(line, flush=True)
        plans = [(locale, by_locale[locale]) for locale in CODE_PAGES if locale in by_locale]
    elif args.world:
        entry = export_keys([args.world], work, args.export)[0]
        if 'replay' not in entry:
            print('dropped at export: %s\n  world: %s'
                  % (entry['dropped'], entry['text'].replace('\n', '\n  ')))
            return 1
        plans.append((LOCALE_OF[entry['code_page']], [entry]))
    else:
        for locale in args.locale or list(CODE_PAGES):
            cp = CODE_PAGES[locale]
            source = (['--schedules', args.schedules, args.seed or SCHEDULE_SEED, cp]
                      if args.schedules else
                      ['--draw', args.draw, args.seed or WORLD_SEED, cp] if args.draw else
                      ['--enumerated', cp])
            out = os.path.join(work, 'replay-%s.json' % locale)
            document, printed = export(source, out, args.export)
            print(printed.rstrip(), flush=True)
            plans.append((locale, choose(document, args)))

    tally = Tally()
    started = time.monotonic()
    try:
        replay_all([(locale, entries) for locale, entries in plans if entries], args, tally)
    except KeyboardInterrupt:
        print('interrupted', flush=True)
        return 130
    print('replay: %d worlds in %.0fs, %d different, %d not replayed (harness errors)%s'
          % (tally['replayed'], time.monotonic() - started, tally['different'], tally['errors'],
             ', %d sample keys moved' % len(moved) if args.sample else ''), flush=True)
    return 1 if tally['different'] or tally['errors'] or moved or not tally['replayed'] else 0


if __name__ == '__main__':
    sys.exit(main())
