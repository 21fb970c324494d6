"""Time to balloon: process creation (the launcher's t_start) to the shell receiving NIM_ADD,
for a copy that is alone, beside tray_floor.exe (one window, one NIM_ADD of the same 488-byte
ANSI record) started the same way.

Runs come in pairs whose order alternates, so a drift of the machine's load falls on both
programs alike; one pair before them warms the file cache and is not counted.
"""

from common import exit_code, harness, tipball
from stats import paired_ratio, summary

HOLD_MS = 200  # both programs take the icon down again after this


def _command(session, program):
    if program == 'tipball':
        return tipball.command_line(session, '%d;;Bench;;balloon' % HOLD_MS)
    return harness.command_line(session.tool('tray_floor.exe'), str(HOLD_MS), 'Bench', 'balloon')


def time_to_balloon(session, program):
    """ms from process creation to NIM_ADD for one run; the program's exit is checked."""
    launch = session.start(_command(session, program), kill=True, timeout=20)
    add = session.shell.wait_copydata(harness.NIM_ADD, since=launch)
    report = session.wait(launch)
    if exit_code(report) != 0:
        raise harness.HarnessError('%s ended with %s, not after its time-out' %
                                   (program, report['processes'][0]))
    return add['t'] - report['processes'][0]['t_start']


def run(session, runs, progress=print):
    samples = {'tipball': [], 'floor': []}
    for index in range(runs + 1):
        order = ('floor', 'tipball') if index % 2 == 0 else ('tipball', 'floor')
        for program in order:
            ms = time_to_balloon(session, program)
            if index > 0:
                samples[program].append(ms)
        progress('time to balloon %d/%d' % (index, runs))
    return {'samples': samples, 'tipball': summary(samples['tipball']),
            'floor': summary(samples['floor']),
            'paired_ratio': paired_ratio(samples['tipball'], samples['floor'])}
