#!/usr/bin/env python3
"""The functions of the game's code that the client program can never reach.

Builds the game's libraries and the client once more, unoptimised, each function in a
section of its own (-O0 -ffunction-sections -fdata-sections), then links
the client and every test program again with those libraries whole (--whole-archive) and
lets lld drop what nothing reaches from the program's entry, its static initialisers and
what they reference (--gc-sections --print-gc-sections). The test programs' own objects are
those of the tests' build (scripts/test.sh --build-only; build-address-undefined/). A
function the client's link drops is one the client can never reach; it is "tests" when a
test program linking its library keeps it, "nowhere" otherwise. The standard library's and
the JSON library's template code is left out.

The reviewed list is docs/unreached-functions.txt: one line per function with its reason.

  tools/reachability/unreached.py            builds, then checks the list against the build
                                             (exit 1 and the differences when they disagree)
  tools/reachability/unreached.py --write    builds, then writes the list again, keeping the
                                             reasons of the functions already in it; a new
                                             function takes the first rule that fits
                                             (RULES below), else "not wired yet"

Environment: JOBS (default: the number of cores) parallel build jobs; BUILD (default:
build-reach/ in the checkout) the build folder; TESTS (default: build-address-undefined/) the
tests' build, built already. docs/reachability.md says more.
"""

import argparse
import concurrent.futures
import functools
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIST = os.path.join(ROOT, "docs", "unreached-functions.txt")

# The libraries that are not the game's code: test fixtures and harnesses.
NOT_GAME = {"test_server", "transport_testing", "screen_harness", "ui_harness", "game_test_pch"}

# What a function reached by no program's entry is, by rule, in order; the first rule whose
# pattern matches "reached<TAB>file<TAB>function" gives the reason. The rest are "not wired
# yet" until someone reviews them.
RULES = [
    # Kept for tests to set a subsystem up or put it back, to give it their own seams, or
    # to look inside.
    (r"^tests\t.*\t(.*::)?\w*(ForTests?|Testing)\w*\(", "test hook"),
    (r"^tests\t.*\t(.*::)?(Reset\w*|\w+_Reset\w*|\w*Install\w*|Remove\w*Hooks)\(", "test hook"),
    (r"^tests\t.*\t(.*::)?\w*Set\w*(Services|World|Links|Receiver|Sink|Renderer|Observer|Source|Callback|Hooks?|"
     r"Override|Seam|Clock)\(", "test hook"),
    (r"^tests\t.*\t(.*::)?\w*(Count|Used)\(\)", "test hook"),
    # What the server writes and the client only reads: the net game's and the transport's
    # record writers, which the test server uses.
    (r"^tests\t(netgame|transport)/.*\t(.*::)?(Write|Encode|Serialize|Serialise|Pack)\w*\(", "the server's half of a record"),
    # The interfaces of the layers the game is written against (the engine library and its
    # C-style face, the UI kit, the window layer, the app's foundation): what of them the game
    # does not call stays with its layer and its tests.
    (r"^\w+\t(platform/(rw|ui|glview|foundation)|src/fakerw)/", "library API"),
]

REASONS = ("test hook", "the server's half of a record", "library API", "not wired yet", "left uncalled")

SECTION = re.compile(r"removing unused section '?(?P<file>[^(:']+)(?:\((?P<member>[^)]*)\))?:\((?P<section>[^)]*)\)")
LIBRARY_DEPS = None


def run(command, **kwargs):
    return subprocess.run(command, check=True, text=True, **kwargs)


def configure_and_build(build, jobs):
    flags = "-ffunction-sections -fdata-sections"
    if not os.path.exists(os.path.join(build, "build.ninja")):
        env = dict(os.environ, CC="clang", CXX="clang++")
        run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
             "-DCMAKE_C_FLAGS=" + flags, "-DCMAKE_CXX_FLAGS=" + flags,
             "-DCMAKE_C_FLAGS_DEBUG=-O0 -DNDEBUG", "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -DNDEBUG",
             "-DGAME_BUILD_BENCH=OFF", "-DGAME_FUZZ=OFF", "-DGAME_SANITIZE=",
             "-DGAME_LLD=ON"], env=env, stdout=subprocess.DEVNULL)
    # Every game library, also those the client does not link.
    run(["ninja", "-C", build, "-j", str(jobs), "client"] + sorted(game_archives(build).values()))


