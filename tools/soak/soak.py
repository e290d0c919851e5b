#!/usr/bin/env python3
"""The random player: seeded play against the test server under the sanitizers, judged by
an oracle, failures shrunk to the shortest script that still fails (docs/development.md,
"The random player").

From a seed it draws a scenario (player.py): the test server's flags and a list of moves,
which become an input script (docs/input-script.md) and the server's calls. The script marks
each move, each server call and every 5th frame (`mark`); the tool reads the client's marks
as they come and hands the calls to the server (`--live-feed`, docs/test-server.md) at the
frame the scenario chose, so that a run plays the same however fast the machine draws.

The oracle: the client does not crash, report a sanitizer error or end with a failure; it
never goes 10 s without a frame (its marks); it leaks no more than the bound at its end
(LeakSanitizer's count); a player whose records say health 0 dies within 10 s of game time;
after the scenario the server closes every screen, takes the player out of any vehicle and
puts him on the square, and the player walks: the server must receive on-foot records 5 m
apart; and neither log holds an error line of a class the run did not provoke (the moves
name what they provoke; ALLOWED holds the known ones, each with why).

  soak.py show SEED                 the scenario, the script and the server's calls
  soak.py run SEED [SEED...]        plays each seed once, judged (exit 1 when one fails)
  soak.py replay FILE               plays a saved scenario (a shrunk one: scenario.json)
  soak.py shrink SEED|FILE          shrinks a failing seed or scenario
  soak.py soak [--minutes N] [--seed S] [--jobs J] [--thread-share F] [--log DIR]
                                    seeds S, S+1, ... until the time is up, J at a time;
                                    each failure shrunk and kept in DIR

Options for all: --build DIR (default build-address-undefined), --thread-build DIR (default
build-thread), --sanitizer address,undefined|thread (a seed's own otherwise), --size WxH.
"""

import argparse
import concurrent.futures
import datetime
import json
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import calls as c  # noqa: E402
import player  # noqa: E402

HEARTBEAT = 5  # frames between the script's own marks (a full server draws 2 or 3 a second)
HANG_SECONDS = 10  # no mark for this long: the client draws no frames
STARTUP_SECONDS = 180  # from the start to the spawn
LEAK_BOUND = 4 << 20  # bytes LeakSanitizer may count at the client's end
WALK_METRES = 5.0
# The router's screen ids (app/shell/GUIManager.h).
SCREEN_IDS = list(range(0, 29)) + list(range(30, 41)) + [42, 45, 46, 47, 48, 50, 52]

# Error lines every run may hold, each with why; any other class needs a move that provokes it.
ALLOWED = [
    # Found by the soak and reported, not yet mended: a climb (onto the wall, a car, a box)
    # asks the ped speech for remarks 354 and 355, which its table (104 to 159) lacks.
    (r"\[Error\]: Unknown comment 35[45], Say, Ped", "known: the climb's remarks"),
]



def touch_layout(build):
    """The sample world's touch layout in a build, where the player finds the buttons."""
    path = os.path.join(build, "sample-world", "files", "data", "touchscreen.json")
    if not os.path.isfile(path):
        sys.exit(f"soak.py: no sample world in {build} (scripts/soak.sh builds it; --build names another build)")
    return path


def made_by(scenario):
    """The server's calls removing every vehicle, object and ped the scenario made."""
    made = {"164": set(), "44": set(), "171": set()}
    made["164"].update(range(1, 1 + scenario.flags.count("--vehicle")))
    for move in scenario.moves:
        for step in move.steps:
            if step[1] != "server":
                continue
            for line in step[2]:
                found = re.match(r"at \S+ call (164|44|171):([0-9a-f]{4})", line)
                if found:
                    made[found.group(1)].add(int.from_bytes(bytes.fromhex(found.group(2)), "little"))
    return ([c.vehicle_destroy(v) for v in sorted(made["164"])] + [c.object_destroy(o) for o in sorted(made["44"])] +
            [c.ped_destroy(p) for p in sorted(made["171"])])

# ---- the script ----------------------------------------------------------------------

