#!/usr/bin/env python3
"""Runs the end-to-end tests (tests/e2e/test_*.py) once per locale, one Wine session each.

    python3 tests/e2e/run.py [--locale zh|en|hi] [--exe-dir DIR] [--tipball EXE] [-k PATTERN]

Prints one line per test, then exactly 'N passed, N failed' (', N skipped' when some were),
and exits non-zero on any failure. See harness.py for the session and the test hook.
"""

import argparse
import os
import sys
import time
import traceback
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402


class Tally:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0


class LineResult(unittest.TestResult):
    """Prints each test's outcome as it ends; a test with any failing subtest fails once."""

    def __init__(self, locale, tally):
        super().__init__()
        self.locale = locale
        self.tally = tally
        self._problems = {}
        self._started = {}

    def startTest(self, test):
        super().startTest(test)
        self._started[test.id()] = time.monotonic()
        self._problems[test.id()] = []

    def _problem(self, test, kind, err):
        self._problems.setdefault(test.id(), []).append(
            (kind, ''.join(traceback.format_exception(*err))))

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._problem(test, 'FAIL', err)
        if test.id() not in self._started:  # setUpClass and friends
            self._finish(test, None)

    def addError(self, test, err):
        super().addError(test, err)
        self._problem(test, 'ERROR', err)
        if test.id() not in self._started:
            self._finish(test, None)

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            kind = 'FAIL' if issubclass(err[0], test.failureException) else 'ERROR'
            self._problem(test, '%s %s' % (kind, subtest._subDescription()), err)

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        self.tally.skipped += 1
        print('SKIP  [%s] %s: %s' % (self.locale, test.id(), reason), flush=True)
        self._problems.pop(test.id(), None)
        self._started.pop(test.id(), None)

    def stopTest(self, test):
        super().stopTest(test)
        if test.id() in self._started:
            self._finish(test, self._started.pop(test.id()))

    def _finish(self, test, started):
        problems = self._problems.pop(test.id(), [])
        took = ' (%.1fs)' % (time.monotonic() - started) if started else ''
        if problems:
            self.tally.failed += 1
            print('FAIL  [%s] %s%s' % (self.locale, test.id(), took), flush=True)
            for kind, text in problems:
                print('  %s\n%s' % (kind, '    ' + text.rstrip().replace('\n', '\n    ')),
                      flush=True)
        else:
            self.tally.passed += 1
            print('PASS  [%s] %s%s' % (self.locale, test.id(), took), flush=True)


def run_locale(locale, args, tally):
    session = harness.Session(locale, exe_dir=args.exe_dir, work_dir=args.work_dir,
                              tipball=args.tipball)
    started = time.monotonic()
    try:
        session.open()
    except Exception:
        tally.failed += 1
        print('FAIL  [%s] session start' % locale, flush=True)
        print('    ' + traceback.format_exc().rstrip().replace('\n', '\n    '), flush=True)
        session.close()
        return
    print('session [%s] up in %.1fs: %s' % (locale, time.monotonic() - started,
                                           session.timings), flush=True)
    harness.SessionTestCase.session = session
    try:
        loader = unittest.TestLoader()
        if args.k:
            loader.testNamePatterns = ['*%s*' % p for p in args.k]
        suite = loader.discover(HERE, pattern='test_*.py', top_level_dir=HERE)
        suite.run(LineResult(locale, tally))
    finally:
        harness.SessionTestCase.session = None
        stragglers = session.close()
    if stragglers:
        tally.failed += 1
        print('FAIL  [%s] session close: processes left running, killed: %s'
              % (locale, stragglers), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--locale', choices=sorted(harness.LOCALES), action='append',
                        help='run only this locale (repeatable; default: all)')
    parser.add_argument('--exe-dir', help='the Windows build folder, or the folder of the '
                        'test tools (default: %s)' % os.path.relpath(harness.DEFAULT_EXE_DIR))
    parser.add_argument('--work-dir', help='prefixes and run files (default: %s)'
                        % os.path.relpath(harness.DEFAULT_WORK_DIR))
    parser.add_argument('--tipball', help='tipball.exe to test (default: EXE_DIR/tipball.exe, '
                        'or TIPBALL_EXE)')
    parser.add_argument('-k', action='append', help='only tests whose name contains this')
    args = parser.parse_args()

    tally = Tally()
    try:
        for locale in args.locale or ['zh', 'en', 'hi']:
            run_locale(locale, args, tally)
    except KeyboardInterrupt:
        # run_locale has closed its session on the way out; the Wine processes are gone.
        print('interrupted: %d passed, %d failed so far' % (tally.passed, tally.failed),
              flush=True)
        return 130
    line = '%d passed, %d failed' % (tally.passed, tally.failed)
    if tally.skipped:
        line += ', %d skipped' % tally.skipped
    print(line, flush=True)
    return 1 if tally.failed or not tally.passed else 0


if __name__ == '__main__':
    sys.exit(main())
