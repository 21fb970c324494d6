"""Facts about the machine and the tree a benchmark run measured, for the record."""

import datetime
import os
import platform
import subprocess

from common import REPO


def _output(args):
    try:
        return subprocess.run(args, cwd=REPO, capture_output=True, text=True,
                              timeout=30).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        return ''


def _cpu_model():
    try:
        with open('/proc/cpuinfo') as f:
            for line in f:
                if line.startswith('model name'):
                    return line.split(':', 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or 'unknown'


def load_average():
    return '%.2f %.2f %.2f' % os.getloadavg()


def facts():
    changed = _output(['git', 'status', '--porcelain', '--', 'src'])
    return {
        'date': datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC'),
        'nproc': len(os.sched_getaffinity(0)),
        'cpu': _cpu_model(),
        'kernel': platform.release(),
        'wine': _output(['wine', '--version']),
        'commit': _output(['git', 'rev-parse', '--short', 'HEAD']) +
                  (' with local changes to src/' if changed else ''),
        'load_at_start': load_average(),
    }