class Script:
    """The input script of a scenario and the server calls at each of its marks."""

    def __init__(self, scenario, touch, folder="."):
        self.marks = {}  # mark: feed lines
        self.moves = {}  # mark: move index
        self.folder = folder  # where the epilogue's pictures go
        self.readable = []  # each move's steps at their frames, the server's calls in full
        self.text = self._build(scenario, touch)

    def _build(self, scenario, touch):
        events = []  # (frame, order, line)
        frame = 0
        count = 0
        quit_at = None
        for index, move in enumerate(scenario.moves):
            name = f"m{index}"
            self.moves[name] = index
            events.append((frame, 0, f"mark {name}"))
            self.readable.append(f"move {index} at frame {frame}: {move.name}" + (f" ({move.pair})" if move.pair else ""))
            for step in sorted(move.steps, key=lambda s: s[0]):
                self.readable.append(f"  frame {frame + step[0]}: " + (
                    "server " + "; ".join(step[2]) if step[1] == "server" else " ".join(str(v) for v in step[1:])))
            for step in move.steps:
                at = frame + step[0]
                kind = step[1]
                if kind == "server":
                    count += 1
                    mark = f"s{count}"
                    self.marks[mark] = list(step[2])
                    events.append((at, 1, f"mark {mark}"))
                elif kind == "key":
                    events.append((at, 2, f"key {step[2]} {step[3]}"))
                elif kind == "mouse":
                    events.append((at, 2, f"mouse {step[2]} {step[3]}"))
                elif kind == "tap":
                    events.append((at, 3, f"tap {step[2]} {step[3]} {step[4]}"))
                elif kind == "drag":
                    events.append((at, 3, f"drag {step[2]} {step[3]} {step[4]} {step[5]} {step[6]}"))
                elif kind == "text":
                    events.append((at, 4, f"text {step[2]}"))
                elif kind == "quit":
                    quit_at = at if quit_at is None else min(quit_at, at)
            frame += move.length
        end = frame
        if quit_at is not None:
            events = [e for e in events if e[0] <= quit_at]
            events.append((quit_at, 9, "quit"))
            end = quit_at
        else:
            end = self._epilogue(events, end, scenario)
        for at in range(0, end, HEARTBEAT):
            events.append((at, 5, "mark h"))
        events.sort(key=lambda e: (e[0], e[1]))
        lines = ["# The random player's script (tools/soak): its marks time the server's calls.",
                 "1 wait spawned 3600", "+1 mark begin"]
        last = 0
        for at, _, line in events:
            lines.append(f"+{at - last} {line}")
            last = at
        return "\n".join(lines) + "\n"

    def _epilogue(self, events, start, scenario):
        """The server ends what it started, puts the player on the square, and he walks."""
        at = start + 30
        # Not the health: a player who is dying must die and come back by himself. His weapons
        # go: a tap on the aim button with a firearm toggles its fire on, and a player firing
        # stands where he is.
        self.marks["end"] = [c.remove_from_vehicle(), c.set_controllable(True), c.camera_behind(), c.clear_animations(),
                             c.set_interior(0), c.checkpoint_off(), c.reset_weapons()]
        # What the moves made goes too: a car, a box or a ped left on the square stands in
        # the walk's way.
        self.marks["end"] += made_by(scenario)
        # Every screen closed, as a server closes its own (a dialog too: its slot is 10),
        # whoever opened it: a screen the player opened by a tap stands in the way too.
        self.marks["end"] += [c.screen(screen, '{"c":1}') for screen in SCREEN_IDS]
        events.append((at, 1, "mark end"))
        events.append((at + 55, 4, f"shot {os.path.join(self.folder, 'end.png')}"))
        # 15 s of game time for a death and the respawn after it, and 5 s more for one the
        # first placing brings (a player left at health 0 dies as he moves); the second
        # placing puts a player who came back at his spawn on the square too.
        self.marks["prep"] = [c.remove_from_vehicle(), c.set_position(0.0, -20.0, 1.0), c.set_facing(0.0),
                              c.camera_behind()]
        self.marks["again"] = [c.set_position(0.0, -20.0, 1.0), c.set_facing(0.0), c.camera_behind()]
        events.append((at + 450, 1, "mark prep"))
        events.append((at + 600, 1, "mark again"))
        events.append((at + 660, 1, "mark walk"))
        events.append((at + 660, 2, "key W 150"))
        events.append((at + 740, 4, f"shot {os.path.join(self.folder, 'walk.png')}"))
        events.append((at + 820, 1, "mark done"))
        events.append((at + 830, 9, "quit"))
        return at + 830


# ---- one run -------------------------------------------------------------------------

class Run:
    """One run of a scenario: the client and the test server, their logs, what the marks said."""

    def __init__(self):
        self.status = None  # the client's exit status (negative: its signal)
        self.hang = None  # the seconds without a frame, when it hung
        self.startup_failed = False
        self.marks = []  # (mark, frame, seconds since start)
        self.walk = None  # (from, to) offsets in the server's log
        self.seconds = 0.0
        self.frames = 0
        self.folder = None
        self.server_status = None
        self.hang_trace = ""
        self.cut = False  # stopped at the soak's end, not judged
        self.offsets = []  # (frame, the server log's size) at each mark


def free_port_pair():
    """An even UDP port whose neighbour 2 up is free too (the voice relay's), at random."""
    rng = random.Random()
    for _ in range(200):
        port = rng.randrange(20000, 60000, 2)
        sockets = []
        try:
            for p in (port, port + 2):
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                sockets.append(s)
                s.bind(("127.0.0.1", p))
            return port
        except OSError:
            continue
        finally:
            for s in sockets:
                s.close()
    raise RuntimeError("no free port pair")


def environment(sanitizer):
    env = dict(os.environ)
    env.update({"ALSOFT_DRIVERS": "null", "EGL_PLATFORM": "surfaceless", "LIBGL_ALWAYS_SOFTWARE": "1",
                "LP_NUM_THREADS": "0"})
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["ASAN_OPTIONS"] = "detect_leaks=1:quarantine_size_mb=64:handle_abort=1:abort_on_error=0"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    env["TSAN_OPTIONS"] = "halt_on_error=1:second_deadlock_stack=1"
    return env


