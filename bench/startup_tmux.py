#!/usr/bin/env python3
# The start-up of bench/startup_pty.py in a tmux pane (80x25, TERM=tmux-256color): the time
# from asking tmux to respawn the pane on the program to the last byte of its first screen
# reaching tmux (5,900 bytes or more; the floor: a shell printing a line), read from the
# pane's output as tmux pipes it (pipe-pane) into a FIFO. bench/startup.sh looks at the
# pane's screen instead, with a capture-pane a few ms a look, which competes with the
# program starting for this machine's two cores. The cases take turns round by round; a
# warm-up round comes first (it also starts the drives that then run). Medians, minima and
# maxima in ms.
# Usage: python3 bench/startup_tmux.py ROUNDS path/to/tondel [path/to/other/tondel ...]
import os
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from startup_cases import drive_off, fresh_runtime, print_medians, startup_cases  # noqa: E402

ROUNDS = int(sys.argv[1])
WORK = tempfile.mkdtemp()
SOCKET = "tondel-startup-%d" % os.getpid()
FIFO = os.path.join(WORK, "output")


def tmux(*words):
    subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *words], check=True)


def drain(fd):
    while select.select([fd], [], [], 0)[0]:
        if not os.read(fd, 65536):
            raise SystemExit("the pane's output pipe closed")


def shown_ms(fd, command, env):
    # The program before is ended first, so that what it writes on its way out is not counted.
    tmux("respawn-pane", "-k", "-t", "bench", "exec sleep 600")
    time.sleep(0.1)
    drain(fd)
    line = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in env.items())
    start = time.perf_counter()
    tmux("respawn-pane", "-k", "-t", "bench", "exec env %s %s" % (line, shlex.join(command)))
    shown = b""
    while len(shown) < 5900 and b"ready" not in shown:
        if not select.select([fd], [], [], 5)[0]:
            raise SystemExit("nothing shown by %s" % command)
        shown += os.read(fd, 65536)
    return (time.perf_counter() - start) * 1000


cases = startup_cases([os.path.realpath(p) for p in sys.argv[2:]],
                      lambda: fresh_runtime(WORK))
os.mkfifo(FIFO)
tmux("new-session", "-d", "-s", "bench", "-x", "80", "-y", "25", "exec sleep 600")
# Held open for writing too, so that no gap between writers reads as the end.
fd = os.open(FIFO, os.O_RDWR | os.O_NONBLOCK)
times = {}
try:
    tmux("pipe-pane", "-O", "-t", "bench", "exec cat >>" + shlex.quote(FIFO))
    for round_number in range(ROUNDS + 1):
        for name, command, runtime in cases:
            env = {"TERM": "tmux-256color", "LC_ALL": "C.UTF-8"}
            fresh = fresh_runtime(WORK) if runtime == "fresh" else None
            if fresh or runtime:
                env["XDG_RUNTIME_DIR"] = fresh or runtime
            ms = shown_ms(fd, command, env)
            if fresh:
                drive_off(command[0], fresh, os.environ)
            if round_number > 0:
                times.setdefault(name, []).append(ms)
finally:
    for name, command, runtime in cases:
        if runtime and runtime != "fresh":
            drive_off(command[0], runtime, os.environ)
    subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)
    os.close(fd)
    shutil.rmtree(WORK, ignore_errors=True)
print_medians(cases, times)
