#!/usr/bin/env python3
"""What a listener waits for: key to silence on pause, key to sound on resume (2 s after the
pause) and on play after a long pause (11 s), and a 15 s step to the new position heard; tondel
beside cmus and mpv, all in one run, each on a private PulseAudio with a null sink of its own.

Each player plays the same sound: 16 s of digital silence, then a tone (220 Hz left, 275 Hz
right, -12 dBFS); tondel from a CUE/BIN image of it, the others from a WAV. A 15 s step from
2 s into the silence lands in the tone, so the step is heard as the tone's start. The keys go
to tondel and cmus through a pseudo-terminal and cmus's own socket, to mpv through its IPC
socket, with no process started in between, and each is stamped on the monotonic clock as it
is sent. The sink's monitor is recorded (parecord, raw, 2 ms fragments) and each piece of the
recording stamped as it arrives; a frame's time is the recording's start, taken as the
earliest arrival less the frames before it, plus its place in the recording. Sound: a sample
above 1,000 (-30 dBFS) on the left; silence: 30 ms of samples below 100. Beside each figure
the largest step between two samples within 30 ms of the change is kept: the tone's own is
about 257, a click far more.

A pause is also timed to the change's start: the first frame after which the tone's level
falls below 90 % of its steady level (the largest sample of the 100 ms before the key). The
level at a frame is the largest sample of the half period of the left tone that follows it
(100 frames: one peak of a 220 Hz sine), so a cut shows at the cut and a fade where it has
come down by a tenth (2 ms into a 10 ms raised-cosine fade). Key to silence less key to the
change's start is the fade's own length; key to the change's start is the pipeline's.

The server's own floor is measured on a bare pacat, in the same run, on a private server of
its own: pacat plays raw samples from a pipe into a stream with a 10 ms target latency. For
sound, pacat is started and connected 0.5 s before the key, its stream waiting for data; the
key is the first write of the tone into the pipe, so neither process start nor connection is
counted: what is left is the server's path from a client's first samples to the sink. For
silence the key is SIGKILL: the connection closes and the server drops the stream with all it
holds, the quickest any client can silence it (a flush does the same). SIGSTOP would not
measure the server: the stream would play out what pacat had already written, pacat's own
buffer, before it fell silent. pacat has no step, so that column stays empty for it.

Usage: bench/sound_latency.py [path/to/tondel] [rounds]     (default build/tondel, 10)
"""
import array
import fcntl
import json
import os
import pty
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

RATE = 44100
SILENT_S = 16
LONG_PAUSE_S = 11
SOUND = 1000
QUIET = 100
QUIET_FRAMES = RATE * 30 // 1000
EARLY_S = 0.2
STEADY_S = 0.1
LEVEL_FRAMES = RATE // (2 * 220) + 1
CHANGE_LEVEL = 0.9


def make_sound(folder):
    """The WAV and the CUE/BIN of the same sound."""
    wav = os.path.join(folder, "step.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2",
                    os.path.join(folder, "silence.wav"), "trim", "0", str(SILENT_S)], check=True)
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2",
                    os.path.join(folder, "tone.wav"), "synth", "600", "sine", "220", "sine",
                    "275", "gain", "-12"], check=True)
    subprocess.run(["sox", os.path.join(folder, "silence.wav"), os.path.join(folder, "tone.wav"),
                    wav], check=True)
    bin_path = os.path.join(folder, "step.bin")
    subprocess.run(["sox", wav, "-t", "raw", "-e", "signed", "-b", "16", "-L", bin_path],
                   check=True)
    cue = os.path.join(folder, "step.cue")
    with open(cue, "w") as f:
        f.write('FILE "step.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
    return wav, cue


class Server:
    """A private PulseAudio with the null sink tondel_test, in a folder of its own."""

    def __init__(self, folder):
        self.run = os.path.join(folder, "run")
        self.home = os.path.join(folder, "home")
        os.makedirs(self.run, mode=0o700)
        os.makedirs(os.path.join(self.home, ".config", "cmus"))
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.run, HOME=self.home,
                        TERM="xterm-256color", XDG_CONFIG_HOME=os.path.join(folder, "config"))
        self.env.pop("PULSE_SERVER", None)
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
             "--log-target=file:" + os.path.join(folder, "pa.log"),
             "-L", "module-native-protocol-unix",
             "-L", "module-null-sink sink_name=tondel_test rate=44100 channels=2"], env=self.env)
        deadline = time.monotonic() + 10
        while subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if time.monotonic() > deadline:
                sys.exit("a private pulseaudio did not start")
            time.sleep(0.1)

    def stop(self):
        self.process.kill()
        self.process.wait()


