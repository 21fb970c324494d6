"""CPU time of Wine processes, read on the Linux side.

Under Wine 8, GetProcessTimes on another process's handle returns the caller's own user and
kernel times (ntdll fills them from times() whatever the handle; its ProcessTimes case says
"user/kernel times only work for current process"), so a Windows-side measuring tool would
measure itself. Every Windows process is one Linux process, though, and
/proc/PID/task/*/schedstat holds each thread's time on a CPU (user + system) in nanoseconds.
/proc/PID/stat's utime and stime count 10 ms ticks only, too coarse for a few ms per second;
they are kept as a cross-check (they also cover threads that have already ended).
"""

import os


def _read(path):
    with open(path, 'rb') as f:
        return f.read()


def _argv0_name(pid):
    """The program name Wine shows for a process: the last part of argv[0], lower case."""
    argv0 = _read('/proc/%d/cmdline' % pid).split(b'\0')[0].decode('utf-8', 'replace')
    return argv0.replace('\\', '/').rsplit('/', 1)[-1].lower()


def find_process(prefix, *names):
    """Linux pids of the running processes of the Wine prefix whose program is one of names
    (Windows programs by exe name, e.g. 'tipball.exe'; Linux ones by file name)."""
    needle = ('WINEPREFIX=' + prefix).encode()
    wanted = {n.lower() for n in names}
    found = []
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        pid = int(name)
        try:
            if _argv0_name(pid) not in wanted:
                continue
            if needle not in _read('/proc/%d/environ' % pid).split(b'\0'):
                continue
        except OSError:
            continue  # gone, or not ours to read
        found.append(pid)
    return found


def sample(pid):
    """(ns on a CPU over the live threads, utime + stime ticks) of one process; None if gone."""
    try:
        ns = 0
        for task in os.listdir('/proc/%d/task' % pid):
            try:
                ns += int(_read('/proc/%d/task/%s/schedstat' % (pid, task)).split()[0])
            except (OSError, IndexError, ValueError):
                continue  # a thread that just ended
        fields = _read('/proc/%d/stat' % pid).rsplit(b')', 1)[1].split()
        return ns, int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


TICK_NS = 1e9 / os.sysconf('SC_CLK_TCK')
