"""Hand-over: from a newer copy's process creation to the older copy's NIM_DELETE and to the
newer copy's own NIM_ADD.

One launcher starts a chain of copies, each a random 700-1000 ms after the one before (seeded,
so a rerun repeats the schedule), so every newer copy meets an older one that is holding its
balloon, at a random point of that copy's 30 ms pass. Each copy but the last gives way (exit
8); the last one's short display time ends the chain (exit 0).
"""

import random

from common import harness, tipball
from stats import summary

FIRST_MS, GAP_MS = 0, (700, 1000)
HOLD_MS = 60000  # longer than the chain: every copy but the last ends by giving way
LAST_HOLD_MS = 1500
SEED = 20240


def schedule(copies, rng):
    """(offset ms, argument string) for each copy of the chain."""
    entries, offset = [], FIRST_MS
    for index in range(copies):
        hold = LAST_HOLD_MS if index == copies - 1 else HOLD_MS
        entries.append((offset, '%d;;Copy %d;;hand-over' % (hold, index)))
        offset += rng.randint(*GAP_MS)
    return entries


def first_record(records, nim, pid):
    return next((r for r in records if r['event'] == 'copydata' and r['nim'] == nim and
                 r['pid'] == pid), None)


def run(session, runs, progress=print):
    entries = schedule(runs + 1, random.Random(SEED))
    lines = [(offset, tipball.command_line(session, args)) for offset, args in entries]
    launch = session.start(lines, kill=True, timeout=entries[-1][0] / 1000.0 + 30)
    report = session.wait(launch)
    processes = report['processes']
    codes = [p['exit_code'] for p in processes]
    wanted = [tipball.EXIT_GAVE_WAY] * runs + [tipball.EXIT_DISPLAY_TIME_OVER]
    if codes != wanted:
        raise harness.HarnessError('the chain ended with exit codes %s, expected %s' %
                                   (codes, wanted))
    records = session.shell.log(launch)
    deleted, added = [], []
    for older, newer in zip(processes, processes[1:]):
        delete = first_record(records, harness.NIM_DELETE, older['pid'])
        add = first_record(records, harness.NIM_ADD, newer['pid'])
        if delete is None or add is None or delete['t'] > add['t']:
            raise harness.HarnessError('hand-over from pid %s to %s: delete %s, add %s' %
                                       (older['pid'], newer['pid'], delete, add))
        deleted.append(delete['t'] - newer['t_start'])
        added.append(add['t'] - newer['t_start'])
    progress('hand-over: %d copies' % len(processes))
    return {'samples': {'older_deleted': deleted, 'newer_added': added},
            'older_deleted': summary(deleted), 'newer_added': summary(added)}