class Recorder:
    """The monitor's left channel, each piece stamped as it arrives."""

    def __init__(self, server):
        self.left = array.array("h")
        self.start = None  # monotonic time of frame 0
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            ["parecord", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
             "--latency-msec=2", "--device=tondel_test.monitor"], env=server.env,
            stdout=subprocess.PIPE)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        fd = self.process.stdout.fileno()
        rest = b""
        while True:
            data = os.read(fd, 65536)
            now = time.monotonic()
            if not data:
                return
            data = rest + data
            whole = len(data) // 4 * 4
            rest = data[whole:]
            frames = array.array("h", data[:whole])[0::2]
            with self.lock:
                self.left.extend(frames)
                start = now - len(self.left) / RATE
                if self.start is None or start < self.start:
                    self.start = start

    def frame_at(self, t):
        return max(0, int((t - self.start) * RATE))

    def time_of(self, frame):
        return self.start + frame / RATE

    def wait_past(self, t, seconds):
        """Until the recording holds `seconds` beyond time t."""
        deadline = time.monotonic() + seconds + 5
        while time.monotonic() < deadline:
            with self.lock:
                if self.start is not None and len(self.left) > self.frame_at(t + seconds):
                    return
            time.sleep(0.05)

    # Both look from a little before the key: a sink that hands its monitor what it has
    # rendered ahead shows the change early, which the figure should show too.
    def first_sound(self, t):
        self.wait_past(t, 1.0)
        with self.lock:
            for f in range(self.frame_at(t - EARLY_S), len(self.left)):
                if abs(self.left[f]) > SOUND:
                    return self.time_of(f) - t, self.largest_step(f)
        return None

    def largest_step(self, frame):
        """Under the lock: the largest step within 30 ms either side of `frame`."""
        near = self.left[max(1, frame - QUIET_FRAMES):min(len(self.left), frame + QUIET_FRAMES)]
        return max((abs(b - a) for a, b in zip(near, near[1:])), default=0)

    def change_start(self, t):
        """Key to the first frame after which the tone's level is below 90 % of its steady one."""
        self.wait_past(t, 1.0)
        with self.lock:
            first = self.frame_at(t - EARLY_S)
            before = self.left[max(0, first - int(STEADY_S * RATE)):first]
            if not before:
                return None
            steady = max(abs(v) for v in before)
            for f in range(first, len(self.left) - LEVEL_FRAMES):
                if max(abs(v) for v in self.left[f:f + LEVEL_FRAMES]) < CHANGE_LEVEL * steady:
                    return self.time_of(f) - t, 0
        return None

    def first_silence(self, t):
        self.wait_past(t, 1.0)
        with self.lock:
            quiet = 0
            for f in range(self.frame_at(t - EARLY_S), len(self.left)):
                quiet = quiet + 1 if abs(self.left[f]) < QUIET else 0
                if quiet == QUIET_FRAMES:
                    start = f - QUIET_FRAMES + 1
                    return self.time_of(start) - t, self.largest_step(start)
        return None

    def stop(self):
        self.process.kill()
        self.process.wait()


class Terminal:
    """A program on a pseudo-terminal of 80x25 whose output is read and dropped."""

    def __init__(self, argv, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        threading.Thread(target=self.drain, daemon=True).start()

    def drain(self):
        try:
            while os.read(self.fd, 65536):
                pass
        except OSError:
            pass

    def key(self, text):
        now = time.monotonic()
        os.write(self.fd, text.encode())
        return now

    def stop(self, keys):
        os.write(self.fd, keys.encode())
        for _ in range(40):
            if os.waitpid(self.pid, os.WNOHANG)[0] != 0:
                return
            time.sleep(0.05)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)


