#!/usr/bin/env python3
"""Replays worlds of several copies on real tipball.exe processes under Wine, one shared
stand-in shell, and compares what every copy did there with what it did on the fake desktop.

    python3 tests/e2e/world_replay.py --draw COUNT [SEED] [--locale zh|en|hi] [--jobs N]
    python3 tests/e2e/world_replay.py --enumerated [--locale ...]
    python3 tests/e2e/world_replay.py --only KEY
    python3 tests/e2e/world_replay.py --sample [FILE]

world_export (build/native) draws worlds with the copies search's generator (or takes the copies
enumeration's: a second copy at every point of the first's run), runs each on the fake and
writes each copy's facts and the replay's plan; the worlds it dropped say why. Each kept world
then runs in one Wine session per locale, against the stand-in, the way replay.py plays one
program, with these for several:

- a copy's start is a step like a happening: tied to the event of another copy's run the fake
  started it at (its held call, its box, its windows); the replay launches the copy there and
  waits for its application window before it goes on, so that every later step knows whose
  windows are whose; a copy the fake started at a time of the world's clock starts once the
  replay has seen the last event before that time;
- the stand-in numbers its holds and faults over every copy's calls, and a step lets go of the
  holds it does not come inside, whosever they are; the fake's plan never needs two copies'
  calls held at once;
- a copy's end by force is `taskkill /F`, whose exit code is TerminateProcess's and not compared;
- every copy shares the clipboard: the one fact of it compared is its text at the end.

Compared for each copy, exactly: whether it started, its exit code, its shell calls in order
(message, which record, answer), the starts of its click commands, whether its help's box opened
and how it closed, its icons the shell holds at the end; and the clipboard's text at the end.
Times are compared by replay.py for one program only. A difference prints the world, both
sides' facts and the command that replays it alone; the exit status is 1 when any differed.
"""

import argparse
import hashlib
import io
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402
import replay  # noqa: E402
import tipball as tb  # noqa: E402
from harness import HarnessError  # noqa: E402

EXPORT = os.path.join(harness.REPO, 'build', 'native', 'tests', 'unit', 'world_export')
SAMPLE = os.path.join(HERE, 'world_sample.txt')
CODE_PAGES = replay.CODE_PAGES
LOCALE_OF = replay.LOCALE_OF
APP_CLASS = replay.APP_CLASS
COPY_FACTS = ('started', 'exit_code', 'calls', 'command_starts', 'notepad_starts', 'box_opened',
              'boxes', 'icons_at_end')


def copy_name(j):
    return 'copy ' + chr(ord('A') + j)


# ----- one copy among several ------------------------------------------------------------------

class CopyRun(replay.ScheduleRun):
    """One copy of a world: replay.py's run of one program, with the world's holds, its log since
    the world's start and its windows told apart by process."""

    def __init__(self, world, j, schedule, fake):
        entry = {'key': '%s %s' % (world.entry['key'], copy_name(j)), 'schedule': schedule,
                 'replay': {'steps': [], 'faults': []}, 'fake': {'ms': world.entry['fake']['ms']}}
        super().__init__(world.s, entry)
        self.world, self.j, self.fake = world, j, fake
        self.holds = world.holds  # one stand-in: one stack of holds for every copy
        self.handled_holds = world.handled_holds
        self.held_ms = world.held_ms
        self.notes = world.notes
        self.clipboard_put = True  # the world owns the clipboard
        self.forced = False

    def arrange(self):
        self.arrange_files('w%d-' % self.j)

    def running(self):
        return self.launch is not None and self.launch.popen.poll() is None

    def records(self):
        return self.shell.log(self.world.since)

    def learn_windows(self):
        if self.app and self.host:
            return True
        for w in self.s.windows():
            if w['pid'] == self.pid and w['class'] == replay.HOST_CLASS:
                self.host = w['hwnd']
        return self.app and self.host

    def learn_host(self):
        if self.host is None and self.pid is not None:
            calls = [r for r in self.records() if r['event'] == 'copydata' and
                     r['pid'] == self.pid]
            if calls:
                self.host = calls[0]['hwnd']
            else:
                self.learn_windows()

    def watch_boxes(self):
        pass  # the world names each copy's process to the stand-in as it starts

    def watch_boxes_of(self, pid):
        """The stand-in logs this copy's boxes too, beside the other copies'."""
        self.command('watchboxes %d' % pid)
        self.watching = pid

    def play(self, h, text):
        if h['kind'] == 'copy starts':
            self.world.launch(h['code'])
        elif h['kind'] == 'force end':
            self.force_end()
        else:
            super().play(h, text)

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

    def copy_facts(self):
        """Its facts, and the clipboard's text at the end (None: as before the world)."""
        if self.pid is None:
            self.pid = self.result['processes'][0]['pid']
        f = self.facts()
        facts = {k: f[k] for k in COPY_FACTS if k in f}
        facts['started'] = True
        if self.forced:
            facts['exit_code'] = 0  # TerminateProcess's, not the program's
        return facts, f['clipboard_text']


