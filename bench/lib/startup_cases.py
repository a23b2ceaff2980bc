# Shared by bench/startup_pty.py and bench/startup_tmux.py: the cases whose first frame they
# time, a fresh runtime folder, ending a drive, and the table of medians.
import os
import statistics
import subprocess
import tempfile
import time


def fresh_runtime(parent=None):
    runtime = tempfile.mkdtemp(dir=parent)
    os.chmod(runtime, 0o700)
    return runtime


def drive_off(program, runtime, env):
    subprocess.run([os.path.join(os.path.dirname(program), "tondel-drive"), "off"],
                   env=dict(env, XDG_RUNTIME_DIR=runtime), capture_output=True)
    time.sleep(0.05)


# (name, command, runtime): runtime None for the drive in the player, "fresh" for a new
# folder each time (the player starts its drive), else the folder of a drive that runs.
def startup_cases(programs, runtime_for_running):
    cases = [("shell printing a line", ["sh", "-c", "echo ready; exec sleep 600"], None)]
    for program in programs:
        virtual = [program, "--cdrom", "virtual", "--disc", "demo"]
        builtin = [program, "--cdrom", "builtin", "--disc", "demo"]
        cases += [(program + ": drive process running", virtual, runtime_for_running()),
                  (program + ": starting its drive", virtual, "fresh"),
                  (program + ": drive in the player", builtin, None),
                  (program + ": drive in the player, --audio none",
                   builtin + ["--audio", "none"], None)]
    return cases


def print_medians(cases, times):
    print("| case | median, ms | min | max |")
    print("|---|---|---|---|")
    for name, _, _ in cases:
        values = sorted(times[name])
        print("| %s | %.2f | %.2f | %.2f |" %
              (name, statistics.median(values), values[0], values[-1]))
