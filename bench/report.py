"""The benchmark figures as rows (figure, floor, ratio, target, met), printed as a text table
and written as docs/benchmarks.md."""

from stats import ratio

BALLOON_TARGET = 1.25  # × tray_floor.exe
DESIGN_DELAY_MS = 90  # one 30 ms pass of the older copy plus one 60 ms poll of the newer
HANDOVER_TARGET_MS = 2 * DESIGN_DELAY_MS
HOLD_TARGET = 1.2  # × census_floor.exe
EXE_LIMIT = 256 * 1024


def spread(s, unit=''):
    """'median (p25-p75)' of a summary."""
    if not s or s['median'] is None:
        return 'n/a'
    return '%.1f%s (%.1f-%.1f)' % (s['median'], unit, s['p25'], s['p75'])


def verdict(ok):
    return 'n/a' if ok is None else ('yes' if ok else 'NO')


def rows(results):
    """[(what, figure, floor, ratio, target, met)] for the main table."""
    out = []
    start = results['startup']
    r = ratio(start['tipball']['median'], start['floor']['median'])
    out.append(('time to balloon, alone (ms)', spread(start['tipball']),
                'tray_floor ' + spread(start['floor']), both_ratios(r, start['paired_ratio']),
                '<= %.2f x floor' % BALLOON_TARGET, verdict(r and r <= BALLOON_TARGET)))
    hand = results['handover']
    for key, what in (('older_deleted', 'hand-over: older NIM_DELETE (ms)'),
                      ('newer_added', 'hand-over: newer NIM_ADD (ms)')):
        m = hand[key]['median']
        floor = 'design %d ms; start-up alone %.1f' % (DESIGN_DELAY_MS, start['tipball']['median'])
        out.append((what, spread(hand[key]), floor,
                    fmt_ratio(ratio(m, DESIGN_DELAY_MS)), '< %d ms' % HANDOVER_TARGET_MS,
                    verdict(m is not None and m < HANDOVER_TARGET_MS)))
    for hold in results['hold']:
        t, f = hold['tipball']['cpu_ms_per_s'], hold['floor']['cpu_ms_per_s']
        r = ratio(t['median'], f['median'])
        out.append(('hold CPU, %d extra windows (ms/s)' % hold['windows'], spread(t),
                    'census_floor ' + spread(f), both_ratios(r, hold['paired_ratio']),
                    '<= %.1f x floor' % HOLD_TARGET,
                    verdict(r and r <= HOLD_TARGET)))
    exe = results['exe']
    out.append(('exe size (bytes)', '{:,}'.format(exe['bytes']), '-',
                fmt_ratio(exe['bytes'] / EXE_LIMIT) + ' of limit', '< {:,}'.format(EXE_LIMIT),
                verdict(exe['bytes'] < EXE_LIMIT)))
    dlls = exe['dlls']
    out.append(('exe imports', ', '.join(d['name'] for d in dlls), '-', '-', 'KnownDLLs only',
                verdict(all(d.get('known') for d in dlls))))
    return out


def fmt_ratio(r):
    return 'n/a' if r is None else '%.2f' % r


def both_ratios(of_medians, paired):
    """The ratio of the medians, which the target is about, and the median of paired ratios."""
    return '%s (paired %s)' % (fmt_ratio(of_medians), fmt_ratio(paired))


def server_rows(results):
    """[(windows, tipball ms/s, its wineserver ms/s, floor ms/s, its wineserver, idle,
    total ratio)]: what each census costs the wineserver too."""
    out = []
    for hold in results['hold']:
        idle = hold['server_idle_ms_per_s']
        t, f = hold['tipball'], hold['floor']
        total_t = t['cpu_ms_per_s']['median'] + t['server_ms_per_s']['median'] - idle
        total_f = f['cpu_ms_per_s']['median'] + f['server_ms_per_s']['median'] - idle
        out.append((str(hold['windows']), spread(t['cpu_ms_per_s']), spread(t['server_ms_per_s']),
                    spread(f['cpu_ms_per_s']), spread(f['server_ms_per_s']), '%.1f' % idle,
                    fmt_ratio(ratio(total_t, total_f))))
    return out


def growth_rows(results):
    """How the hold's CPU grows with the windows: ms/s more per 100 extra windows between
    neighbouring sizes, tipball and floor."""
    holds = results['hold']
    out = []
    for a, b in zip(holds, holds[1:]):
        per = 100.0 / (b['windows'] - a['windows'])
        row = ['%d -> %d' % (a['windows'], b['windows'])]
        for program in ('tipball', 'floor'):
            row.append('%.1f' % ((b[program]['cpu_ms_per_s']['median'] -
                                  a[program]['cpu_ms_per_s']['median']) * per))
        out.append(tuple(row))
    return out


MAIN_HEAD = ('benchmark', 'tipball median (p25-p75)', 'floor median (p25-p75)',
             'ratio of medians', 'target', 'met')
SERVER_HEAD = ('extra windows', 'tipball ms/s', 'its wineserver ms/s', 'census_floor ms/s',
               'its wineserver ms/s', 'wineserver idle ms/s', 'ratio of totals')
GROWTH_HEAD = ('windows', 'tipball ms/s per 100 windows', 'census_floor ms/s per 100 windows')


def text_table(head, body):
    widths = [max(len(str(row[i])) for row in [head] + body) for i in range(len(head))]
    line = lambda row: '  '.join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip()
    return '\n'.join([line(head), line(['-' * w for w in widths])] + [line(r) for r in body])


def md_table(head, body):
    cells = lambda row: '| ' + ' | '.join(str(c).replace('|', '\\|') for c in row) + ' |'
    return '\n'.join([cells(head), '|' + '---|' * len(head)] + [cells(r) for r in body])


def text(results):
    return '\n\n'.join([text_table(MAIN_HEAD, rows(results)),
                        'CPU with the wineserver (ms/s; total = program + wineserver - idle):\n' +
                        text_table(SERVER_HEAD, server_rows(results)),
                        'Growth with the window count:\n' +
                        text_table(GROWTH_HEAD, growth_rows(results))])
