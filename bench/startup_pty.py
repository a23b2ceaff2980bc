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
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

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


def drive_off(program, runtime):
    subprocess.run([os.path.join(os.path.dirname(program), "tondel-drive"), "off"],
                   env=dict(BASE, XDG_RUNTIME_DIR=runtime), capture_output=True)
    time.sleep(0.05)


def fresh_runtime():
    runtime = tempfile.mkdtemp()
    os.chmod(runtime, 0o700)
    return runtime


cases = [("shell printing a line", ["sh", "-c", "echo ready; exec sleep 600"], None)]
for program in sys.argv[2:]:
    virtual = [program, "--cdrom", "virtual", "--disc", "demo"]
    builtin = [program, "--cdrom", "builtin", "--disc", "demo"]
    cases += [(program + ": drive process running", virtual, fresh_runtime()),
              (program + ": starting its drive", virtual, "fresh"),
              (program + ": drive in the player", builtin, None),
              (program + ": drive in the player, --audio none", builtin + ["--audio", "none"],
               None)]
times = {}
for round_number in range(ROUNDS + 1):
    for name, command, runtime in cases:
        env = dict(BASE)
        fresh = fresh_runtime() if runtime == "fresh" else None
        if fresh or runtime:
            env["XDG_RUNTIME_DIR"] = fresh or runtime
        ms = shown_ms(command, env)
        if fresh:
            drive_off(command[0], fresh)
        if round_number > 0:
            times.setdefault(name, []).append(ms)
        time.sleep(0.05)
for name, command, runtime in cases:
    if runtime and runtime != "fresh":
        drive_off(command[0], runtime)
print("| case | median, ms | min | max |")
print("|---|---|---|---|")
for name, _, _ in cases:
    values = sorted(times[name])
    print("| %s | %.2f | %.2f | %.2f |" % (name, statistics.median(values), values[0], values[-1]))
