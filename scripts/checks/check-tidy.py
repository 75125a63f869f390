#!/usr/bin/env python3
"""Runs clang-tidy (the checks of .clang-tidy) over our own translation units and fails on
a finding that .clang-tidy-baseline does not hold.

The units are ours in the default build's compile_commands.json (configured first, which
takes a second): the tests in the unity batches they are compiled in, as each on its own
took three times as long. clang reads no precompiled header of GCC's: the units go to it
without theirs, as their files are written. The tests and benches go without the static
analyzer, which found there only a strcpy already bounded, at a tenth of the run's time.
A finding is keyed by its check, its file and its text, without line or column, and
counted: code moving within a file keeps its findings known; a second finding of the same
text in the same file is new.

  scripts/checks/check-tidy.py [-j N] [--build DIR]   fails on new findings
  scripts/checks/check-tidy.py --update-baseline      writes today's findings as the baseline

After files move to other folders, --update-baseline once takes the baseline along.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
BASELINE = os.path.join(ROOT, ".clang-tidy-baseline")
UNITY = re.compile(r"/Unity/unity_\d+_cxx\.cxx$")
INCLUDE = re.compile(r'^#include "([^"]+)"$', re.M)
HEADER = re.compile(r"^(.+?):(\d+):(\d+): (warning|error): (.*)$")
CHECK = re.compile(r"^(.*) \[([\w.,-]+)\]$")
# The top folders whose units go without clang-analyzer-* (see above).
WITHOUT_ANALYZER = {"tests", "bench"}


def ensure_clang_tidy():
    if shutil.which("clang-tidy"):
        return
    # The one package installer there is, the scripts' own.
    subprocess.run(["bash", "-c", 'source scripts/lib/packages.sh && install_missing_packages clang-tidy'],
                   cwd=ROOT, check=True)


def tracked_files():
    out = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, check=True, capture_output=True).stdout
    return set(out.decode().split("\0")) - {""}


def without_precompiled_headers(build):
    """A folder holding the build's database without GCC's precompiled headers, for clang."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    for entry in entries:
        words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        kept = []
        for word in words:
            if kept and kept[-1] == "-include" and word.endswith("cmake_pch.hxx"):
                kept.pop()
            elif word != "-Winvalid-pch":
                kept.append(word)
        entry.pop("command", None)
        entry["arguments"] = kept
    folder = os.path.join(build, "tidy-database")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "compile_commands.json"), "w") as f:
        json.dump(entries, f)
    return folder


def units(build, tracked):
    """Our translation units: {absolute main file: (compile command entry, folder)}, the
    folder being that of the unit's (first) source."""
    database = os.path.join(build, "compile_commands.json")
    if build == os.path.join(ROOT, "build"):
        # Configuring alone (a second) makes the database, the unity batches and the
        # generated headers, and keeps them those of the tree as it is now.
        subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    with open(database) as f:
        entries = json.load(f)
    result = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        sources = [path]
        if UNITY.search(path):
            with open(path) as f:
                sources = INCLUDE.findall(f.read())
        ours = [r for r in (os.path.relpath(os.path.realpath(s), ROOT) for s in sources) if r in tracked]
        if ours and path not in result:
            result[path] = (entry, ours[0].split("/")[0])
    return result


def normalise(message):
    """The finding's text without this clone's folder and without positions."""
    message = message.replace(ROOT + "/", "")
    return re.sub(r"(\.\w+):\d+(:\d+)?", r"\1", message)


def parse(output, tracked):
    """Findings in our files: a set of (file, line, column, check, text)."""
    found = set()
    lines = output.splitlines()
    for i, line in enumerate(lines):
        header = HEADER.match(line)
        if not header:
            continue
        path, row, column, _, text = header.groups()
        # A message of several lines names its check on its last one.
        j = i
        while not CHECK.match(text) and j + 1 < len(lines) and not HEADER.match(lines[j + 1]):
            j += 1
            text += " " + lines[j].strip()
        check = CHECK.match(text)
        if not check:
            continue
        text, name = check.groups()
        relative = os.path.relpath(os.path.realpath(path), ROOT)
        if relative in tracked:
            found.add((relative, int(row), int(column), name, normalise(text)))
    return found