def play(scenario, build, folder, touch, hang_seconds=HANG_SECONDS, keep_home=False, log=None, deadline=None):
    """Plays the scenario once in folder (made anew); the Run."""
    run = Run()
    run.folder = folder
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    home = os.path.join(folder, "home")
    shutil.copytree(os.path.join(build, "sample-world", "files"), os.path.join(home, "files"))
    script = Script(scenario, touch, folder)
    with open(os.path.join(folder, "script.txt"), "w", encoding="utf-8") as f:
        f.write(script.text)
    with open(os.path.join(folder, "scenario.json"), "w", encoding="utf-8") as f:
        json.dump(scenario.to_json(), f, ensure_ascii=False, indent=1)
    with open(os.path.join(folder, "steps.txt"), "w", encoding="utf-8") as f:
        f.write("# Frames count from the spawn (the script's first mark); the script is script.txt.\n")
        f.write("\n".join(script.readable) + "\n")
    with open(os.path.join(folder, "calls.txt"), "w", encoding="utf-8") as f:
        for mark, lines in script.marks.items():
            for line in lines:
                f.write(f"{mark} {line}\n")
    env = environment("thread" if "thread" in build else "address")
    slack = os.path.join(build, "tools", "timerslack", "timer_slack")
    prefix = [slack, "1000000"] if os.access(slack, os.X_OK) else []
    server_log_path = os.path.join(folder, "server.log")
    server = None
    for _ in range(5):
        port = free_port_pair()
        server_log = open(server_log_path, "wb")
        server = subprocess.Popen(prefix + [os.path.join(build, "testserver"), "--port", str(port), "--protocol-settings",
                                            os.path.join(ROOT, "config", "protocol.json"), "--echo-gui-json",
                                            "--live-feed"] + scenario.flags,
                                  stdin=subprocess.PIPE, stdout=server_log, stderr=subprocess.STDOUT, env=env,
                                  start_new_session=True)
        server_log.close()
        listen_by = time.time() + 60
        listening = False
        while time.time() < listen_by and server.poll() is None:
            with open(server_log_path, "rb") as f:
                text = f.read()
            if b"voice relay on" in text or b"no voice relay" in text:
                listening = b"listening on" in text and b"no voice relay" not in text
                break
            time.sleep(0.05)
        if listening:
            break
        stop(server)
        server = None
    if server is None:
        raise RuntimeError("the test server would not start: " + open(server_log_path, errors="replace").read()[-2000:])

    client_log = open(os.path.join(folder, "client.log"), "w", encoding="utf-8", errors="replace")
    client = subprocess.Popen(prefix + [os.path.join(build, "client"), "--headless", "--size", scenario.size, "--input",
                                        os.path.join(folder, "script.txt"), "--nick", "Soak_Player", "--data-home", home,
                                        "--server", f"127.0.0.1:{port}"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, start_new_session=True)
    started = time.time()
    progress = [started, False]  # the last mark's time, and whether the game began
    lock = threading.Lock()

    def read_client():
        for raw in client.stdout:
            line = raw.decode("utf-8", errors="replace")
            client_log.write(line)
            found = re.match(r"client: mark (\S+) at frame (\d+)", line)
            if not found:
                continue
            mark, frame = found.group(1), int(found.group(2))
            now = time.time()
            run.offsets.append((frame, os.path.getsize(server_log_path)))
            with lock:
                progress[0] = now
                if mark == "begin":
                    progress[1] = True
                run.frames = frame
                if mark != "h":
                    run.marks.append((mark, frame, round(now - started, 2)))
            if mark in script.marks:
                try:
                    server.stdin.write(("\n".join(script.marks[mark]) + "\n").encode("utf-8"))
                    server.stdin.flush()
                except (BrokenPipeError, OSError):
                    pass
            if mark in ("walk", "done"):
                size = os.path.getsize(server_log_path)
                run.walk = (size, run.walk[1] if run.walk else None) if mark == "walk" else (run.walk[0] if run.walk else 0, size)
        client_log.flush()

    reader = threading.Thread(target=read_client, daemon=True)
    reader.start()
    while client.poll() is None:
        time.sleep(0.2)
        with lock:
            quiet = time.time() - progress[0]
            began = progress[1]
        if deadline and time.time() > deadline:
            run.cut = True
            break
        if (not began and quiet > STARTUP_SECONDS) or (began and quiet > hang_seconds):
            run.hang = round(quiet, 1)
            run.startup_failed = not began
            run.hang_trace = backtrace(client.pid)
            break
    if client.poll() is None:
        stop(client, signal.SIGKILL)
    client.wait()
    reader.join(timeout=30)
    client_log.close()
    run.status = client.returncode
    run.seconds = round(time.time() - started, 1)
    # What the client sent before it ended is in the server's socket: read and logged.
    try:
        os.killpg(server.pid, signal.SIGUSR1)
        time.sleep(0.5)
    except ProcessLookupError:
        pass
    run.server_status = stop(server)
    if not keep_home:
        shutil.rmtree(home, ignore_errors=True)
    if log:
        why = ""
        if run.status == 1 and "byte(s) leaked" in read(os.path.join(run.folder, "client.log"))[-20000:]:
            why = " (the leak check's: what the client left at its end, judged against the bound)"
        log(f"seed {scenario.seed}: {run.frames} frames in {run.seconds} s, exit {run.status}{why}")
    return run


def stop(process, sig=signal.SIGTERM):
    """Ends a process the tool started (its own session), by its id; its exit status."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    if process.stdin:
        try:
            process.stdin.close()
        except OSError:
            pass
    return process.returncode


def backtrace(pid):
    """Every thread's stack of a hung client (gdb), for the report."""
    gdb = shutil.which("gdb")
    if not gdb:
        return "(no gdb)"
    try:
        out = subprocess.run([gdb, "-p", str(pid), "-batch", "-ex", "thread apply all bt 40"], capture_output=True,
                             text=True, timeout=120)
        return out.stdout[-60000:]
    except (subprocess.TimeoutExpired, OSError) as e:
        return f"(gdb failed: {e})"


# ---- the oracle ----------------------------------------------------------------------

class Fault:
    def __init__(self, kind, key, detail):
        self.kind = kind  # crash, sanitizer, hang, leak, control, error-line, exit, server
        self.key = key  # what two runs of the same fault share
        self.detail = detail

    def signature(self):
        return f"{self.kind}: {self.key}"

    def __repr__(self):
        return self.signature()


def first_own_frame(lines):
    """The first stack frame of the game's own code ("function file:line")."""
    for line in lines:
        found = re.match(r"\s*#\d+ 0x[0-9a-f]+ in (.+?) (/\S+?):(\d+)", line)
        if found and found.group(2).startswith(ROOT) and "/sanitizer" not in found.group(2):
            return f"{found.group(1)} {os.path.relpath(found.group(2), ROOT)}"
    return "no frame of the game's"


def error_class(line):
    """An error line with its numbers, names and quoted parts taken out: its class."""
    text = line.strip()
    text = re.sub(r'"[^"]*"', '"…"', text)
    text = re.sub(r"'[^']*'", "'…'", text)
    text = re.sub(r"0x[0-9a-fA-F]+", "N", text)
    text = re.sub(r"-?\d+(\.\d+)?(e[+-]?\d+)?", "N", text)
    return text[:160]


def judge(run, scenario):
    faults = []
    client_log = read(os.path.join(run.folder, "client.log"))
    server_log = read(os.path.join(run.folder, "server.log"))
    lines = client_log.splitlines()
    # Sanitizer reports, the leak check apart.
    for i, line in enumerate(lines):
        found = re.search(r"(ERROR: AddressSanitizer: [\w-]+|WARNING: ThreadSanitizer: [\w ()-]+|runtime error: .*)", line)
        if not found:
            continue
        what = found.group(1)
        if what.startswith("runtime error"):
            what = "runtime error: " + error_class(what[len("runtime error: "):])[:90]
        where = first_own_frame(lines[i:i + 60])
        faults.append(Fault("sanitizer", f"{what} in {where}", "\n".join(lines[i:i + 60])))
        break
    leaked = re.search(r"SUMMARY: AddressSanitizer: (\d+) byte\(s\) leaked in (\d+) allocation", client_log)
    if leaked and int(leaked.group(1)) > LEAK_BOUND:
        at = client_log.find("ERROR: LeakSanitizer")
        faults.append(Fault("leak", "over the bound", f"{leaked.group(1)} bytes in {leaked.group(2)} allocations, the "
                            f"bound {LEAK_BOUND}\n" + client_log[at:at + 6000]))
    if run.hang is not None:
        where = "at start-up" if run.startup_failed else "in the game"
        faults.append(Fault("hang", where, f"no frame for {run.hang} s {where} after frame {run.frames}\n" + run.hang_trace))
    elif not faults:
        if run.status is not None and run.status < 0:
            faults.append(Fault("crash", signal.Signals(-run.status).name, client_log[-4000:]))
        elif run.status not in (0, None) and not leaked:
            why = re.findall(r"^client: .*$", client_log, re.M)
            faults.append(Fault("exit", f"exit code {run.status}", "\n".join(why[-5:])))
    # The server too runs under the sanitizers.
    found = re.search(r"(ERROR: AddressSanitizer: [\w-]+|WARNING: ThreadSanitizer: [\w ()-]+|runtime error: .*)", server_log)
    if found:
        at = found.start()
        faults.append(Fault("server", found.group(1)[:80], server_log[at:at + 6000]))
    # Control kept: a player at health 0 dies, and the walk at the end.
    if not faults:
        died = check_deaths(run, server_log, scenario)
        if not scenario.quits:
            died += check_walk(run, server_log)
        faults += died
    # Error lines no move provoked.
    provoked = [re.compile(p) for m in scenario.moves for p in m.provokes] + [re.compile(p) for p, _ in ALLOWED]
    provoked += [re.compile(p) for p in player.flag_provokes(scenario.flags)]
    seen = {}
    for source, text in (("client", client_log), ("server", server_log)):
        for line in text.splitlines():
            if "[Error]" not in line or any(p.search(line) for p in provoked):
                continue
            seen.setdefault(f"{source}: {error_class(line)}", line)
    for key, line in sorted(seen.items()):
        faults.append(Fault("error-line", key, line))
    return faults


def check_deaths(run, server_log, scenario):
    """A player whose records say health 0 sends his death within 10 s of game time (300
    frames; the frames by where the marks found the server's log). The fault names the move
    the health went to 0 in, so that each way into it is a fault of its own."""
    data = server_log.encode("utf-8", errors="replace")
    since = None
    for found in re.finditer(rb"(on foot at|driver of vehicle \d+ at) \S+ health (\d+)|player died of", data):
        if found.group(0).startswith(b"player died"):
            since = None
            continue
        if found.group(2) == b"0":
            if since is None:
                since = found.start()
        else:
            since = None
        if since is not None and frame_at(run, found.start()) - frame_at(run, since) > 300:
            line = data[since:data.find(b"\n", since)].decode("utf-8", errors="replace")
            move = move_at(run, scenario, frame_at(run, since))
            return [Fault("control", f"health 0 and no death for 10 s, in a move '{move}'",
                          f"from frame {frame_at(run, since)} ({line}) to frame {frame_at(run, found.start())}")]
    return []


def move_at(run, scenario, frame):
    """The name of the move the frame fell in (by the run's move marks)."""
    name = "before the first move"
    for mark, at, _ in run.marks:
        if re.fullmatch(r"m\d+", mark) and at <= frame and int(mark[1:]) < len(scenario.moves):
            name = scenario.moves[int(mark[1:])].name
        elif mark == "end" and at <= frame:
            name = "the end's"
    return name


def frame_at(run, offset):
    """The frame of the first mark after which the server's log had reached the offset."""
    for frame, size in run.offsets:
        if size >= offset:
            return frame
    return run.frames


def check_walk(run, server_log):
    if not run.walk or run.walk[1] is None:
        return [Fault("control", "the walk never came", f"marks seen: {run.marks[-5:]}")]
    data = server_log.encode("utf-8", errors="replace")[run.walk[0]:run.walk[1]].decode("utf-8", errors="replace")
    places = [tuple(map(float, m)) for m in re.findall(r"on foot at (-?[\d.]+),(-?[\d.]+),(-?[\d.]+)", data)]
    if not places:
        drives = len(re.findall(r"driver record|drives vehicle|vehicle \d+ at", data))
        return [Fault("control", "no on-foot record while walking", f"{drives} driver records instead")]
    x0, y0, _ = places[0]
    farthest = max(((x - x0) ** 2 + (y - y0) ** 2) ** 0.5 for x, y, _ in places)
    if farthest < WALK_METRES:
        return [Fault("control", "the walk did not reach 5 m",
                      f"{len(places)} on-foot records, the farthest {farthest:.2f} m from {places[0]}")]
    return []


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


# ---- the builds and the seeds --------------------------------------------------------

class Setup:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.thread_build = os.path.abspath(args.thread_build)
        self.sanitizer = args.sanitizer
        self.size = args.size
        self.thread_share = getattr(args, "thread_share", 0.0)
        self.hang_seconds = args.hang_seconds
        self.leave_out = [name for name in (args.leave_out or "").split(",") if name]
        self.most_frames = args.most_frames
        for name in self.leave_out:
            if name not in player.Player.DANGEROUS and name not in dict(player.Player.EVERYDAY):
                raise SystemExit(f"soak.py: --leave-out {name}: no such move (the moves: "
                                 f"{', '.join(player.Player.DANGEROUS + [n for n, _ in player.Player.EVERYDAY])})")

    def build_for(self, seed):
        """A seed's build: the thread sanitizer's for a share of the seeds (by the seed alone)."""
        if self.sanitizer:
            return self.thread_build if self.sanitizer == "thread" else self.build
        if self.thread_share > 0 and random.Random(seed * 7919 + 1).random() < self.thread_share:
            return self.thread_build
        return self.build

    def touch(self, build):
        width, height = (int(v) for v in self.size.split("x"))
        return player.touch_centres(touch_layout(build), width, height)

    def scenario(self, seed):
        return player.generate(seed, self.size, touch_layout(self.build), leave_out=self.leave_out,
                               most_frames=self.most_frames)

    def hang_for(self, build):
        # The thread sanitizer draws several times slower: its frames may be that much apart.
        return self.hang_seconds * (3 if build == self.thread_build else 1)


def describe(faults):
    return "; ".join(f.signature() for f in faults) if faults else "passed"


def play_and_judge(setup, scenario, folder, build=None, log=None, deadline=None):
    build = build or setup.build_for(scenario.seed)
    run = play(scenario, build, folder, setup.touch(build), setup.hang_for(build), log=log, deadline=deadline)
    if run.cut:
        return run, []
    faults = judge(run, scenario)
    with open(os.path.join(folder, "verdict.txt"), "w", encoding="utf-8") as f:
        f.write(f"seed {scenario.seed} on {os.path.basename(build)}: {describe(faults)}\n")
        f.write(f"{run.frames} frames in {run.seconds} s, exit {run.status}, server exit {run.server_status}\n\n")
        for fault in faults:
            f.write(f"== {fault.signature()}\n{fault.detail}\n\n")
    return run, faults


# ---- shrinking -----------------------------------------------------------------------

def shrink(setup, scenario, signature, folder, jobs=1, tries=2, log=print, first=None, budget=60):
    """The shortest scenario (fewest moves, then fewest steps and flags) whose run still fails
    with the signature; each candidate is tried up to `tries` times (a run's timing varies),
    in at most `budget` runs (the best found by then when they are spent)."""
    build = setup.build_for(scenario.seed)
    counter = [0]
    counter_lock = threading.Lock()

    def fails(candidate):
        for _ in range(tries):
            with counter_lock:
                if counter[0] >= budget:
                    return False
                counter[0] += 1
                n = counter[0]
            where = os.path.join(folder, f"try-{n}")
            _, faults = play_and_judge(setup, candidate, where, build)
            hit = any(f.signature() == signature for f in faults)
            if not hit:
                shutil.rmtree(where, ignore_errors=True)
                continue
            return True
        return False

    def first_failing(candidates):
        """The first candidate (in order) that fails, trying them `jobs` at a time."""
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
            for start in range(0, len(candidates), max(1, jobs)):
                batch = candidates[start:start + max(1, jobs)]
                results = list(pool.map(fails, batch))
                for candidate, failed in zip(batch, results):
                    if failed:
                        return candidate
        return None

    moves = list(scenario.moves)
    best = scenario
    log(f"shrinking seed {scenario.seed} ({len(moves)} moves) for {signature}")
    # The moves after the one the fault came in cannot matter to a crash, a hang or a
    # sanitizer report (first: the run that found it).
    if first is not None and signature.split(":")[0] in ("crash", "sanitizer", "hang", "server"):
        reached = [int(name[1:]) for name, _, _ in first.marks if re.fullmatch(r"m\d+", name)]
        if reached:
            # The move it came in alone, else every move up to it.
            last = max(reached)
            for candidate in (best.with_moves([moves[last]]), best.with_moves(moves[:last + 1])):
                if len(candidate.moves) < len(moves) and fails(candidate):
                    best, moves = candidate, list(candidate.moves)
                    log(f"  {len(moves)} moves, up to the one it came in: {[m.name for m in moves]}")
                    break
    n = 2
    while len(moves) >= 2:
        chunk = max(1, len(moves) // n)
        candidates = []
        for start in range(0, len(moves), chunk):
            rest = moves[:start] + moves[start + chunk:]
            if rest:
                candidates.append(best.with_moves(rest))
        found = first_failing(candidates)
        if found:
            moves = list(found.moves)
            best = found
            n = max(n - 1, 2)
            log(f"  {len(moves)} moves: {[m.name for m in moves]}")
        elif chunk == 1:
            break
        else:
            n = min(len(moves), n * 2)
    # Then each move's steps, and the set-up's flags.
    for index in range(len(moves)):
        steps = list(moves[index].steps)
        i = 0
        while i < len(steps) and len(steps) > 1:
            trial = steps[:i] + steps[i + 1:]
            changed = list(moves)
            changed[index] = player.Move(moves[index].name, moves[index].length, trial, moves[index].provokes,
                                         moves[index].pair)
            candidate = best.with_moves(changed)
            if fails(candidate):
                moves, best, steps = changed, candidate, trial
                log(f"  move {index} ({moves[index].name}): {len(steps)} steps")
            else:
                i += 1
    flags = list(best.flags)
    groups = flag_groups(flags)
    for group in groups:
        trial = [f for i, f in enumerate(flags) if i not in group]
        candidate = player.Scenario(best.seed, best.size, trial, best.moves, best.quits)
        if fails(candidate):
            flags, best = trial, candidate
            groups = flag_groups(flags)
            log(f"  flags: {' '.join(flags)}")
    return best, counter[0]


def flag_groups(flags):
    """Each flag with its value, as index sets (the spawn's kept: it places the player)."""
    groups = []
    i = 0
    while i < len(flags):
        size = 1 if flags[i] == "--full-server" else 2
        if flags[i] != "--spawn":
            groups.append(set(range(i, i + size)))
        i += size
    return groups


# ---- the commands --------------------------------------------------------------------

def load_scenario(setup, what):
    if os.path.isfile(what):
        with open(what, encoding="utf-8") as f:
            return player.Scenario.from_json(json.load(f))
    return setup.scenario(int(what))


def command_show(setup, args):
    scenario = load_scenario(setup, args.what)
    script = Script(scenario, setup.touch(setup.build))
    print("# flags:", " ".join(scenario.flags))
    print("# build:", os.path.basename(setup.build_for(scenario.seed)))
    print("# moves:", ", ".join(m.name for m in scenario.moves))
    print("# pairs:", ", ".join(scenario.pairs()))
    print(script.text)
    for mark, lines in script.marks.items():
        for line in lines:
            print(f"# calls at {mark}: {line}")
    return 0


def command_run(setup, args):
    failed = 0
    for what in args.what:
        scenario = load_scenario(setup, what)
        folder = os.path.abspath(args.keep or tempfile.mkdtemp(prefix="soak-run."))
        folder = os.path.join(folder, f"seed-{scenario.seed}")
        run, faults = play_and_judge(setup, scenario, folder, log=print)
        print(f"seed {scenario.seed}: {describe(faults)} ({run.frames} frames, {run.seconds} s; {folder})")
        for fault in faults:
            print(f"  {fault.signature()}\n    " + "\n    ".join(fault.detail.splitlines()[:30]))
        failed += bool(faults)
    return 1 if failed else 0


def command_shrink(setup, args):
    scenario = load_scenario(setup, args.what)
    folder = os.path.abspath(args.keep or tempfile.mkdtemp(prefix="soak-shrink."))
    run, faults = play_and_judge(setup, scenario, os.path.join(folder, "first"), log=print)
    if not faults:
        print(f"seed {scenario.seed} passed: nothing to shrink")
        return 0
    signature = args.signature or faults[0].signature()
    best, runs = shrink(setup, scenario, signature, folder, args.jobs, first=run)
    keep_shrunk(setup, best, signature, os.path.join(folder, "shrunk"), runs)
    return 1


def keep_shrunk(setup, best, signature, folder, runs, log=print):
    """The shrunk scenario played once more and kept with its script, calls and logs."""
    hits = 0
    for attempt in range(3):
        where = folder if attempt == 0 else folder + f"-again-{attempt}"
        _, faults = play_and_judge(setup, best, where)
        hits += any(f.signature() == signature for f in faults)
        if attempt:
            shutil.rmtree(where, ignore_errors=True)
    with open(os.path.join(folder, "shrunk.txt"), "w", encoding="utf-8") as f:
        f.write(f"seed {best.seed}: {signature}\n{len(best.moves)} moves after {runs} runs; "
                f"fails {hits} of 3 runs of the shrunk scenario\n")
        f.write(f"replay: tools/soak/soak.py replay {os.path.join(folder, 'scenario.json')}\n")
        f.write(f"or from the seed alone: tools/soak/soak.py run {best.seed}\n")
    log(f"seed {best.seed}: shrunk to {len(best.moves)} moves ({', '.join(m.name for m in best.moves)}), fails {hits} of 3;"
        f" {folder}")
    return hits


def command_soak(setup, args):
    log_folder = os.path.abspath(args.log or tempfile.mkdtemp(prefix="soak."))
    os.makedirs(log_folder, exist_ok=True)
    journal = open(os.path.join(log_folder, "soak.log"), "a", encoding="utf-8")
    journal_lock = threading.Lock()

    def log(text):
        stamp = datetime.datetime.utcnow().strftime("%H:%M:%S")
        with journal_lock:
            print(f"soak {stamp} {text}", flush=True)
            journal.write(f"{stamp} {text}\n")
            journal.flush()

    start = time.time()
    deadline = start + args.minutes * 60 if args.minutes > 0 else None
    seeds = [int(s) for s in args.seeds.split(",")] if args.seeds else None
    state = {"next": args.seed, "index": 0, "runs": 0, "skipped": [], "cut": [], "moves": 0, "frames": 0, "pairs": {}, "faults": {},
             "seconds": {"address,undefined": 0.0, "thread": 0.0}, "seeds": {"address,undefined": 0, "thread": 0}}
    lock = threading.Lock()
    log(f"seeds from {args.seed}, {args.jobs} at a time, for {args.minutes} minutes, a share of {setup.thread_share} "
        f"under the thread sanitizer; logs in {log_folder}")

    # Frames a second each build has drawn in the runs so far (a guess before the first),
    # and the seconds a run takes to get into the game: a seed starts only when its run
    # would end in time.
    pace = {"address,undefined": [25.0, 0], "thread": [20.0, 0]}
    startup = 20.0

    def fits(scenario, kind):
        if not deadline:
            return True
        frames = sum(m.length for m in scenario.moves) + 600
        return time.time() + startup + 1.2 * frames / pace[kind][0] < deadline

    def next_seed():
        with lock:
            while True:
                if deadline and time.time() >= deadline:
                    return None
                if seeds is not None:
                    if state["index"] >= len(seeds):
                        return None
                    state["index"] += 1
                    seed = seeds[state["index"] - 1]
                else:
                    state["next"] += 1
                    seed = state["next"] - 1
                scenario = setup.scenario(seed)
                kind = "thread" if setup.build_for(seed) == setup.thread_build else "address,undefined"
                if fits(scenario, kind):
                    return seed
                state["skipped"].append(seed)
                log(f"seed {seed} ({kind}) left out: its run would not end in time")
                if seeds is None:
                    return None

    def worker():
        while True:
            seed = next_seed()
            if seed is None:
                return
            scenario = setup.scenario(seed)
            build = setup.build_for(seed)
            kind = "thread" if build == setup.thread_build else "address,undefined"
            folder = os.path.join(log_folder, "runs", f"seed-{seed}")
            began = time.time()
            try:
                run, faults = play_and_judge(setup, scenario, folder, build, deadline=deadline)
            except Exception as e:  # a run that could not start is the machine's, not the game's
                log(f"seed {seed}: could not run: {e}")
                continue
            took = time.time() - began
            if run.cut:
                log(f"seed {seed} ({kind}): cut at frame {run.frames} by the end of the time")
                with lock:
                    state["cut"].append(seed)
                shutil.rmtree(folder, ignore_errors=True)
                continue
            with lock:
                if run.frames and run.seconds > startup:
                    done = pace[kind]
                    done[0] = (done[0] * done[1] + run.frames / (run.seconds - startup)) / (done[1] + 1)
                    done[1] += 1
                state["runs"] += 1
                state["seconds"][kind] += took
                state["seeds"][kind] += 1
                reached = {name for name, _, _ in run.marks}
                played = [m for i, m in enumerate(scenario.moves) if f"m{i}" in reached]
                state["moves"] += len(played)
                state["frames"] += run.frames
                for m in played:
                    if m.pair:
                        state["pairs"][m.pair] = state["pairs"].get(m.pair, 0) + 1
                new = [f for f in faults if f.signature() not in state["faults"]]
                for f in faults:
                    state["faults"].setdefault(f.signature(), {"first seed": seed, "seeds": [], "found after minutes":
                                                               round((time.time() - start) / 60, 1), "build": kind})
                    state["faults"][f.signature()]["seeds"].append(seed)
            log(f"seed {seed} ({kind}): {describe(faults)} ({run.frames} frames, {run.seconds} s)")
            if not faults:
                shutil.rmtree(folder, ignore_errors=True)
            for fault in new:
                log(f"seed {seed}: {fault.signature()}\n    " + "\n    ".join(fault.detail.splitlines()[:24]))
                if args.no_shrink:
                    continue
                best, runs = shrink(setup, scenario, fault.signature(), os.path.join(log_folder, "shrink", f"seed-{seed}"),
                                    jobs=1, log=log, first=run)
                keep_shrunk(setup, best, fault.signature(), os.path.join(log_folder, "failures", f"seed-{seed}"), runs,
                            log=log)

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for future in [pool.submit(worker) for _ in range(args.jobs)]:
            future.result()
    minutes = (time.time() - start) / 60
    summary = {"minutes": round(minutes, 1), "runs": state["runs"], "skipped seeds": state["skipped"],
               "cut seeds": state["cut"], "seeds by build": state["seeds"],
               "run minutes by build": {k: round(v / 60, 1) for k, v in state["seconds"].items()},
               "moves made": state["moves"], "frames": state["frames"], "pairs covered": state["pairs"],
               "faults": state["faults"]}
    with open(os.path.join(log_folder, "summary.json"), "w", encoding="utf-8") as f:
        json.dump(summary, f, ensure_ascii=False, indent=1)
    log(f"{state['runs']} seeds in {minutes:.1f} min ({state['seeds']['address,undefined']} address,undefined, "
        f"{state['seeds']['thread']} thread), {state['moves']} moves, {state['frames']} frames, "
        f"{len(state['pairs'])} pairs covered; {len(state['faults'])} faults"
        + (f"; seeds left out for the time: {state['skipped'] + state['cut']}" if state["skipped"] or state["cut"] else ""))
    for signature, found in state["faults"].items():
        log(f"  {signature}: seeds {found['seeds'][:10]}, first after {found['found after minutes']} min")
    return 1 if state["faults"] else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-address-undefined"))
    parser.add_argument("--thread-build", default=os.path.join(ROOT, "build-thread"))
    parser.add_argument("--sanitizer", choices=["address,undefined", "thread"])
    parser.add_argument("--size", default="640x360")
    parser.add_argument("--hang-seconds", type=float, default=HANG_SECONDS)
    parser.add_argument("--leave-out", help="moves never drawn, comma-separated (e.g. dive_until_drowned while its "
                        "fault is known); the same seed with the same list gives the same scenario")
    parser.add_argument("--most-frames", type=int, help="the moves that begin within this many frames only")
    sub = parser.add_subparsers(dest="command", required=True)
    show = sub.add_parser("show")
    show.add_argument("what")
    run = sub.add_parser("run")
    run.add_argument("what", nargs="+")
    run.add_argument("--keep")
    replay = sub.add_parser("replay")
    replay.add_argument("what", nargs="+")
    replay.add_argument("--keep")
    shr = sub.add_parser("shrink")
    shr.add_argument("what")
    shr.add_argument("--keep")
    shr.add_argument("--jobs", type=int, default=1)
    shr.add_argument("--signature")
    soak = sub.add_parser("soak")
    soak.add_argument("--minutes", type=float, default=150)
    soak.add_argument("--seed", type=int, default=1)
    soak.add_argument("--seeds", help="a fixed list of seeds, comma-separated, instead of S, S+1, ...")
    soak.add_argument("--jobs", type=int, default=2)
    soak.add_argument("--thread-share", type=float, default=0.2)
    soak.add_argument("--log")
    soak.add_argument("--no-shrink", action="store_true")
    args = parser.parse_args()
    setup = Setup(args)
    if args.command == "show":
        return command_show(setup, args)
    if args.command in ("run", "replay"):
        return command_run(setup, args)
    if args.command == "shrink":
        return command_shrink(setup, args)
    return command_soak(setup, args)


if __name__ == "__main__":
    sys.exit(main())