# ----- one world -------------------------------------------------------------------------------

class WorldRun:
    """One world's replay in an open session."""

    def __init__(self, session, entry):
        self.s, self.shell, self.entry = session, session.shell, entry
        self.plan = entry['replay']
        self.holds, self.handled_holds, self.held_ms, self.notes = [], set(), [], []
        self.since = None
        self.claimed = set()
        self.holder = None
        self.copies = [CopyRun(self, j, schedule, fake) for j, (schedule, fake) in
                       enumerate(zip(self.plan['variant'], entry['fake']['copies']))]

    def command(self, line):
        return self.copies[0].command(line)

    def arrange(self):
        for line in ('release', 'answer shell', 'refuse 0', 'takefalse 0', 'plan reset'):
            self.command(line)
        replay.plan_faults(self.command, self.plan['faults'])
        held = set()
        for st in self.plan['steps']:
            message, nth, stage = st['anchor']['call']
            if st['anchor']['kind'] == 'call' and \
                    (st.get('happening') or {}).get('kind') not in replay.FAULTS:
                held.add((message, nth, stage == 'before'))
        for message, nth, before in sorted(held):
            self.command('plan %s %s %d' % ('holdbefore' if before else 'hold', message, nth))
        if any(st['anchor']['kind'] == 'clipboard' for st in self.plan['steps']):
            self.command('plan clipboardhold')
        self.command('clipboard own ' + tb.CLIPBOARD_BEFORE)
        if any(c.schedule['clipboard_held'] for c in self.copies):
            self.holder = self.s.make_window('clipboard holder', seconds=600, hold_clipboard=True)
        for c in self.copies:
            c.arrange()
        self.claimed = {w['hwnd'] for w in self.s.windows() if w['class'] == APP_CLASS}

    def clean_up(self):
        while self.holds:
            self.copies[0].release()
        # A world the replay gave up on may leave copies running: the next world would count
        # their windows.
        for c in self.copies:
            if c.running():
                for w in (c.host, c.app):
                    if w:
                        c.post(w, harness.WM_CLOSE)
                try:
                    harness.poll_until(lambda: not c.running(), 10, 'a copy to end')
                except HarnessError:
                    c.force_end()
            if c.launch is not None:
                self.s.wait(c.launch)
        for c in self.copies:
            for report, tool in c.copies:
                c.post(report['hwnd'], harness.WM_CLOSE)
                tool.result()
            c.copies = []
        if self.holder:
            report, tool = self.holder
            self.copies[0].post(report['hwnd'], harness.WM_CLOSE)
            tool.result()
            self.holder = None
        for line in ('answer shell', 'refuse 0', 'takefalse 0', 'plan reset', 'watchboxes 0'):
            self.command(line)

    def launch(self, j):
        """Starts copy j, after what reaches it before its start, and waits for its application
        window (or its end): the window of a process of its own is how the replay knows it."""
        c = self.copies[j]
        if c.launch is not None:
            raise HarnessError('%s started twice' % copy_name(j))
        for st in self.plan['steps']:
            if st['copy'] == j and st['anchor']['kind'] == 'start':
                c.act(st['happening'], st['text'])
        c.launch_t0 = harness.now_ms()
        timeout = self.entry['fake']['ms'] / 1000.0 + replay.RUN_SLACK_S
        c.launch = tb.start(self.s, replay.argument_string(c.schedule, c.click_command, c.icon),
                            timeout=timeout,
                            windows_env={'windir': harness.win_path(c.windir)})

        def window():
            for w in self.s.windows():
                if w['class'] == APP_CLASS and w['hwnd'] not in self.claimed:
                    return w
            return None if c.running() else {'hwnd': None}
        w = harness.poll_until(window, harness.WAIT_S, "%s's application window" % copy_name(j))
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
                except replay.Ended as e:
                    self.notes.append('%s ended before %s' % (copy_name(c.j), e))
            while self.holds:
                self.copies[0].release()
            for c in self.copies:
                if c.launch is not None:
                    c.finish()
            # The clipboard once no copy runs and the other program let go of it.
            if self.holder:
                report, tool = self.holder
                self.copies[0].post(report['hwnd'], harness.WM_CLOSE)
                tool.result()
                self.holder = None
            facts, text = [], None
            for c in self.copies:
                f, text = c.copy_facts() if c.launch is not None else ({'started': False}, text)
                facts.append(f)
            return {'copies': facts, 'clipboard_text': text}
        finally:
            self.clean_up()



