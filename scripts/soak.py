#!/usr/bin/env python3
"""Runs the demo and every example show for a long time and samples them.

    python3 scripts/soak.py [minutes, default 30] [name ...]

Each show runs from a fresh start folder under build/soak/NAME (made as
scripts/run.sh makes it), on an Xvfb of its own, all at once, with link 0
on a free port. Every minute the script reads each program's resident
memory (/proc/PID/status) and the frame rate its main script says (a line
"SOAK rate N" the script adds to the copy's demo/main.lua), then, at the
end, ends each with SIGTERM and prints one Markdown row a show: memory at
5 minutes and at the end, the growth between them, the frame rates, the
lines said more than 3 times and the exit status. Each show's Xvfb is
waited for (started again, up to three times, when it does not come up),
then the program's first frame; a show that did not start is said at once
("soak: NAME did not start: ...") and its row's status says so. Not run by
CI; needs build/quorvel (bash scripts/build.sh quorvel).
"""
import os
import re
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
PROGRAM = os.path.join(BUILD, "quorvel")
USER = "QVKKernel/Dev/QVKUser/user"
RATE_LINES = """
soak = soak or { n = 0 }
soak.n = soak.n + 1
local soak_t = qvk.time.get_time_now()
soak.t0 = soak.t0 or soak_t
if soak_t - soak.t0 >= 60 then
  qvk.print(string.format("SOAK rate %.1f", soak.n / (soak_t - soak.t0)))
  soak.n = 0
  soak.t0 = soak_t
end
"""


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_folder(name, dest):
    """The show's start folder: run/ for the demo, else the example's."""
    if os.path.exists(dest):
        shutil.rmtree(dest)
    if name == "demo":
        shutil.copytree(os.path.join(ROOT, "run"), dest, symlinks=True)
    else:
        subprocess.run(["bash", os.path.join(ROOT, "scripts/example_folder.sh"),
                        os.path.join(ROOT, "examples", name), dest], check=True)
    script = os.path.join(dest, USER, "demo/main.lua")
    with open(script, "a") as f:
        f.write(RATE_LINES)
    link = os.path.join(dest, "QVKKernel/Dev/QVKUser/net/pref_0.net_link")
    with open(link) as f:
        text = f.read()
    text = re.sub(r"\tport_nb = \d+ ;\n", "", text)
    end = text.rfind("\t}")
    text = text[:end] + "\tport_nb = %d ;\n" % free_udp_port() + text[end:]
    with open(link, "w") as f:
        f.write(text)


def sound_home(dest):
    """The sound example's ALSA file PCM, as its README.txt says."""
    readme = open(os.path.join(ROOT, "examples/sound/README.txt")).read()
    home = os.path.join(dest, "home")
    os.makedirs(home, exist_ok=True)
    make = re.search(r"\n    (ffmpeg [^\n]*)\n", readme).group(1).replace("/home/me", home)
    # An hour of the tone, so that the input never runs dry.
    make = make.replace(":d=60", ":d=3600")
    subprocess.run(make + " -loglevel error -y", shell=True, check=True, cwd=home)
    pcm = re.search(r"\n    (pcm\.[^\n]*)\n", readme).group(1).replace("/home/me", home)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write(pcm + "\n")
    return home


XVFB_SECONDS = 60      # for an Xvfb to give its display number
XVFB_TRIES = 3
FIRST_FRAME_SECONDS = 180  # for a started program's first frame
FIRST_FRAME = "first frame swapped"


