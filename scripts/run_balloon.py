#!/usr/bin/env python3
"""Starts tipball.exe under Wine with an exact argument string.

On the user's display when DISPLAY is set; otherwise on a virtual display with Wine's own desktop
and tray, where it saves a screenshot of the balloon and prints the PNG's path. Waits for tipball
to end and prints its exit code.
"""
import argparse
import datetime
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Wine's tray draws the balloon about 2 s after the icon is added.
BALLOON_DELAY_S = 3.5


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def write_plan(path, command_line):
    units = command_line.encode("utf-16-le", "surrogatepass")
    with open(path, "wb") as plan:
        plan.write(struct.pack("<II", 0, len(units) // 2) + units)


def free_display():
    for number in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(
                f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise SystemExit("no free X display number")


def wait_for_display(display, deadline_s=20):
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        if subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return
        time.sleep(0.1)
    raise SystemExit(f"the virtual display {display} did not come up")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe-dir", required=True)
    parser.add_argument("arguments", nargs="?", default="")
    options = parser.parse_args()

    exe_dir = os.path.abspath(options.exe_dir)
    env = dict(os.environ)
    env["WINEPREFIX"] = os.path.join(ROOT, "build", "wine", "run")
    env.setdefault("WINEDEBUG", "-all")
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    env["LC_ALL"] = os.environ.get("TIPBALL_LC_ALL", "zh_CN.UTF-8")
    os.makedirs(env["WINEPREFIX"], exist_ok=True)

    command_line = '"' + win_path(os.path.join(exe_dir, "tipball.exe")) + '"'
    if options.arguments:
        command_line += " " + options.arguments

    work = tempfile.mkdtemp(prefix="tipball-run-")
    plan, result = os.path.join(work, "plan.bin"), os.path.join(work, "result.json")
    write_plan(plan, command_line)

    xvfb = desktop = None
    virtual = not os.environ.get("DISPLAY")
    try:
        if virtual:
            env["DISPLAY"] = free_display()
            xvfb = subprocess.Popen(["Xvfb", env["DISPLAY"], "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            wait_for_display(env["DISPLAY"])
            subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            # Wine's own desktop brings a taskbar with a tray that draws balloons.
            desktop = subprocess.Popen(["wine", "explorer", "/desktop=shell,1024x768"],
                                       env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            time.sleep(2)

        launcher = subprocess.Popen(
            ["wine", os.path.join(exe_dir, "tests", "e2e", "tools", "launch.exe"),
             win_path(plan), win_path(result), str(2**32 - 1)],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        if virtual:
            time.sleep(BALLOON_DELAY_S)
            shots = os.path.join(ROOT, "build", "screenshots")
            os.makedirs(shots, exist_ok=True)
            png = os.path.join(shots, datetime.datetime.now().strftime("balloon-%Y%m%d-%H%M%S.png"))
            subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root", png],
                           check=True)
            print(png, flush=True)

        launcher.wait()
        with open(result, encoding="utf-8") as f:
            child = json.load(f)["processes"][0]
        print(f"tipball exit code: {child.get('exit_code')}")
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        for process in (desktop, xvfb):
            if process and process.poll() is None:
                process.terminate()
                process.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
