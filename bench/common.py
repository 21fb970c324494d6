"""What every benchmark shares: where things are, the Wine session, waiting on the tools' clock."""

import os
import sys
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH)
sys.path.insert(0, os.path.join(REPO, 'tests', 'e2e'))

import harness  # noqa: E402
import tipball  # noqa: E402

DEFAULT_EXE_DIR = os.path.join(REPO, 'build', 'win')
# Our own prefixes: never shared with the test runs of other engineers (build/e2e).
DEFAULT_WORK_DIR = os.path.join(REPO, 'build', 'bench-e2e')
DEFAULT_LOCALE = 'zh'  # code page 936: the program's own title survives the ANSI round trip


def open_session(locale, work_dir, exe_dir=DEFAULT_EXE_DIR, tipball=None):
    """tipball: another build's exe to measure (default: the one in exe_dir)."""
    return harness.Session(locale, exe_dir=exe_dir, work_dir=work_dir, tipball=tipball).open()


def sleep_until(t_ms):
    """Sleeps until the tools' clock (qpc ms) reads t_ms; returns the time it then reads."""
    while True:
        left = t_ms - harness.now_ms()
        if left <= 0:
            return harness.now_ms()
        time.sleep(min(left / 1000.0, 0.05) if left > 2 else 0.0005)


def exit_code(report, index=0):
    process = report['processes'][index]
    return None if process['running'] else process['exit_code']
