#!/usr/bin/env python3
"""Holds the macOS build, which no machine here can run, to what makes its bundle start on
any Mac, by reading the files it is made from:
  - the workflow parses as YAML and builds on a macOS runner;
  - it builds wxWidgets and RtMidi from source (scripts/macos/macos-deps.sh), universal
    (arm64 and x86_64), caches them, and builds the project for both architectures;
  - one deployment target, 11.0, in the workflow and as Info.plist's LSMinimumSystemVersion;
  - it checks with `otool -L` what the programs link, packs a disk image (DragNDrop), and
    signs or notarizes only in steps that ask whether the secrets exist;
  - no GNU-only linker flag (--as-needed, -z relro, ...) can reach an Apple build in the
    CMake files, and CPack's generator is DragNDrop on Apple, NSIS on Windows, DEB on Linux.
The CMake files are read as CMake would for each system: conditions on APPLE, WIN32, UNIX
and CMAKE_SYSTEM_NAME are decided, any other condition may go either way.
  scripts/checks/check-macos-workflow.py [SOURCE_FOLDER]
Prints each fault and ends 1 when there is one."""

import os
import re
import sys

import yaml

DEPLOYMENT_TARGET = "11.0"
ARCHITECTURES = {"arm64", "x86_64"}
# Flags of GNU ld and lld that Apple's linker refuses.
GNU_ONLY_FLAGS = ("--as-needed", "--no-as-needed", "-z,relro", "-z,now", "-z,defs", "-z,noexecstack",
                  "--no-undefined", "--gc-sections", "--build-id", "--exclude-libs", "-rpath-link",
                  "--hash-style", "-Bsymbolic", "--version-script", "--start-group")
# A generator expression that keeps its content from Apple.
NOT_APPLE_GENEX = re.compile(r"\$<\$<(PLATFORM_ID:(Linux|Windows)|NOT:\$<PLATFORM_ID:Darwin>)>:")
SYSTEMS = {"Darwin": "Apple", "Windows": "Windows", "Linux": "Linux"}
# Per system: the generators CPack must use, and those it may use besides.
GENERATORS = {"Darwin": ({"DragNDrop"}, set()), "Windows": ({"NSIS"}, {"ZIP"}), "Linux": ({"DEB"}, set())}

faults = []


def fault(text):
    faults.append(text)