class Tondel:
    name = "tondel"

    def __init__(self, server, binary, cue, extra=()):
        self.terminal = Terminal([binary, "--audio", "pulse", *extra, "--disc", cue], server.env)
        time.sleep(2)
        self.server = server

    def stop(self): return self.terminal.key("s")
    def play(self): return self.terminal.key("p")
    def pause(self): return self.terminal.key("a")
    def resume(self): return self.terminal.key("p")
    def step(self): return self.terminal.key("f")

    def close(self):
        self.terminal.stop("x")
        drive = os.path.join(os.path.dirname(self.terminal_binary()), "tondel-drive")
        subprocess.run([drive, "off"], env=self.server.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def terminal_binary(self):
        return TONDEL


class TondelBuiltin(Tondel):
    name = "tondel --cdrom builtin"

    def __init__(self, server, binary, cue):
        super().__init__(server, binary, cue, ("--cdrom", "builtin"))


class Pacat:
    """The server's floor: a bare pacat given sound through a pipe, and killed."""
    name = "pacat (server floor)"

    def __init__(self, server, tone):
        self.env = server.env
        with open(tone, "rb") as f:
            self.samples = f.read()
        self.process = None

    def ready(self):
        self.process = subprocess.Popen(
            ["pacat", "--playback", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
             "--latency-msec=10", "--device=tondel_test"], env=self.env,
            stdin=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def feed(self, process, first):
        try:
            process.stdin.write(first)
            process.stdin.write(self.samples[len(first):])
        except (BrokenPipeError, ValueError, OSError):
            pass

    def sound(self):
        process = self.process
        first = self.samples[:4096]
        now = time.monotonic()
        threading.Thread(target=self.feed, args=(process, first), daemon=True).start()
        return now

    def cut(self):
        now = time.monotonic()
        self.process.kill()
        self.process.wait()
        return now

    def close(self):
        if self.process and self.process.poll() is None:
            self.cut()


class Cmus:
    name = "cmus"

    def __init__(self, server, wav):
        with open(os.path.join(server.home, ".config", "cmus", "rc"), "w") as f:
            f.write("set output_plugin=pulse\nset repeat_current=true\n")
        self.terminal = Terminal(["cmus"], server.env)
        self.path = os.path.join(server.run, "cmus-socket")
        deadline = time.monotonic() + 10
        while not os.path.exists(self.path) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(1)
        self.terminal.key("\r")  # a question about a missing session bus, if any
        self.wav = wav
        self.send("player-play " + wav)
        time.sleep(1)
        self.send("player-stop")
        time.sleep(0.5)

    def send(self, command):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.connect(self.path)
            now = time.monotonic()
            s.sendall((command + "\n").encode())
            s.recv(4096)
        return now

    def stop(self): return self.send("player-stop")
    def play(self): return self.send("player-play")
    def pause(self): return self.send("player-pause")
    def resume(self): return self.send("player-pause")
    def step(self): return self.send("seek +15")

    def close(self):
        self.terminal.stop("")
        self.send("quit") if os.path.exists(self.path) else None


class Mpv:
    name = "mpv"

    def __init__(self, server, wav):
        self.path = os.path.join(server.run, "mpv.sock")
        self.process = subprocess.Popen(
            ["mpv", "--no-video", "--no-terminal", "--ao=pulse", "--pause", "--loop-file=inf",
             "--input-ipc-server=" + self.path, wav], env=server.env)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.path) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(1)
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(self.path)
        threading.Thread(target=self.drain, daemon=True).start()

    def drain(self):
        try:
            while self.socket.recv(65536):
                pass
        except OSError:
            pass

    def send(self, *command):
        now = time.monotonic()
        self.socket.sendall((json.dumps({"command": list(command)}) + "\n").encode())
        return now

    # mpv has no stop that keeps the file: a pause at the start stands for it.
    def stop(self):
        now = self.send("set_property", "pause", True)
        self.send("seek", 0, "absolute")
        return now

    def play(self): return self.send("set_property", "pause", False)
    def pause(self): return self.send("set_property", "pause", True)
    def resume(self): return self.send("set_property", "pause", False)
    def step(self): return self.send("seek", 15, "relative")

    def close(self):
        self.send("quit")
        self.process.wait(timeout=5)


KEYS = ("pause", "pause_start", "resume", "long", "step")


def noter():
    got = {key: [] for key in KEYS}
    steps = {key: 0 for key in got}

    def note(key, value):
        if value is not None:
            got[key].append(value[0] * 1000)
            steps[key] = max(steps[key], value[1])
    return got, steps, note


def note_pause(note, recorder, t):
    note("pause", recorder.first_silence(t))
    note("pause_start", recorder.change_start(t))


def measure(player, recorder, rounds, results):
    if isinstance(player, Pacat):
        measure_pacat(player, recorder, rounds, results)
        return
    got, steps, note = noter()

    for _ in range(rounds):
        player.stop()
        time.sleep(0.5)
        player.play()
        time.sleep(2.0)
        note("step", recorder.first_sound(player.step()))
        time.sleep(1.5)
        note_pause(note, recorder, player.pause())
        time.sleep(2.0)
        note("resume", recorder.first_sound(player.resume()))
        time.sleep(1.0)
        note_pause(note, recorder, player.pause())
        time.sleep(LONG_PAUSE_S)
        note("long", recorder.first_sound(player.resume()))
        time.sleep(1.0)
    results[player.name] = (got, steps)


def measure_pacat(pacat, recorder, rounds, results):
    """The same waits as the players': sound, silence 2 s, sound, silence 11 s, sound."""
    got, steps, note = noter()
    for _ in range(rounds):
        pacat.ready()
        time.sleep(0.5)
        pacat.sound()
        time.sleep(3.5)
        note_pause(note, recorder, pacat.cut())
        pacat.ready()
        time.sleep(2.0)
        note("resume", recorder.first_sound(pacat.sound()))
        time.sleep(1.0)
        note_pause(note, recorder, pacat.cut())
        pacat.ready()
        time.sleep(LONG_PAUSE_S)
        note("long", recorder.first_sound(pacat.sound()))
        time.sleep(1.0)
        pacat.cut()
    results[pacat.name] = (got, steps)


TONDEL = "build/tondel"


def main():
    global TONDEL
    TONDEL = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else "build/tondel")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    folder = tempfile.mkdtemp(prefix="tondel-latency-")
    wav, cue = make_sound(folder)
    tone = os.path.join(folder, "tone.raw")
    subprocess.run(["sox", os.path.join(folder, "tone.wav"), "-t", "raw", tone, "trim", "0", "20"],
                   check=True)
    cases = [("tondel", lambda s: Tondel(s, TONDEL, cue)),
             ("builtin", lambda s: TondelBuiltin(s, TONDEL, cue))]
    if shutil.which("cmus"):
        cases.append(("cmus", lambda s: Cmus(s, wav)))
    if shutil.which("mpv"):
        cases.append(("mpv", lambda s: Mpv(s, wav)))
    if shutil.which("pacat"):
        cases.append(("pacat", lambda s: Pacat(s, tone)))
    started = []
    try:
        for label, make in cases:
            server = Server(os.path.join(folder, label))
            recorder = Recorder(server)
            started.append((server, recorder, make(server)))
        time.sleep(2.5)  # an idle null sink sleeps in 2 s blocks
        results = {}
        threads = [threading.Thread(target=measure, args=(p, r, rounds, results))
                   for _, r, p in started]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        for server, recorder, player in started:
            try:
                player.close()
            except Exception:  # a player that is gone already
                pass
            recorder.stop()
            server.stop()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{os.cpu_count()} cores, {rounds} rounds; medians (min-max), ms from key to ear")
    print(f"{'player':<24}{'pause (silence)':>22}{'pause (change starts)':>22}"
          f"{'resume after 2 s':>22}{'play after 11 s':>22}{'15 s step':>22}")
    for _, _, player in started:
        got, steps = results.get(player.name, ({}, {}))
        cells = []
        for key in KEYS:
            values = got.get(key, [])
            cells.append(f"{statistics.median(values):6.1f} ({min(values):.1f}-{max(values):.1f})"
                         f" n={len(values)}" if values else "-")
        print(f"{player.name:<24}" + "".join(f"{c:>22}" for c in cells))
        print(f"{'  largest step':<24}" +
              "".join(f"{steps.get(key, 0) if key != 'pause_start' else '':>22}" for key in KEYS))


if __name__ == "__main__":
    main()