# ----- the facts -------------------------------------------------------------------------------

def fake_facts(entry):
    copies = []
    for fake in entry['replay']['fake']['copies']:
        if fake['end'] == 'never started':
            copies.append({'started': False})
            continue
        f = replay.outcome_facts(fake)
        facts = {k: f[k] for k in COPY_FACTS if k in f}
        facts['started'] = True
        copies.append(facts)
    return {'copies': copies, 'clipboard_text': entry['replay']['fake']['clipboard_text']}


def differences(fake, wine):
    out = []
    for j, (f, w) in enumerate(zip(fake['copies'], wine['copies'])):
        for k in COPY_FACTS:
            if k == 'calls' and k in f and k in w:
                if replay.squeezed(f[k]) != replay.squeezed(w[k]):
                    out.append('%s %s' % (copy_name(j), k))
            elif f.get(k) != w.get(k):
                out.append('%s %s' % (copy_name(j), k))
    written = [c for c in fake['copies'] if c.get('started')]
    if written and fake['clipboard_text'] != wine['clipboard_text'] and \
            (fake['clipboard_text'] is not None or wine['clipboard_text'] is not None):
        out.append('clipboard text')
    return out


def show_copy(f):
    if not f.get('started'):
        return 'never started'
    boxes = ', '.join(f['boxes'])
    return ('exit %s; calls: %s; command started %d, Notepad %d; box %s; icons at the end %s'
            % (f['exit_code'], replay.show_calls(f['calls']), f['command_starts'],
               f['notepad_starts'], 'closed by ' + boxes if boxes else
               ('opened' if f['box_opened'] else 'never opened'), f['icons_at_end'] or 'none'))


def report_difference(entry, fake, wine, notes, out):
    print('DIFFERENT  %s: %s' % (entry['key'], ', '.join(differences(fake, wine))), file=out)
    print('  world: ' + entry['text'].replace('\n', '\n  '), file=out)
    steps = ['%s: %s (%s)' % (copy_name(st['copy']), st.get('text', "the box's OK"),
                              st['anchor']['kind']) for st in entry['replay']['steps']]
    print('  replayed as: ' + ('; '.join(steps) or 'nothing but the first start'), file=out)
    for note in notes:
        print('  replay: ' + note, file=out)
    for j, (f, w) in enumerate(zip(fake['copies'], wine['copies'])):
        print('  fake %s: %s' % (copy_name(j), show_copy(f)), file=out)
        print('  wine %s: %s' % (copy_name(j), show_copy(w)), file=out)
    print('  clipboard at the end: fake %r, wine %r'
          % (fake['clipboard_text'], wine['clipboard_text']), file=out)
    print('  alone: python3 tests/e2e/world_replay.py --only %s' % entry['key'], file=out)


# ----- the export and the sample ---------------------------------------------------------------