def test_programs(build):
    out = run(["ninja", "-C", build, "-t", "targets", "all"], capture_output=True).stdout
    names = set()
    for line in out.splitlines():
        m = re.match(r"^(tests/\S+/(test_\w+)): CXX_EXECUTABLE_LINKER", line)
        if m:
            names.add(m.group(1))
    return sorted(names)


def game_archives(build):
    """Archive file name -> library name, for the game's libraries."""
    libs = {}
    for name in os.listdir(os.path.join(ROOT, "cmake", "libs")):
        if name.endswith(".cmake"):
            text = open(os.path.join(ROOT, "cmake", "libs", name)).read()
            for lib in re.findall(r"game_library\((\w+)", text):
                if lib not in NOT_GAME:
                    libs["lib%s.a" % lib] = lib
    return libs


def link_command(build, program):
    out = run(["ninja", "-C", build, "-t", "commands", program], capture_output=True).stdout
    return out.strip().splitlines()[-1]


def relink(build, libraries, program, archives, scratch, every=False):
    """The program of build linked with the game's archives of libraries whole (those it
    links, or, with every, all of them, so that a library the program does not link at all
    is dropped whole too): the archives linked and the sections the link drops, as
    (archive, member, section)."""
    # ": && compiler ... && :": the compiler's command only.
    segments, current = [], []
    for word in shlex.split(link_command(build, program)):
        if word == "&&":
            segments.append(current)
            current = []
        else:
            current.append(word)
    segments.append(current)
    words = next(s for s in segments if s and re.search(r"(clang\+\+|c\+\+|g\+\+)$", s[0]))
    kept, whole = [], []
    skip = False
    for i, word in enumerate(words):
        if skip:
            skip = False
            continue
        if word == "-o":
            kept += ["-o", os.path.join(scratch, os.path.basename(program))]
            skip = True
            continue
        if os.path.basename(word) in archives:
            archive = os.path.join(libraries, os.path.basename(word))
            if archive not in whole:
                whole.append(archive)
            continue
        kept.append(word)
    if every:
        whole += [os.path.join(libraries, a) for a in sorted(archives) if os.path.join(libraries, a) not in whole]
    command = kept + ["-fuse-ld=lld", "-Wl,--gc-sections", "-Wl,--print-gc-sections",
                      "-Wl,--whole-archive"] + whole + ["-Wl,--no-whole-archive"]
    result = subprocess.run(command, cwd=build, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("unreached: relinking %s failed:\n%s" % (program, result.stderr[-4000:]))
    dropped = set()
    for line in (result.stdout + result.stderr).splitlines():
        m = SECTION.search(line)
        if m and m.group("member") and os.path.basename(m.group("file")) in archives:
            dropped.add((os.path.basename(m.group("file")), m.group("member"), m.group("section")))
    return set(os.path.basename(a) for a in whole), dropped


def sources_by_object(build):
    """(library, object file name) -> the sources it compiles, relative to the checkout (a
    unity batch's files, in their order)."""
    table = {}
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        m = re.search(r"CMakeFiles/(\w+)\.dir/(\S+\.o)\b", entry.get("output", "") or entry["command"])
        if not m:
            continue
        source = entry["file"]
        if "/Unity/" in source:
            files = re.findall(r'#include "([^"]+)"', open(source).read())
        else:
            files = [source]
        table[(m.group(1), os.path.basename(m.group(2)))] = [os.path.relpath(f, ROOT) for f in files]
    return table


GAME_DIRS = ("src", "streaming", "netgame", "hud", "gl3", "transport", "platform", "app")
HEADERS = None


def game_headers():
    global HEADERS
    if HEADERS is None:
        HEADERS = []
        for top in GAME_DIRS:
            for folder, _, names in os.walk(os.path.join(ROOT, top)):
                HEADERS += [os.path.relpath(os.path.join(folder, n), ROOT) for n in sorted(names) if n.endswith(".h")]
    return HEADERS


def enclosing(function):
    """The function a lambda or a local class of function is in (function itself otherwise)."""
    return re.split(r"::\$_|::'lambda|::\{lambda|::'unnamed", function)[0]


def defining_file(files, function):
    """Which file defines the function (demangled): of a unity batch's files the first whose
    text holds its definition, else a header of the game that does (an inline function),
    else the batch's first file."""
    name = re.sub(r"\(anonymous namespace\)::|\[abi:\w+\]", "", enclosing(function))
    qualified = strip_templates(name.split("(")[0]).split(" ")[-1]
    parts = [p for p in qualified.split("::") if p]
    if not parts:
        return files[0]
    method = re.escape(parts[-1]) + r"\s*\("
    if len(files) > 1:
        pattern = re.escape("::".join(parts[-2:])) + r"\s*\(" if len(parts) > 1 else method
        for f in files:
            if re.search(r"(^|[\s*&:~])" + pattern, read(f), re.M):
                return f
        # Defined where it is declared (in its class, or a file's own function): the
        # batch's file with a definition of the bare name.
        bare = r"(^|[\s*&~])" + method + r"[^;{()]*\)\s*(const\s*)?(noexcept\s*)?(override\s*)?\{"
        for f in files:
            if re.search(bare, read(f), re.M):
                return f
    if len(parts) > 1:
        owner = re.compile(r"\b(class|struct)\s+" + re.escape(parts[-2]) + r"\b[^;]*?\{")
        for h in game_headers():
            text = read(h)
            if owner.search(text) and re.search(r"(^|[\s*&~])" + method, text, re.M):
                return h
    return files[0]


@functools.lru_cache(maxsize=None)
def read(path):
    try:
        return open(os.path.join(ROOT, path), errors="replace").read()
    except OSError:
        return ""


def strip_templates(text):
    out, depth = [], 0
    for ch in text:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth = max(0, depth - 1)
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def demangle(names):
    out = run(["llvm-cxxfilt"], input="\n".join(names) + "\n", capture_output=True).stdout
    return out.splitlines()


LEFTOVER = re.compile(r"^(?:[\w:<>,\s*&]+ )?(?:std::|__gnu_cxx::|nlohmann::|__)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--write", action="store_true", help="write the list again from the build")
    args = parser.parse_args()
    build = os.environ.get("BUILD", os.path.join(ROOT, "build-reach"))
    tests = os.environ.get("TESTS", os.path.join(ROOT, "build-address-undefined"))
    jobs = int(os.environ.get("JOBS", os.cpu_count() or 2))

    configure_and_build(build, jobs)
    archives = game_archives(build)
    objects = sources_by_object(build)
    programs = [(build, "client")] + [(tests, p) for p in test_programs(tests)]
    results = {}
    with tempfile.TemporaryDirectory() as scratch, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = {pool.submit(relink, b, build, p, archives, scratch, p == "client"): p for (b, p) in programs}
        for future in concurrent.futures.as_completed(futures):
            results[futures[future]] = future.result()

    # The client's dropped functions: section name -> (library, source).
    _, client = results.pop("client")
    unreached = {}
    for archive, member, section in sorted(client):
        if not section.startswith(".text."):
            continue
        symbol = section[len(".text."):]
        lib = archives[archive]
        unreached.setdefault(symbol, (lib, objects.get((lib, member), ["%s(%s)" % (archive, member)])))
    # Kept by a test program that links the function's library: reached there.
    dropped_text = [(linked, set(s for (_, _, s) in dropped)) for linked, dropped in results.values()]
    in_tests = set()
    for symbol, (lib, _) in unreached.items():
        for linked, dropped in dropped_text:
            if "lib%s.a" % lib in linked and ".text." + symbol not in dropped:
                in_tests.add(symbol)
                break
    symbols = sorted(unreached)
    names = dict(zip(symbols, demangle(symbols)))
    found = {}
    for symbol in symbols:
        name = names[symbol]
        if LEFTOVER.match(name):
            continue
        source = defining_file(unreached[symbol][1], name)
        key = (source, name)
        if key in found:
            continue
        found[key] = "tests" if symbol in in_tests else "nowhere"

    # A lambda or local class of a function in the list is that function's.
    listed = set(name for (_, name) in found)
    found = {key: where for key, where in found.items() if enclosing(key[1]) == key[1] or enclosing(key[1]) not in listed}

    reviewed = read_list()
    if args.write:
        write_list(found, reviewed)
        print("unreached: %d functions written to %s" % (len(found), os.path.relpath(LIST, ROOT)))
        return 0
    return check(found, reviewed)


def read_list():
    """(source, function) -> (reached, reason) of the reviewed list."""
    entries = {}
    if not os.path.exists(LIST):
        return entries
    for line in open(LIST):
        if line.startswith("#") or not line.strip():
            continue
        source, reached, reason, function = line.rstrip("\n").split("\t", 3)
        entries[(source, function)] = (reached, reason)
    return entries


def reason_for(reached, source, function):
    line = "%s\t%s\t%s" % (reached, source, function)
    for pattern, reason in RULES:
        if re.search(pattern, line):
            return reason
    return "not wired yet"


HEADER = """\
# The functions of the game's code that the client program can never reach, each with why.
# Made by tools/reachability/unreached.py (docs/reachability.md); the reasons are reviewed.
# Columns, tab-separated: source file, where the function is reached ("tests": only by a
# test program, "nowhere": by no program), the reason, the function.
# Reasons: "test hook" (kept for tests), "the server's half of a record" (what the server
# writes and the client reads, or reads of what the client writes), "library API" (a
# function of a layer the game is written against that the game does not call), "not wired
# yet" (the running game should reach it: its caller or hook is not connected), "left
# uncalled" (nothing in this game calls it, by design). A reason may go on after ": " with
# the why. A change that adds a function here says why in its reason.
"""


def write_list(found, reviewed):
    # A function the list holds under another file (its attribution mended, or the function
    # moved) keeps its reason when the list holds it once.
    by_function = {}
    for (source, function), (_, reason) in reviewed.items():
        by_function.setdefault(function, []).append(reason)
    with open(LIST, "w") as out:
        out.write(HEADER)
        for (source, function) in sorted(found):
            reached = found[(source, function)]
            moved = by_function.get(function, [])
            reason = (reviewed.get((source, function), (None, None))[1] or (moved[0] if len(moved) == 1 else None)
                      or reason_for(reached, source, function))
            out.write("%s\t%s\t%s\t%s\n" % (source, reached, reason, function))


def check(found, reviewed):
    problems = []
    for key in sorted(set(found) - set(reviewed)):
        problems.append("not in the list (give it a reason): %s\t%s\t%s" % (key[0], found[key], key[1]))
    for key in sorted(set(reviewed) - set(found)):
        problems.append("in the list but reached now (take it out): %s\t%s" % key)
    for key in sorted(set(found) & set(reviewed)):
        if found[key] != reviewed[key][0]:
            problems.append("reached %s, the list says %s: %s\t%s" % (found[key], reviewed[key][0], key[0], key[1]))
        if reviewed[key][1].split(": ", 1)[0] not in REASONS:
            problems.append("unknown reason '%s': %s\t%s" % (reviewed[key][1], key[0], key[1]))
    for line in problems:
        print(line)
    print("unreached: %d functions, %d differences from %s" % (len(found), len(problems), os.path.relpath(LIST, ROOT)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