def source_folders(build):
    """This clone's folder, as it is and as the build names it (through a link, say)."""
    folders = {ROOT}
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                folders.add(line.split("=", 1)[1].strip())
    return folders


def run_one(database, headers, source, folder):
    command = ["clang-tidy", "-p", database, "--quiet", "--config-file=" + os.path.join(ROOT, ".clang-tidy"),
               "--header-filter=" + headers,
               # The build's -Werror would make clang's own warnings errors here.
               "--extra-arg=-Wno-error", source]
    if folder in WITHOUT_ANALYZER:
        command.insert(1, "--checks=-clang-analyzer-*")
    done = subprocess.run(command, cwd=ROOT, capture_output=True, text=True)
    return source, done.returncode, done.stdout + done.stderr


def read_baseline():
    counts = collections.Counter()
    if os.path.exists(BASELINE):
        with open(BASELINE) as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                count, check, path, text = line.rstrip("\n").split("\t", 3)
                counts[(check, path, text)] = int(count)
    return counts


def write_baseline(counts):
    with open(BASELINE, "w") as f:
        f.write("# Findings of scripts/checks/check-tidy.py known when it was written: count, check, file, text.\n"
                "# Regenerated with scripts/checks/check-tidy.py --update-baseline; fix rather than add.\n")
        for (check, path, text), count in sorted(counts.items(), key=lambda kv: (kv[0][1], kv[0][0], kv[0][2])):
            f.write(f"{count}\t{check}\t{path}\t{text}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--update-baseline", action="store_true", help="write today's findings as the baseline")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), type=os.path.realpath,
                        help="the default build's folder")
    parser.add_argument("-j", type=int, default=len(os.sched_getaffinity(0)), help="clang-tidy processes at once")
    args = parser.parse_args()

    ensure_clang_tidy()
    started = time.monotonic()
    tracked = tracked_files()
    todo = units(args.build, tracked)
    database = without_precompiled_headers(args.build)
    if not todo:
        # Paths that never matched the tracked files would pass for a clean run.
        print(f"check-tidy: no unit of ours in {args.build}/compile_commands.json", file=sys.stderr)
        return 2
    # Findings in the headers of our folder too; the system's are never shown.
    headers = "^(" + "|".join(re.escape(f + "/") for f in sorted(source_folders(args.build))) + ")"
    findings = set()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
        # The slowest first, so that none is left running alone at the end.
        order = sorted(todo, key=lambda s: (todo[s][1] not in ("app", "tests"), s))
        for source, status, output in pool.map(lambda s: run_one(database, headers, s, todo[s][1]), order):
            findings |= parse(output, tracked)
            # Findings alone leave the status 0: anything else is clang's error or a crash.
            if status != 0:
                failed.append((source, output))

    elapsed = time.monotonic() - started
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"check-tidy: {len(todo)} units in {elapsed:.0f} s "
          f"({children.ru_utime + children.ru_stime:.0f} s of processor time)")

    if failed:
        for source, output in failed:
            print("\n".join(output.splitlines()[-20:]), file=sys.stderr)
            print(f"check-tidy: clang-tidy failed on {os.path.relpath(source, ROOT)}", file=sys.stderr)
        return 2

    counts = collections.Counter((check, path, text) for path, _, _, check, text in findings)
    by_check = collections.Counter(check for (check, _, _) in counts.elements())
    if args.update_baseline:
        write_baseline(counts)
        print(f"check-tidy: {sum(counts.values())} findings written to {os.path.relpath(BASELINE, ROOT)}")
        for check, count in sorted(by_check.items(), key=lambda kv: (-kv[1], kv[0])):
            print(f"  {count:4}  {check}")
        return 0

    known = read_baseline()
    new = {key: count - known[key] for key, count in counts.items() if count > known[key]}
    gone = sum(count - counts[key] for key, count in known.items() if count > counts[key])
    if gone:
        print(f"check-tidy: {gone} findings of the baseline are gone; --update-baseline drops them")
    if not new:
        print(f"check-tidy: no new findings ({sum(counts.values())} known)")
        return 0
    for path, row, column, check, text in sorted(findings):
        if (check, path, text) in new:
            print(f"{path}:{row}:{column}: {text} [{check}]")
    print(f"check-tidy: {sum(new.values())} new findings (where a file has more of one kind than the baseline, "
          "each of that kind is listed)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