def export(source, code_page, out, program=EXPORT, count=None, seed=None, index=None):
    """world_export's worlds of a source: 'named' (the hand-written ones), 'draw' or 'enum'."""
    args = [program] + {'draw': ['--draw', str(count), str(seed)], 'enum': ['--enumerated'],
                        'named': ['--named']}[source] + [str(code_page), out]
    if index is not None:
        args.append(str(index))
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise HarnessError('world_export failed: %s' % done.stdout)
    return harness.read_json(out), done.stdout


def entry_of(key, work, program=EXPORT):
    """The world a key names: draw:SEED:INDEX:CODEPAGE or enum:INDEX:CODEPAGE."""
    parts = key.split(':')
    out = os.path.join(work, 'world-%s.json' % key.replace(':', '-'))
    if parts[0] == 'draw':
        seed, index, code_page = (int(x) for x in parts[1:])
        document, _ = export('draw', code_page, out, program, index + 1, seed, index)
    elif parts[0] == 'enum':
        index, code_page = (int(x) for x in parts[1:])
        document, _ = export('enum', code_page, out, program, index=index)
    else:
        raise HarnessError('not a world key: %s' % key)
    return LOCALE_OF[code_page], document['worlds'][0]


def fingerprint(entry):
    """What a key names: the world and the replay's steps, so that a key whose world or plan
    changed is told, not replayed as if it were the one chosen."""
    steps = ['%d %s %s' % (st['copy'], st['anchor']['kind'], st.get('text', 'ok'))
             for st in entry['replay']['steps']]
    return hashlib.sha1('\n'.join([entry['text']] + steps).encode()).hexdigest()[:12]


def read_sample(path):
    """(key, fingerprint) of each line: KEY FINGERPRINT # what it covers."""
    keys = []
    with open(path) as f:
        for line in f:
            line = line.split('#', 1)[0].split()
            if line:
                keys.append((line[0], line[1] if len(line) > 1 else None))
    return keys


def features(entry):
    """What a world shows: each copy's road with how its start is tied and each happening
    that reached it, the exit codes together, and the roads of its copies together."""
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
    return out


def choose_sample(count, seed, keys, work, program):
    """A sample over what worlds show (features): drawn worlds and the enumeration's, greedily,
    each pick the one that shows most not yet shown for the time it takes."""
    pool = []
    for locale, code_page in CODE_PAGES.items():
        for source in ('draw', 'enum'):
            out = os.path.join(work, 'world-choose-%s-%s.json' % (source, locale))
            document, _ = export(source, code_page, out, program, count, seed)
            pool += [(locale, w) for w in document['worlds'] if 'replay' in w]
    shown, chosen = set(), []
    per_locale = {locale: set() for locale in CODE_PAGES}
    while len(chosen) < keys:
        def new(item):
            locale, w = item
            f = features(w)
            return len(f - shown) + len(f - per_locale[locale]) / 100.0

        # What it shows for the time it takes under Wine (a world's start-up about 3 s).
        locale, best = max(pool, key=lambda item: new(item) / (item[1]['fake']['ms'] + 3000))
        if new((locale, best)) < 1:
            break
        pool.remove((locale, best))
        shown |= features(best)
        per_locale[locale] |= features(best)
        chosen.append(best)
    for w in chosen:
        covers = sorted(' '.join(str(x) for x in f) for f in features(w))
        print('%s %s  # %s' % (w['key'], fingerprint(w), '; '.join(covers)))


# ----- the sessions ----------------------------------------------------------------------------

