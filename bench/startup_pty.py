#!/usr/bin/env python3
# The start-up of bench/startup.sh without tmux: each program runs on a pseudo-terminal of
# 80x25 (TERM=tmux-256color) and the time is taken from the spawn to the last byte of the
# first screen read from the terminal (5,900 bytes or more; the floor: a shell printing a
# line). Without tmux's own drawing and polling in the way the figures are a few ms, and
# move much less between runs. The cases take turns round by round; a warm-up round comes
# first (it also starts the drives that then run). Medians, minima and maxima in ms.
# Usage: python3 bench/startup_pty.py ROUNDS path/to/tondel [path/to/other/tondel ...]
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from startup_cases import drive_off, fresh_runtime, print_medians, startup_cases  # noqa: E402

ROUNDS = int(sys.argv[1])
BASE = dict(os.environ, TERM="tmux-256color", LC_ALL="C.UTF-8")


def shown_ms(command, env):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, env=env,
                               start_new_session=True)
    os.close(slave)
    shown = b""
    while len(shown) < 5900 and b"ready" not in shown:
        if not select.select([master], [], [], 5)[0]:
            raise SystemExit("nothing shown by %s" % command)
        shown += os.read(master, 65536)
    ms = (time.perf_counter() - start) * 1000
    process.send_signal(signal.SIGHUP)
    process.wait()
    os.close(master)
    return ms


cases = startup_cases(sys.argv[2:], fresh_runtime)
times = {}
for round_number in range(ROUNDS + 1):
    for name, command, runtime in cases:
        env = dict(BASE)
        fresh = fresh_runtime() if runtime == "fresh" else None
        if fresh or runtime:
            env["XDG_RUNTIME_DIR"] = fresh or runtime
        ms = shown_ms(command, env)
        if fresh:
            drive_off(command[0], fresh, BASE)
        if round_number > 0:
            times.setdefault(name, []).append(ms)
        time.sleep(0.05)
for name, command, runtime in cases:
    if runtime and runtime != "fresh":
        drive_off(command[0], runtime, BASE)
print_medians(cases, times)
