#!/usr/bin/env python3
"""Runs every benchmark of tipball under Wine and writes docs/benchmarks.md.

    python3 bench/run.py [--quick] [--runs N] [--locale zh|en] [--work-dir DIR] [--no-build]
                         [--serial] [--tipball EXE] [--no-docs] [--report-only]

Builds first (scripts/build.sh), then: the exe's size and imports; time to balloon and
hand-over in one Wine session; the hold's CPU cost with 10, 100 and 1,000 extra windows, one
session per size, side by side (--serial: one after the other, about three times as long).
Prints the table, keeps the raw samples in build/bench/results.json, and writes the page
unless --no-docs. --tipball measures another build of the exe against the same floors (a
candidate change, say). --report-only prints and writes the figures of the last run again.
Figures only: nothing here passes or fails on speed.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import time

from common import BENCH, DEFAULT_LOCALE, DEFAULT_WORK_DIR, REPO, harness, open_session
import docs_page
import exe_facts
import handover
import machine
import report
import startup

SIZES = (10, 100, 1000)
RUNS, QUICK_RUNS = 15, 3
OUT_DIR = os.path.join(REPO, 'build', 'bench')
RESULTS = os.path.join(OUT_DIR, 'results.json')
DOCS = os.path.join(REPO, 'docs', 'benchmarks.md')


def progress(line):
    print(line, file=sys.stderr, flush=True)


def build():
    progress('building (scripts/build.sh)')
    log = os.path.join(OUT_DIR, 'build.log')
    with open(log, 'w') as f:
        done = subprocess.run(['bash', os.path.join(REPO, 'scripts', 'build.sh')], stdout=f,
                              stderr=subprocess.STDOUT)
    if done.returncode != 0:
        sys.exit('the build failed; see %s' % log)


def latency(args, runs):
    """Time to balloon and hand-over, in one session of their own."""
    session = open_session(args.locale, os.path.join(args.work_dir, 'latency'),
                           tipball=args.tipball)
    try:
        return session.acp['acp'], startup.run(session, runs, progress), handover.run(
            session, runs, progress)
    finally:
        session.close()


def holds(args, runs):
    """One hold.py per size, each in its own session; their results in size order."""
    def start(size):
        out = os.path.join(OUT_DIR, 'hold-%d.json' % size)
        if os.path.exists(out):
            os.remove(out)
        cmd = [sys.executable, os.path.join(BENCH, 'hold.py'), '--windows', str(size),
               '--runs', str(runs), '--locale', args.locale, '--out', out,
               '--work-dir', os.path.join(args.work_dir, 'hold-%d' % size)]
        if args.tipball:
            cmd += ['--tipball', args.tipball]
        return subprocess.Popen(cmd, stdout=sys.stderr), out

    # Each run is two holds of about 11 s; allow the set-up and a slow machine besides.
    limit = runs * 2 * 25 + 180
    started = []
    try:
        for size in SIZES:
            started.append(start(size))
            if args.serial:
                wait(*started[-1], limit)
        for popen, out in started:
            wait(popen, out, limit)
    finally:
        for popen, _ in started:
            stop(popen)
    return [harness.read_json(out) for _, out in started]


def wait(popen, out, limit):
    try:
        code = popen.wait(limit)
    except subprocess.TimeoutExpired:
        sys.exit('%s ran past %d s' % (' '.join(popen.args), limit))
    if code != 0 or not os.path.exists(out):
        sys.exit('%s failed with %s' % (' '.join(popen.args), code))


def stop(popen):
    """Ends a hold.py still running the way Ctrl-C would, so it closes its Wine session."""
    if popen.poll() is not None:
        return
    popen.send_signal(signal.SIGINT)
    try:
        popen.wait(60)
    except subprocess.TimeoutExpired:
        popen.kill()
        popen.wait()


def command(args):
    parts = ['python3 bench/run.py']
    if args.quick:
        parts.append('--quick')
    if args.runs:
        parts.append('--runs %d' % args.runs)
    if args.locale != DEFAULT_LOCALE:
        parts.append('--locale %s' % args.locale)
    if args.serial:
        parts.append('--serial')
    if args.tipball:
        parts.append('--tipball %s' % os.path.relpath(args.tipball, REPO))
    return ' '.join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--quick', action='store_true', help='%d runs each: a smoke check'
                        % QUICK_RUNS)
    parser.add_argument('--runs', type=int, help='runs per figure (default %d)' % RUNS)
    parser.add_argument('--locale', default=DEFAULT_LOCALE, choices=sorted(harness.LOCALES))
    parser.add_argument('--work-dir', default=DEFAULT_WORK_DIR,
                        help='Wine prefixes of the benchmarks (default %s)'
                        % os.path.relpath(DEFAULT_WORK_DIR, REPO))
    parser.add_argument('--no-build', action='store_true', help='use the build as it stands')
    parser.add_argument('--serial', action='store_true', help='one hold size at a time')
    parser.add_argument('--tipball', help='another build of tipball.exe to measure (default: '
                        'build/win/tipball.exe)')
    parser.add_argument('--no-docs', action='store_true', help='do not write %s'
                        % os.path.relpath(DOCS, REPO))
    parser.add_argument('--report-only', action='store_true',
                        help='no runs: the figures of build/bench/results.json again')
    args = parser.parse_args()
    if args.report_only:
        results = harness.read_json(RESULTS)
        publish(results, results.get('command', command(args)), args.no_docs)
        return 0
    args.work_dir = os.path.abspath(args.work_dir)
    if args.tipball:
        args.tipball = os.path.abspath(args.tipball)
    runs = args.runs or (QUICK_RUNS if args.quick else RUNS)

    began = time.monotonic()
    os.makedirs(OUT_DIR, exist_ok=True)
    if not args.no_build:
        build()
    results = {'machine': machine.facts(), 'locale': args.locale, 'runs': runs,
               'exe': exe_facts.facts(args.tipball or
                                      os.path.join(REPO, 'build', 'win', 'tipball.exe'))}
    results['acp'], results['startup'], results['handover'] = latency(args, runs)
    results['hold'] = holds(args, runs)
    results['machine']['load_at_end'] = machine.load_average()
    results['seconds'] = time.monotonic() - began

    results['command'] = command(args)
    with open(RESULTS, 'w', encoding='utf-8') as f:
        json.dump(results, f, indent=1)
    publish(results, results['command'], args.no_docs)
    return 0


def publish(results, command_line, no_docs):
    print(report.text(results))
    if not no_docs:
        with open(DOCS, 'w', encoding='utf-8') as f:
            f.write(docs_page.page(results, command_line))
        print('\nwritten: %s' % os.path.relpath(DOCS, REPO))
    print('took %.0f s' % results['seconds'])


if __name__ == '__main__':
    sys.exit(main())