def replay_locale(locale, entries, args, tally, work_dir=None):
    session = harness.Session(locale, exe_dir=args.exe_dir, work_dir=work_dir or args.work_dir)
    started = time.monotonic()
    session.open()
    tally.add(None, 'world replay [%s]: session up in %.1fs, %d worlds\n'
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
                tally.add('errors', 'ERROR  %s: %s\n  world: %s\n  alone: python3 '
                          'tests/e2e/world_replay.py --only %s\n'
                          % (entry['key'], e, entry['text'].replace('\n', '\n  '), entry['key']))
                continue
            fake = fake_facts(entry)
            if differences(fake, wine):
                out = io.StringIO()
                report_difference(entry, fake, wine, run.notes, out)
                tally.add('replayed')
                tally.add('different', out.getvalue())
            else:
                tally.add('replayed', 'same  %s (%.1fs): %s\n'
                          % (entry['key'], time.monotonic() - t,
                             ' | '.join(show_copy(c) for c in wine['copies']))
                          if args.verbose else '')
    finally:
        stragglers = session.close()
    if stragglers:
        tally.add('errors', 'ERROR  [%s] processes left running, killed: %s\n'
                  % (locale, stragglers))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--draw', type=int, metavar='COUNT', help='worlds drawn a code page')
    parser.add_argument('seed', nargs='?', type=int, default=20270102)
    parser.add_argument('--enumerated', action='store_true',
                        help="the copies enumeration's worlds")
    parser.add_argument('--only', help='a world key, as a difference names it')
    parser.add_argument('--sample', nargs='?', const=SAMPLE,
                        help='replay the keys of a sample file (default: %s)'
                        % os.path.relpath(SAMPLE, harness.REPO))
    parser.add_argument('--choose-sample', type=int, metavar='COUNT',
                        help='print a sample chosen from COUNT drawn worlds a code page from '
                        'SEED and the enumeration\'s')
    parser.add_argument('--keys', type=int, default=24, help='keys in all for --choose-sample')
    parser.add_argument('--locale', choices=sorted(CODE_PAGES), action='append')
    parser.add_argument('--every', type=int, default=1,
                        help='only every Nth kept world, for a spread over a long list')
    parser.add_argument('--limit', type=int, help='at most this many kept worlds a code page')
    parser.add_argument('--exe-dir', default=os.path.join(harness.REPO, 'build', 'win'))
    parser.add_argument('--work-dir')
    parser.add_argument('--export', default=EXPORT)
    parser.add_argument('--jobs', type=int, default=1)
    parser.add_argument('-v', '--verbose', action='store_true')
    args = parser.parse_args()

    work = args.work_dir or harness.DEFAULT_WORK_DIR
    os.makedirs(work, exist_ok=True)
    by_locale = {}
    changed = 0
    if args.choose_sample:
        choose_sample(args.choose_sample, args.seed, args.keys, work, args.export)
        return 0
    if args.sample or args.only:
        for key, mark in read_sample(args.sample) if args.sample else [(args.only, None)]:
            locale, entry = entry_of(key, work, args.export)
            if 'replay' not in entry:
                print('%s  %s is dropped at export%s: %s'
                      % ('CHANGED' if args.sample else 'DROPPED', key,
                         ' now' if args.sample else '', entry['dropped']), flush=True)
                changed += 1
                continue
            if mark and fingerprint(entry) != mark:
                # Still replayed: Wine says whether the fake's new facts hold.
                print('CHANGED  %s names another world or plan than when it was chosen: '
                      'choose the sample again (docs/building.md)' % key, flush=True)
                changed += 1
            by_locale.setdefault(locale, []).append(entry)
        if changed:
            print('world replay: %d sample keys changed' % changed, flush=True)
    else:
        for locale in args.locale or ['zh', 'en', 'hi']:
            out = os.path.join(work, 'world-replay-%s.json' % locale)
            document, printed = (export('draw', CODE_PAGES[locale], out, args.export, args.draw,
                                        args.seed) if args.draw else
                                 export('enum', CODE_PAGES[locale], out, args.export))
            print(printed.rstrip(), flush=True)
            kept = [w for w in document['worlds'] if 'replay' in w][::args.every]
            by_locale[locale] = kept[:args.limit] if args.limit else kept
    tally = replay.Tally()
    started = time.monotonic()
    replay.replay_all(list(by_locale.items()), args, tally, replay_locale)
    print('world replay: %d worlds in %.0fs, %d different, %d not replayed (harness errors)'
          % (tally['replayed'], time.monotonic() - started, tally['different'], tally['errors']),
          flush=True)
    return 1 if tally['different'] or tally['errors'] or changed or not tally['replayed'] else 0


if __name__ == '__main__':
    sys.exit(main())