# ---- CMake, read as a list of commands ---------------------------------------------------
def cmake_commands(text):
    """(name, arguments, line) for each command; arguments unquoted, brackets kept whole."""
    commands, i, line, n = [], 0, 1, len(text)
    bracket = re.compile(r"\[(=*)\[")
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c == "#":
            m = bracket.match(text, i + 1)
            end = text.find("]" + m.group(1) + "]", i) if m else text.find("\n", i)
            end = n if end < 0 else end
            line += text.count("\n", i, end)
            i = end + (len(m.group(1)) + 2 if m else 0)
        elif c.isalpha() or c == "_":
            m = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\s*\(").match(text, i)
            if not m:
                i += 1
                continue
            name, start_line = m.group(0).rstrip("( \t\n").lower(), line
            line += m.group(0).count("\n")
            i = m.end()
            args, depth, current = [], 1, None
            while i < n and depth:
                c = text[i]
                if c == '"':
                    j = i + 1
                    while j < n and text[j] != '"':
                        j += 2 if text[j] == "\\" else 1
                    current = (current or "") + text[i + 1:j]
                    line += text.count("\n", i, j)
                    i = j + 1
                    continue
                b = bracket.match(text, i)
                if b:
                    end = text.find("]" + b.group(1) + "]", i)
                    end = n if end < 0 else end
                    current = (current or "") + text[b.end():end]
                    line += text.count("\n", i, end)
                    i = end + len(b.group(1)) + 2
                    continue
                if c == "#":
                    end = text.find("\n", i)
                    i = n if end < 0 else end
                    continue
                if c in "()":
                    depth += 1 if c == "(" else -1
                    if current is not None:
                        args.append(current)
                        current = None
                    if depth and depth >= 1:
                        args.append(c)
                elif c.isspace():
                    line += c == "\n"
                    if current is not None:
                        args.append(current)
                        current = None
                else:
                    current = (current or "") + c
                i += 1
            commands.append((name, args, start_line))
        else:
            i += 1
    return commands


# ---- Conditions, in three values: True, False, None (either way) -------------------------
UNARY = {"DEFINED", "TARGET", "EXISTS", "COMMAND", "POLICY", "IS_DIRECTORY", "IS_ABSOLUTE", "IS_SYMLINK", "TEST"}
BINARY = {"STREQUAL", "MATCHES", "EQUAL", "LESS", "GREATER", "LESS_EQUAL", "GREATER_EQUAL", "STRLESS",
          "STRGREATER", "STRLESS_EQUAL", "STRGREATER_EQUAL", "VERSION_LESS", "VERSION_GREATER",
          "VERSION_EQUAL", "VERSION_LESS_EQUAL", "VERSION_GREATER_EQUAL", "IN_LIST", "IS_NEWER_THAN",
          "PATH_EQUAL"}


def t_not(a):
    return None if a is None else not a


def t_and(a, b):
    if a is False or b is False:
        return False
    return True if a and b else None


def t_or(a, b):
    if a is True or b is True:
        return True
    return False if a is False and b is False else None


def platform_atom(word, system):
    word = word.strip("${}")
    if word == "APPLE":
        return system == "Darwin"
    if word in ("WIN32", "MINGW"):
        return system == "Windows"
    if word == "UNIX":
        return system != "Windows"
    if word == "LINUX":
        return system == "Linux"
    if word == "MSVC":
        return False
    return None


def evaluate(args, system):
    tokens, pos = list(args), 0

    def peek():
        return tokens[pos] if pos < len(tokens) else None

    def take():
        nonlocal pos
        pos += 1
        return tokens[pos - 1]

    def primary():
        word = take()
        if word == "(":
            value = disjunction()
            if peek() == ")":
                take()
            return value
        if word in UNARY:
            take()
            return None
        if peek() in BINARY:
            op, right = take(), take()
            if word.strip("${}") == "CMAKE_SYSTEM_NAME" and op == "STREQUAL":
                return right == system
            return None
        return platform_atom(word, system)

    def negation():
        if peek() == "NOT":
            take()
            return t_not(negation())
        return primary()

    def conjunction():
        value = negation()
        while peek() == "AND":
            take()
            value = t_and(value, negation())
        return value

    def disjunction():
        value = conjunction()
        while peek() == "OR":
            take()
            value = t_or(value, conjunction())
        return value

    return disjunction() if tokens else False


# ---- Walking the CMake files for one system ---------------------------------------------
class Walk:
    """What a configure for one system may reach: GNU-only flags, CPack generators."""

    def __init__(self, root, system):
        self.root, self.system = root, system
        self.flags, self.generators = [], []

    def file(self, path, reach):
        with open(path, encoding="utf-8") as f:
            commands = cmake_commands(f.read())
        # One entry per open if(): [reach before it, any earlier branch taken, this branch's reach]
        stack, here, bodies = [], reach, 0
        relative = os.path.relpath(path, self.root)
        for name, args, line in commands:
            if name in ("function", "macro"):
                bodies += 1
            elif name in ("endfunction", "endmacro"):
                bodies -= 1
            elif name == "if":
                cond = evaluate(args, self.system)
                stack.append([here, cond, here])
                here = t_and(here, cond)
            elif name == "elseif" and stack:
                outer, taken, _ = stack[-1]
                cond = evaluate(args, self.system)
                here = t_and(outer, t_and(t_not(taken), cond))
                stack[-1][1] = t_or(taken, cond)
            elif name == "else" and stack:
                outer, taken, _ = stack[-1]
                here = t_and(outer, t_not(taken))
            elif name == "endif" and stack:
                here = stack.pop()[0]
            elif here is False:
                continue
            elif name == "return" and here is True and not bodies:
                # Outside a function, a return reached for certain ends the file for this system.
                return
            else:
                self.command(name, args, line, relative, here, path)

    def command(self, name, args, line, relative, here, path):
        for arg in args:
            for flag in GNU_ONLY_FLAGS:
                if flag in arg and not NOT_APPLE_GENEX.search(arg):
                    self.flags.append(f"{relative}:{line}: {flag}")
        if name == "set" and args and args[0] == "CPACK_GENERATOR":
            self.generators.append((f"{relative}:{line}", set(" ".join(args[1:]).replace(";", " ").split())))
        folder = os.path.dirname(path)
        if name == "include" and args:
            target = os.path.join(folder, args[0].replace("${CMAKE_CURRENT_LIST_DIR}", folder)
                                  .replace("${CMAKE_CURRENT_SOURCE_DIR}", folder))
            if os.path.isfile(target):
                self.file(target, here)
        if name == "add_subdirectory" and args and "$" not in args[0]:
            target = os.path.join(folder, args[0], "CMakeLists.txt")
            if os.path.isfile(target):
                self.file(target, here)


def check_cmake(root):
    for system, label in SYSTEMS.items():
        walk = Walk(root, system)
        walk.file(os.path.join(root, "CMakeLists.txt"), True)
        if system == "Darwin":
            for flag in walk.flags:
                fault(f"{flag}: a GNU-only linker flag that an Apple build may reach")
        generators = set().union(*(g for _, g in walk.generators)) if walk.generators else set()
        if not walk.generators:
            fault(f"{label}: no CPACK_GENERATOR is set")
        else:
            required, optional = GENERATORS[system]
            if not required <= generators <= required | optional:
                where = ", ".join(f"{w} {' '.join(sorted(g))}" for w, g in walk.generators)
                fault(f"{label}: CPack's generator may be {' '.join(sorted(generators))} ({where}); "
                      f"expected {' '.join(sorted(required))}")


# ---- The workflow and Info.plist ----------------------------------------------------------
def check_workflow(root):
    path = os.path.join(root, ".github", "workflows", "macos.yml")
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        workflow = yaml.safe_load(text)
    except (OSError, yaml.YAMLError) as error:
        fault(f"{path}: {error}")
        return
    if not isinstance(workflow, dict) or not isinstance(workflow.get("jobs"), dict):
        fault("macos.yml: no jobs")
        return
    env = workflow.get("env") or {}
    if str(env.get("MACOSX_DEPLOYMENT_TARGET")) != DEPLOYMENT_TARGET:
        fault(f"macos.yml: MACOSX_DEPLOYMENT_TARGET is {env.get('MACOSX_DEPLOYMENT_TARGET')!r}, not {DEPLOYMENT_TARGET}")
    if set(str(env.get("ARCHITECTURES", "")).split(";")) != ARCHITECTURES:
        fault(f"macos.yml: ARCHITECTURES is {env.get('ARCHITECTURES')!r}, not arm64;x86_64")
    steps = []
    for name, job in workflow["jobs"].items():
        if not str(job.get("runs-on", "")).startswith("macos"):
            fault(f"macos.yml: job {name} does not run on macOS")
        steps += job.get("steps") or []
    runs = "\n".join(str(step.get("run", "")) for step in steps)

    def need(what, found):
        if not found:
            fault(f"macos.yml: {what}")

    need("no step caches the libraries (actions/cache)",
         any(str(s.get("uses", "")).startswith("actions/cache@") for s in steps))
    need("the libraries are not built by scripts/macos/macos-deps.sh", "scripts/macos/macos-deps.sh" in runs)
    need("the project is not configured for $ARCHITECTURES", 'CMAKE_OSX_ARCHITECTURES="$ARCHITECTURES"' in runs)
    need("the project is not configured for $MACOSX_DEPLOYMENT_TARGET",
         'CMAKE_OSX_DEPLOYMENT_TARGET="$MACOSX_DEPLOYMENT_TARGET"' in runs)
    need("wxWidgets is not the one built from source", "wxWidgets_CONFIG_EXECUTABLE=\"$DEPS/wx/bin/wx-config\"" in runs)
    need("RtMidi is not the one built from source", "TARVIN_RTMIDI_SOURCE=\"$DEPS/rtmidi\"" in runs)
    need("no otool -L check of what the programs link", "otool -L" in runs)
    need("no disk image (cpack -G DragNDrop)", "cpack -G DragNDrop" in runs)
    need("the core's tests do not run", "transfer_tests" in runs)
    brew = [line for line in runs.splitlines() if "brew install" in line]
    need("the JSON library the tests need is not installed", any("nlohmann-json" in line for line in brew))
    for line in brew:
        for linked in ("wxwidgets", "rtmidi", "googletest"):
            if re.search(rf"\b{linked}\b", line):
                fault(f"macos.yml: {linked} comes from Homebrew: {line.strip()}")
    for step in steps:
        body = str(step.get("run", ""))
        if re.search(r"\b(codesign|notarytool|stapler|security import)\b", body) and \
                "HAVE_" not in str(step.get("if", "")):
            fault(f"macos.yml: step {step.get('name')!r} signs or notarizes without asking whether the secrets exist")
    for flag in GNU_ONLY_FLAGS:
        if flag in text:
            fault(f"macos.yml: the GNU-only linker flag {flag}")

    deps = os.path.join(root, "scripts", "macos", "macos-deps.sh")
    try:
        with open(deps, encoding="utf-8") as f:
            script = f.read()
    except OSError as error:
        fault(str(error))
        return
    if 'archs="arm64;x86_64"' not in script or '--enable-universal_binary="${archs//;/,}"' not in script:
        fault("macos-deps.sh: wxWidgets is not built for arm64 and x86_64")
    if '--with-macosx-version-min="$MACOSX_DEPLOYMENT_TARGET"' not in script:
        fault("macos-deps.sh: wxWidgets is not built for the deployment target")
    if "--disable-shared" not in script:
        fault("macos-deps.sh: wxWidgets is not built as static libraries")


def check_plist(root):
    path = os.path.join(root, "packaging", "Info.plist.in")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"<key>LSMinimumSystemVersion</key>\s*<string>([^<]*)</string>", text)
    if not m or m.group(1) != DEPLOYMENT_TARGET:
        fault(f"Info.plist.in: LSMinimumSystemVersion is {m.group(1) if m else 'missing'}, not {DEPLOYMENT_TARGET}")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    check_workflow(root)
    check_plist(root)
    check_cmake(root)
    for text in faults:
        print(f"check-macos-workflow: {text}", file=sys.stderr)
    if not faults:
        print("check-macos-workflow: the macOS build holds to its points")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
