"""The README's main command, `bash scripts/run.sh '...'`, when something fails before tipball
runs: it ends with 125 (never apt's, cmake's or Python's own status, which would read as one of
tipball's exit codes), says in one line what failed, and leaves standard output, which carries
only the PNG's path, empty.

    python3 -m unittest discover -s tests/docs

Each case runs the real run.sh and lib.sh in a throwaway tree whose scripts/setup.sh is a stub.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NOT_RUN = 125

# What apt prints on a fresh machine: its progress on stdout, its error on stderr, status 100.
SETUP_FAILS = """echo 'Selecting previously unselected package wine.'
echo 'E: Unable to locate package wine32:i386' >&2
exit 100
"""
SETUP_PASSES = """echo 'Setting up wine (8.0~repack-4) ...'
"""
# A project that configures with the MinGW toolchain file but whose build fails.
BUILD_FAILS = """cmake_minimum_required(VERSION 3.16)
project(broken NONE)
add_custom_target(broken ALL COMMAND false)
"""
BUILD_PASSES = """cmake_minimum_required(VERSION 3.16)
project(fine NONE)
add_custom_target(fine ALL COMMAND true)
"""


@unittest.skipUnless(shutil.which('cmake') and shutil.which('ninja'), 'needs cmake and ninja')
class RunShFailureTest(unittest.TestCase):
    def tree(self, setup, cmakelists=None, run_balloon=False):
        """A copy of the scripts run.sh needs, with the given setup.sh and CMakeLists.txt."""
        work = tempfile.mkdtemp(prefix='run_sh_')
        self.addCleanup(shutil.rmtree, work)
        os.mkdir(os.path.join(work, 'scripts'))
        for name in ('run.sh', 'lib.sh') + (('run_balloon.py',) if run_balloon else ()):
            shutil.copy(os.path.join(ROOT, 'scripts', name), os.path.join(work, 'scripts'))
        shutil.copytree(os.path.join(ROOT, 'cmake'), os.path.join(work, 'cmake'))
        with open(os.path.join(work, 'scripts', 'setup.sh'), 'w') as stub:
            stub.write(setup)
        if cmakelists is not None:
            with open(os.path.join(work, 'CMakeLists.txt'), 'w') as project:
                project.write(cmakelists)
        return work

    def run_sh(self, work, *arguments):
        env = {k: v for k, v in os.environ.items() if k != 'DISPLAY'}
        return subprocess.run(['bash', os.path.join(work, 'scripts', 'run.sh'), *arguments],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              env=env, timeout=300)

    def test_each_failure_before_tipball_ends_with_125_and_an_empty_stdout(self):
        # (case, setup.sh, CMakeLists.txt, copy run_balloon.py, run.sh's arguments, last line)
        cases = [
            ('packages will not install', SETUP_FAILS, BUILD_PASSES, False, ['5000;;Hi;;there'],
             'setting up failed'),
            ('configure fails', SETUP_PASSES, None, False, ['5000;;Hi;;there'],
             'configuring build/win failed'),
            ('build fails', SETUP_PASSES, BUILD_FAILS, False, ['5000;;Hi;;there'],
             'the build failed'),
            ('the Wine harness is missing', SETUP_PASSES, BUILD_PASSES, True,
             ['5000;;Hi;;there'], 'cannot load the Wine harness'),
        ]
        for name, setup, cmakelists, run_balloon, arguments, last in cases:
            with self.subTest(name):
                result = self.run_sh(self.tree(setup, cmakelists, run_balloon), *arguments)
                self.assertEqual(result.returncode, NOT_RUN, result.stderr)
                self.assertEqual(result.stdout, '', result.stderr)
                lines = result.stderr.strip().splitlines()
                self.assertIn(last, lines[-1], result.stderr)
                self.assertTrue(lines[-1].startswith('tipball: '), lines[-1])
                self.assertNotIn('No such file', result.stderr)

    def test_an_unforeseen_failure_ends_with_125_too(self):
        work = self.tree(SETUP_PASSES, BUILD_PASSES)
        with open(os.path.join(work, 'build'), 'w'):
            pass  # a file where run.sh makes its build folder
        result = self.run_sh(work, '5000;;Hi;;there')
        self.assertEqual(result.returncode, NOT_RUN, result.stderr)
        self.assertEqual(result.stdout, '')
        self.assertIn('run.sh failed before tipball ran', result.stderr.strip().splitlines()[-1])


class RunBalloonFailureTest(unittest.TestCase):
    """run_balloon.py, which run.sh hands over to: its own refusals end with 125 as well."""

    def test_bad_options_and_a_missing_exe_end_with_125(self):
        script = os.path.join(ROOT, 'scripts', 'run_balloon.py')
        missing = os.path.join(tempfile.gettempdir(), 'no-such-build-folder')
        for name, arguments, said in (
                ('unknown locale', ['--exe-dir', missing, '--locale', 'xx', '--', 'a;;b;;c'],
                 'invalid choice'),
                ('unknown option', ['--exe-dir', missing, '--colour', '--', 'a;;b;;c'],
                 'unrecognized arguments'),
                ('no exe', ['--exe-dir', missing, '--', 'a;;b;;c'], 'no tipball.exe')):
            with self.subTest(name):
                result = subprocess.run([sys.executable, script, *arguments],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                self.assertEqual(result.returncode, NOT_RUN, result.stderr)
                self.assertEqual(result.stdout, '')
                self.assertIn(said, result.stderr)


if __name__ == '__main__':
    unittest.main()
