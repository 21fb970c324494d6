"""The Win32 layer held to the platform contract that the unit tests' fake keeps.

platform_contract.exe runs the shared cases (tests/contract/ContractCases.cpp) in the session's
ANSI code page and writes one line per case; a case the fake passes and Wine fails here means
the unit tests assert something the real program does not do.
"""

import os

import harness
from harness import command_line, win_path

CONTRACT_TIMEOUT_S = 120  # it starts a helper copy per foreign window


class PlatformContract(harness.SessionTestCase):
    def test_win32_layer_keeps_the_platform_contract(self):
        s = self.session
        exe = os.path.join(s.exe_dir, 'platform_contract.exe')
        self.assertTrue(os.path.exists(exe), 'platform_contract.exe is not built in ' + s.exe_dir)
        report = s.new_file('contract', '.txt')
        launch = s.start(command_line(s.tool('platform_contract.exe'), win_path(report)),
                         timeout=CONTRACT_TIMEOUT_S, kill=True)
        result = s.wait(launch)['processes'][0]
        self.assertTrue(os.path.exists(report), 'no report; exit code %s' % result['exit_code'])
        with open(report, encoding='ascii') as f:
            lines = f.read().splitlines()
        failed = [line[len('FAIL '):] for line in lines if line.startswith('FAIL ')]
        self.assertEqual(failed, [], 'cases that failed:\n' + '\n'.join(failed))
        passed = [line for line in lines if line.startswith('PASS ')]
        code_page = str(harness.EXPECTED_ACP[self.locale])
        self.assertTrue(passed and all(line.startswith('PASS ' + code_page + ' ')
                                       for line in passed), '\n'.join(lines))
        self.assertEqual(result['exit_code'], 0, '\n'.join(lines))
