"""Tests of the benchmarks' own tools: proc_cpu.py on Linux, many_windows.exe and
census_floor.exe under Wine. Not part of scripts/test.sh (nor are the benchmarks):

    python3 -m unittest discover -s bench

The module builds first, so the tools under test are the ones in the tree.
"""

import os
import subprocess
import sys
import time
import unittest

from common import REPO, harness, open_session
import proc_cpu

WORK_DIR = os.path.join(REPO, 'build', 'bench-e2e', 'tools-test')
BUSY = 'import time\nt = time.process_time()\nwhile time.process_time() - t < 0.3: pass\n' \
       'time.sleep(30)\n'


def setUpModule():
    subprocess.run(['bash', os.path.join(REPO, 'scripts', 'build.sh')], check=True,
                   stdout=subprocess.DEVNULL)


class ProcCpu(unittest.TestCase):
    """A Linux process dressed as a Wine one: argv[0] a Windows path, WINEPREFIX set."""

    def spawn(self, argv0, prefix, code='import time; time.sleep(30)'):
        env = dict(os.environ, WINEPREFIX=prefix)
        p = subprocess.Popen([argv0, '-c', code], executable=sys.executable, env=env)
        self.addCleanup(p.wait)
        self.addCleanup(p.kill)
        return p

    def test_finds_a_program_by_exe_name_in_its_own_prefix_only(self):
        mine = self.spawn('Z:\\work\\build\\Tipball.EXE', '/tmp/bench-prefix')
        self.spawn('Z:\\work\\build\\tipball.exe', '/tmp/bench-prefix-2')  # a longer prefix
        self.spawn('Z:\\work\\build\\other.exe', '/tmp/bench-prefix')
        time.sleep(0.2)
        cases = [('tipball.exe', [mine.pid]), ('TIPBALL.EXE', [mine.pid]), ('tipball', []),
                 ('ball.exe', [])]
        for name, pids in cases:
            with self.subTest(name=name):
                self.assertEqual(proc_cpu.find_process('/tmp/bench-prefix', name), pids)

    def test_a_busy_spell_is_counted_in_nanoseconds_and_a_gone_process_gives_none(self):
        p = self.spawn('/usr/bin/busy', '/tmp/bench-prefix', BUSY)
        time.sleep(1.0)  # the 0.3 s of CPU are spent by now
        ns, ticks = proc_cpu.sample(p.pid)
        self.assertGreaterEqual(ns, 0.3e9)
        self.assertLess(ns, 1.0e9)
        self.assertLess(abs(ns - ticks * proc_cpu.TICK_NS), 0.05e9)  # the ticks agree
        p.kill()
        p.wait()
        self.assertIsNone(proc_cpu.sample(p.pid))


class WineTools(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = open_session('zh', WORK_DIR)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def run_tool(self, *args, timeout=30):
        return self.session.run(harness.command_line(*args), kill=True,
                                timeout=timeout)['processes'][0]

    def test_bad_arguments_are_refused(self):
        cases = [('many_windows.exe', ['5']), ('many_windows.exe', ['x', '5', 'Z:\\r.json']),
                 ('census_floor.exe', []), ('census_floor.exe', ['-1'])]
        for tool, args in cases:
            with self.subTest(tool=tool, args=args):
                self.assertEqual(self.run_tool(self.session.tool(tool), *args)['exit_code'], 2)

    def test_many_windows_puts_up_hidden_windows_of_every_kind_until_closed(self):
        s = self.session
        report_path = s.new_file('crowd', '.json')
        launch = s.start(harness.command_line(s.tool('many_windows.exe'), '16', '60',
                                              harness.win_path(report_path)), kill=True)
        harness.poll_until(lambda: os.path.exists(report_path), 30, 'crowd report')
        report = harness.read_json(report_path)
        # Wine gives the process its own 'Default IME' window as well.
        crowd = [w for w in s.windows() if w['class'] == 'BenchCrowdWindow']
        self.assertEqual(report['count'], 16)
        self.assertEqual(len(crowd), 16)
        self.assertTrue(all(w['pid'] == report['pid'] for w in crowd))
        self.assertFalse(any(w['visible'] for w in crowd))
        captions = [w['caption'] for w in crowd]
        self.assertIn('', captions)
        self.assertTrue(any(len(c) >= 1500 and c.isascii() for c in captions))
        self.assertTrue(any(len(c) >= 700 and '\u4e2d\u6587' in c for c in captions))
        self.assertTrue(any('\U0001F389' in c and '\u0e44' in c for c in captions))
        self.assertTrue(any(c.startswith('   ') and c.endswith('   ') for c in captions))
        s.shell.post(report['first_hwnd'], harness.WM_CLOSE)
        self.assertEqual(s.wait(launch)['processes'][0]['exit_code'], 0)
        self.assertEqual([w for w in s.windows() if w['pid'] == report['pid']], [])

    def test_census_floor_enumerates_every_window_for_its_seconds(self):
        s = self.session
        ready = s.new_file('floor', '.json')
        launch = s.start(harness.command_line(s.tool('census_floor.exe'), '3',
                                              harness.win_path(ready)), kill=True)
        harness.poll_until(lambda: os.path.exists(ready), 30, 'census_floor ready')
        self.assertEqual(harness.read_json(ready)['windows'], len(s.windows()))
        process = s.wait(launch)['processes'][0]
        self.assertEqual(process['exit_code'], 0)
        self.assertGreaterEqual(process['t_end'] - process['t_start'], 3000)
        self.assertLess(process['t_end'] - process['t_start'], 5000)

    def test_census_floor_compares_trimmed_captions_with_its_title(self):
        cases = [('census_floor title', 4), ('  census_floor title  ', 4),
                 ('census_floor title!', 0), ('\tcensus_floor title', 0), ('census_floor', 0)]
        for caption, code in cases:
            with self.subTest(caption=caption):
                window, tool = self.session.make_window(caption, seconds=30)
                try:
                    process = self.run_tool(self.session.tool('census_floor.exe'), '0')
                    self.assertEqual(process['exit_code'], code)
                finally:
                    self.session.shell.post(window['hwnd'], harness.WM_CLOSE)
                    tool.result()


if __name__ == '__main__':
    unittest.main()