def start_xvfb():
    """An Xvfb that came up and its display number, or (None, the reason)."""
    reason = "no Xvfb"
    for _ in range(XVFB_TRIES):
        read, write = os.pipe()
        try:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                     "+extension", "GLX", "+render", "-noreset", "-nolisten", "tcp"],
                                    pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except OSError as error:
            os.close(read)
            os.close(write)
            return None, "Xvfb could not be run: %s" % error
        os.close(write)
        # The server writes its number once it takes connections; an end of
        # file is a server that ended first.
        text = b""
        end = time.monotonic() + XVFB_SECONDS
        while not text.endswith(b"\n") and time.monotonic() < end:
            ready, _, _ = select.select([read], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                break
            chunk = os.read(read, 32)
            if not chunk:
                break
            text += chunk
        os.close(read)
        display = text.decode().strip()
        if display.isdigit():
            return xvfb, display
        status = xvfb.poll()
        reason = ("Xvfb ended with status %s" % status if status is not None
                  else "Xvfb gave no display in %d s" % XVFB_SECONDS)
        xvfb.kill()
        xvfb.wait()
    return None, reason


class Show:
    def __init__(self, name):
        self.name = name
        self.dest = os.path.join(BUILD, "soak", name)
        start_folder(name, self.dest)
        env = dict(os.environ, QVK_BOX="auto", LIBGL_ALWAYS_SOFTWARE="1")
        if name == "sound":
            env["HOME"] = sound_home(self.dest)
        self.log_path = os.path.join(self.dest, "log.txt")
        self.log = open(self.log_path, "w")
        self.memory = []  # (minute, resident MB)
        self.program = None
        self.not_started = None  # why the show did not start
        self.xvfb, display = start_xvfb()
        if self.xvfb is None:
            self.did_not_start(display)
            return
        env["DISPLAY"] = ":" + display
        self.program = subprocess.Popen([PROGRAM], cwd=self.dest, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def did_not_start(self, reason):
        self.not_started = reason
        print("soak: %s did not start: %s" % (self.name, reason), flush=True)

    def wait_first_frame(self, end):
        """Waits until `end` for the first frame; says so when there is none."""
        if self.program is None:
            return
        while time.monotonic() < end:
            with open(self.log_path, errors="replace") as f:
                if FIRST_FRAME in f.read():
                    return
            if self.program.poll() is not None:
                self.did_not_start("the program ended with status %s before its first frame (%s)" %
                                   (self.program.returncode, self.log_path))
                return
            time.sleep(0.5)
        self.did_not_start("no first frame in %d s (%s)" % (FIRST_FRAME_SECONDS, self.log_path))

    def sample(self, minute):
        if self.program is None:
            return
        try:
            with open("/proc/%d/status" % self.program.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        self.memory.append((minute, int(line.split()[1]) / 1024.0))
        except OSError:
            pass

    def stop(self):
        if self.program is None:
            self.log.close()
            return "did not start"
        status = self.program.poll()
        if status is None:
            self.program.send_signal(signal.SIGTERM)
            try:
                status = self.program.wait(30)
            except subprocess.TimeoutExpired:
                self.program.kill()
                status = "killed"
        self.log.close()
        self.xvfb.terminate()
        self.xvfb.wait()
        if self.not_started:
            return "did not start (%s)" % status
        return status

    def row(self, minutes, status):
        text = open(self.log_path, errors="replace").read()
        rates = [float(r) for r in re.findall(r"SOAK rate ([0-9.]+)", text)]
        counts = {}
        for line in text.splitlines():
            if "SOAK rate" not in line and line.strip():
                counts[line] = counts.get(line, 0) + 1
        repeated = sorted((n, line) for line, n in counts.items() if n > 3)
        at = lambda m: next((mb for minute, mb in self.memory if minute >= m), None)
        first, last = at(5), (self.memory[-1][1] if self.memory else None)
        growth = (100.0 * (last - first) / first) if first and last else None
        fmt = lambda v, f="%.1f": "-" if v is None else f % v
        rate_text = "-" if not rates else "%.1f / %.1f / %.1f" % (min(rates), statistics.median(rates), max(rates))
        said = "; ".join("%d x %s" % (n, line[:80]) for n, line in repeated[-3:]) or "none"
        return "| %s | %s | %s | %s | %s | %s | %s |" % (self.name, fmt(first), fmt(last), fmt(growth, "%+.1f %%"),
                                                         rate_text, said, status)


def main():
    minutes = int(sys.argv[1]) if len(sys.argv) > 1 else 30
    names = sys.argv[2:] or ["demo"] + sorted(
        d for d in os.listdir(os.path.join(ROOT, "examples")) if os.path.isdir(os.path.join(ROOT, "examples", d, "user")))
    if not os.access(PROGRAM, os.X_OK):
        sys.exit("soak: no %s (bash scripts/build.sh quorvel)" % PROGRAM)
    load = os.getloadavg()[0]
    shows = [Show(n) for n in names]
    first_frames_by = time.monotonic() + FIRST_FRAME_SECONDS
    for s in shows:
        s.wait_first_frame(first_frames_by)
    begin = time.monotonic()
    for minute in range(1, minutes + 1):
        time.sleep(max(0.0, begin + 60 * minute - time.monotonic()))
        for s in shows:
            s.sample(minute)
        print("minute %d: %s" % (minute, ", ".join("%s %s MB" % (s.name, fmt_mb(s)) for s in shows)), flush=True)
    statuses = [s.stop() for s in shows]
    print("\n%d shows for %d minutes at once; load average %.1f at the start, %.1f at the end; %d cores\n" %
          (len(shows), minutes, load, os.getloadavg()[0], os.cpu_count()))
    print("| Show | MB at 5 min | MB at %d min | Growth | Frames a second (min / median / max) | Lines said more than 3 times | Exit |" % minutes)
    print("|---|---:|---:|---:|---|---|---|")
    for s, status in zip(shows, statuses):
        print(s.row(minutes, status))


def fmt_mb(s):
    return "%.0f" % s.memory[-1][1] if s.memory else "-"


if __name__ == "__main__":
    main()
