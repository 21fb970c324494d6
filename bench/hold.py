"""Cost of holding a balloon: CPU time per second of a 10 s hold, tipball beside
census_floor.exe, with many_windows.exe's crowd of extra top-level windows on the desktop.

Each run samples the program's CPU time (proc_cpu.py: user + system, every thread) and the
wineserver's from 0.5 s to 9.5 s after the hold starts (tipball: the shell has its NIM_ADD;
the floor: its first census is done), so start-up and exit stay out of the figure. Every
census call crosses into the wineserver, so its time is the other half of the cost; it serves
only this session, and its idle rate is sampled once before the runs.

Run alone, one size per Wine session, so bench/run.py can run the sizes side by side:

    python3 bench/hold.py --windows 100 --runs 15 --work-dir build/bench-e2e/hold-100 --out F
"""

import argparse
import json
import os
import sys

from common import (DEFAULT_EXE_DIR, DEFAULT_LOCALE, exit_code, harness, open_session,
                    sleep_until, tipball)
import proc_cpu
from stats import paired_ratio, summary

HOLD_S = 10
SAMPLE_FROM_MS, SAMPLE_TO_MS = 500, 9500
IDLE_MS = 3000
WINESERVER = ('wineserver', 'wineserver32', 'wineserver64')


def start_crowd(session, windows):
    """many_windows.exe with that many windows, kept until the session ends; its report."""
    report_path = session.new_file('crowd', '.json')
    session.start(harness.command_line(session.tool('many_windows.exe'), str(windows), '3600',
                                       harness.win_path(report_path)), kill=True, timeout=3600)
    harness.poll_until(lambda: os.path.exists(report_path), 120, 'many_windows report')
    report = harness.read_json(report_path)
    if report['count'] != windows:
        raise harness.HarnessError('many_windows made %s windows, not %s' %
                                   (report['count'], windows))
    return report


def wineserver_pid(session):
    pids = proc_cpu.find_process(session.prefix, *WINESERVER)
    if len(pids) != 1:
        raise harness.HarnessError('wineservers of %s: %s' % (session.prefix, pids))
    return pids[0]


def rates(pids, t_from, t_to):
    """CPU ms per second of each pid between two times of the tools' clock (None if gone)."""
    first = sleep_until(t_from), [proc_cpu.sample(p) for p in pids]
    last = sleep_until(t_to), [proc_cpu.sample(p) for p in pids]
    seconds = (last[0] - first[0]) / 1000.0
    out = []
    for a, b in zip(first[1], last[1]):
        out.append(None if a is None or b is None else
                   ((b[0] - a[0]) / 1e6 / seconds, (b[1] - a[1]) * proc_cpu.TICK_NS / 1e6 /
                    seconds))
    return seconds, out


def start_program(session, program):
    """Starts one hold; (launch, hold start on the tools' clock, Linux pid)."""
    if program == 'tipball':
        launch = tipball.start(session, '%d;;Bench;;hold' % (HOLD_S * 1000), timeout=HOLD_S + 20)
        t0 = session.shell.wait_copydata(harness.NIM_ADD, since=launch)['t']
        name = 'tipball.exe'
    else:
        ready = session.new_file('floor', '.json')
        launch = session.start(harness.command_line(session.tool('census_floor.exe'),
                                                    str(HOLD_S), harness.win_path(ready)),
                               kill=True, timeout=HOLD_S + 20)
        harness.poll_until(lambda: os.path.exists(ready), harness.WAIT_S, 'census_floor ready')
        t0 = harness.read_json(ready)['t']
        name = 'census_floor.exe'
    pids = proc_cpu.find_process(session.prefix, name)
    if len(pids) != 1:
        raise harness.HarnessError('%s processes in the prefix: %s' % (name, pids))
    return launch, t0, pids[0]


def hold_once(session, program, server):
    launch, t0, pid = start_program(session, program)
    seconds, (own, served) = rates([pid, server], t0 + SAMPLE_FROM_MS, t0 + SAMPLE_TO_MS)
    code = exit_code(session.wait(launch))
    if code != 0:
        raise harness.HarnessError('%s ended with %s during its hold' % (program, code))
    if own is None or served is None:
        return None  # the sampler fell behind the end of the hold: the run does not count
    return {'cpu_ms_per_s': own[0], 'tick_ms_per_s': own[1], 'server_ms_per_s': served[0],
            'seconds': seconds}


def run(session, windows, runs, progress=print):
    crowd = start_crowd(session, windows)
    server = wineserver_pid(session)
    t = harness.now_ms()
    _, (idle,) = rates([server], t, t + IDLE_MS)
    samples = {'tipball': [], 'floor': []}
    dropped = 0
    for index in range(runs):
        order = ('tipball', 'floor') if index % 2 == 0 else ('floor', 'tipball')
        pair = {program: hold_once(session, program, server) for program in order}
        if None in pair.values():
            dropped += 1  # both or neither, so the samples stay in pairs
        else:
            for program, result in pair.items():
                samples[program].append(result)
        progress('[hold %d windows] %d/%d' % (windows, index + 1, runs))
    out = {'windows': windows, 'crowd': crowd, 'server_idle_ms_per_s': idle[0],
           'dropped': dropped, 'samples': samples}
    for program, runs_of in samples.items():
        out[program] = {key: summary([r[key] for r in runs_of])
                        for key in ('cpu_ms_per_s', 'server_ms_per_s')}
    out['paired_ratio'] = paired_ratio([r['cpu_ms_per_s'] for r in samples['tipball']],
                                       [r['cpu_ms_per_s'] for r in samples['floor']])
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--windows', type=int, required=True)
    parser.add_argument('--runs', type=int, default=15)
    parser.add_argument('--locale', default=DEFAULT_LOCALE, choices=sorted(harness.LOCALES))
    parser.add_argument('--work-dir', required=True)
    parser.add_argument('--exe-dir', default=DEFAULT_EXE_DIR)
    parser.add_argument('--tipball', help='another build of tipball.exe to measure')
    parser.add_argument('--out', required=True, help='JSON file for the results')
    args = parser.parse_args()
    session = open_session(args.locale, args.work_dir, args.exe_dir, args.tipball)
    try:
        result = run(session, args.windows, args.runs,
                     progress=lambda line: print(line, flush=True))
    finally:
        session.close()
    with open(args.out, 'w', encoding='utf-8') as f:
        json.dump(result, f, indent=1)
    return 0


if __name__ == '__main__':
    sys.exit(main())
