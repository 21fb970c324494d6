"""docs/benchmarks.md: the figures of one run, how to get them again, and how each is taken."""

import report

METHOD = """\
## How each figure is taken

All runs are under 32-bit Wine on a virtual display, with `standin_shell.exe` owning the
shell's tray window (tests/e2e/harness.py), in the prefix's locale above. Figures are medians
with the 25th-75th percentiles in brackets. Each is set against a floor measured in the same
run, because the machines are shared and noisy; the programs under test and their floors run
in alternating order.

- **Time to balloon**: from the launcher's `t_start` (just before `CreateProcessW`) to the
  stand-in receiving `NIM_ADD` (both on QueryPerformanceCounter), for a copy that is alone.
  The floor is `tray_floor.exe`, one hidden window and one `NIM_ADD` of the same 488-byte ANSI
  record. It is as tight as Wine allows: when this bench was set up, a plain C program doing
  only that (no C++ runtime, no argument parsing, 16 KB) measured a median of 84.5 ms against
  tray_floor's 83.8 ms over 15 runs each; nearly all of it is Wine starting a process. One
  warm-up pair is not counted.
- **Hand-over**: one launcher starts a chain of copies 700-1000 ms apart (seeded random gaps,
  so a newer copy meets the older one at any point of its 30 ms pass); for each newer copy,
  from its `t_start` to the older copy's `NIM_DELETE` and to its own `NIM_ADD`. The design's
  own delay is one 30 ms pass of the older copy plus one 60 ms poll of the newer one (90 ms);
  both figures also contain the newer copy's own start-up under Wine (about the alone time to
  balloon above): the newer copy's first census, right after its windows exist, still sees
  the older copy, so its `NIM_ADD` comes one 60 ms poll after that start-up.
- **Hold CPU**: `many_windows.exe N` puts N hidden top-level windows on the desktop, one
  process owning them all, with short, empty, Chinese, space-padded, over-long (1500 ASCII
  and 700 Chinese characters) and outside-the-code-page (Greek, Thai, emoji) captions. tipball
  holds a 10 s balloon; its floor `census_floor.exe 10` runs the bare loop the hold needs
  (EnumWindows, GetWindowTextA into 1024 bytes, trim and compare with a fixed title,
  Sleep(30), PeekMessage pump) over the same windows, owning two hidden windows as tipball
  does. CPU time (user + system, every thread) is read from Linux, from
  `/proc/PID/task/*/schedstat`, between 0.5 s and 9.5 s after the hold starts. Not from the
  Windows side: under Wine 8, GetProcessTimes on another process's handle returns the
  caller's own times (ntdll's ProcessTimes case fills them from `times()` whatever the
  handle). `/proc/PID/stat`'s 10 ms ticks agree (kept in the raw results). Every
  GetWindowTextA of another process's window is a wineserver request, so the wineserver's CPU
  over the same span is given too; it serves only that size's session (each size has its own
  prefix, display and wineserver, and the sizes run side by side), and its idle rate with the
  crowd up is sampled before the runs.
- **Exe**: the size of `build/win/tipball.exe` and its import table (normal and delay-loaded),
  read with tests/exe/pe_file.py; "KnownDLLs only" holds when every name is in the exe checks'
  own import table.

Benchmarks only print figures: they are not part of `scripts/test.sh` and nothing fails on a
slow run. The benchmark tools have tests of their own: `python3 -m unittest discover -s bench`.
"""


def page(results, command):
    m = results['machine']
    lines = [
        '# Benchmarks',
        '',
        'Figures of one run of:',
        '',
        '    ' + command,
        '',
        '(`--quick` gives a smoke check with 3 runs each; raw samples go to '
        '`build/bench/results.json`.)',
        '',
        '| fact | value |',
        '|---|---|',
        '| date | %s |' % m['date'],
        '| nproc | %s |' % m['nproc'],
        '| CPU | %s |' % m['cpu'],
        '| kernel | %s |' % m['kernel'],
        '| Wine | %s |' % m['wine'],
        '| locale | %s (ANSI code page %s) |' % (results['locale'], results['acp']),
        '| tree | %s |' % m['commit'],
        '| runs per figure | %s |' % results['runs'],
        '| load average at start, end | %s; %s |' % (m['load_at_start'], m['load_at_end']),
        '| took | %.0f s |' % results['seconds'],
        '',
        '## Figures',
        '',
        report.md_table(report.MAIN_HEAD, report.rows(results)),
        '',
        '### Hold CPU with the wineserver',
        '',
        'Total = program + wineserver - wineserver idle, all in ms of CPU per second of hold.',
        '',
        report.md_table(report.SERVER_HEAD, report.server_rows(results)),
        '',
        '### Growth with the window count',
        '',
        report.md_table(report.GROWTH_HEAD, report.growth_rows(results)),
        '',
        METHOD,
    ]
    return '\n'.join(lines)
