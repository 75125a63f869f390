#!/usr/bin/env python3
"""scripts/checks/check-macos-workflow.py passes the tree as it is and names each fault of a copy
changed in one place: a table of changes and the fault each must bring."""

import os
import runpy
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(SOURCE, "scripts", "checks", "check-macos-workflow.py")
# The check's functions, called in this process: a run each would start Python again.
check = runpy.run_path(CHECK, run_name="check_macos_workflow")
WORKFLOW = ".github/workflows/macos.yml"

# (what changes, file, text replaced, replacement, the fault expected as a regular expression)
CASES = [
    ("YAML that does not parse", WORKFLOW, "jobs:\n", "jobs: [\n", "macos.yml"),
    ("an older deployment target", WORKFLOW, 'MACOSX_DEPLOYMENT_TARGET: "11.0"',
     'MACOSX_DEPLOYMENT_TARGET: "10.15"', "MACOSX_DEPLOYMENT_TARGET is '10.15'"),
    ("arm64 alone", WORKFLOW, 'ARCHITECTURES: "arm64;x86_64"', 'ARCHITECTURES: "arm64"',
     "ARCHITECTURES is 'arm64'"),
    ("wxWidgets from Homebrew", WORKFLOW, "brew install cmake", "brew install wxwidgets cmake",
     "wxwidgets comes from Homebrew"),
    ("no JSON library for the tests", WORKFLOW, " nlohmann-json", "",
     "the JSON library the tests need"),
    ("no cache", WORKFLOW, "actions/cache@v4", "actions/upload-artifact@v4", "caches the libraries"),
    ("no otool check", WORKFLOW, "otool -L", "otool -l", "otool -L"),
    ("no disk image", WORKFLOW, "cpack -G DragNDrop", "cpack -G ZIP", "no disk image"),
    ("signing without asking for the secrets", WORKFLOW,
     "if: env.HAVE_SIGNING == 'true'\n        env:\n          TARVIN_MACOS_SIGN_IDENTITY",
     "env:\n          TARVIN_MACOS_SIGN_IDENTITY", "'Sign the disk image' signs or notarizes"),
    ("a GNU linker flag in the workflow", WORKFLOW, "-DTARVIN_WITH_JACK=OFF",
     '-DTARVIN_WITH_JACK=OFF -DCMAKE_EXE_LINKER_FLAGS="-Wl,--as-needed"', "GNU-only linker flag --as-needed"),
    ("wxWidgets for one architecture", "scripts/macos/macos-deps.sh", 'archs="arm64;x86_64"', 'archs="arm64"',
     "not built for arm64 and x86_64"),
    ("Info.plist's old minimum", "packaging/Info.plist.in", "<string>11.0</string>",
     "<string>10.13</string>", "LSMinimumSystemVersion is 10.13"),
    ("--as-needed for every system", "bench/CMakeLists.txt", "if(NOT APPLE)\n", "if(TRUE)\n",
     r"bench/CMakeLists.txt:\d+: --as-needed"),
    ("relro in a branch that Apple may take", "CMakeLists.txt", "set(CMAKE_CXX_STANDARD_REQUIRED ON)\n",
     "set(CMAKE_CXX_STANDARD_REQUIRED ON)\nif(UNIX)\n  add_link_options(LINKER:-z,relro)\nendif()\n",
     "-z,relro: a GNU-only linker flag"),
    ("DEB on Apple", "packaging/macos/package.cmake", "set(CPACK_GENERATOR DragNDrop)",
     "set(CPACK_GENERATOR DEB)", "Apple: CPack's generator may be DEB"),
    ("Apple falling through to the Debian package", "CMakeLists.txt",
     "  include(packaging/macos/package.cmake)\n  return()\n", "  include(packaging/macos/package.cmake)\n",
     "Apple: CPack's generator may be DEB DragNDrop"),
    ("no installer on Windows", "packaging/windows/package.cmake", "set(CPACK_GENERATOR NSIS ZIP)",
     "set(CPACK_GENERATOR ZIP)", "Windows: CPack's generator may be ZIP"),
]

# Changes that keep the build's points: each must pass.
HARMLESS = [
    ("a GNU flag kept from Apple by a branch", "CMakeLists.txt", "set(CMAKE_CXX_STANDARD_REQUIRED ON)\n",
     "set(CMAKE_CXX_STANDARD_REQUIRED ON)\nif(CMAKE_SYSTEM_NAME STREQUAL \"Linux\")\n"
     "  add_link_options(-Wl,-z,relro,-z,now)\nelseif(APPLE)\n  add_link_options(-dead_strip)\nendif()\n"),
    ("a GNU flag kept from Apple by a generator expression", "CMakeLists.txt",
     "set(CMAKE_CXX_STANDARD_REQUIRED ON)\n",
     "set(CMAKE_CXX_STANDARD_REQUIRED ON)\nadd_link_options($<$<PLATFORM_ID:Linux>:-Wl,--as-needed>)\n"),
    ("a GNU flag in a comment", "bench/CMakeLists.txt", "if(NOT APPLE)\n", "# -Wl,--gc-sections\nif(NOT APPLE)\n"),
]


def not_read(folder, names):
    """What the check never reads: sources, images, fixtures."""
    kept = (".txt", ".cmake", ".in", ".yml", ".sh")
    return [n for n in names if not os.path.isdir(os.path.join(folder, n)) and not n.endswith(kept)]


class CheckMacosWorkflow(unittest.TestCase):
    def run_check(self, changes=()):
        with tempfile.TemporaryDirectory() as tree:
            for name in ("CMakeLists.txt", "bench", "cli", "tools", "tests", "platform", "packaging",
                         "scripts", ".github"):
                source = os.path.join(SOURCE, name)
                if os.path.isdir(source):
                    shutil.copytree(source, os.path.join(tree, name), ignore=not_read)
                elif os.path.exists(source):
                    shutil.copy(source, tree)
            for file, old, new in changes:
                path = os.path.join(tree, file)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                self.assertIn(old, text, f"{file} no longer holds the text this case changes")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text.replace(old, new))
            faults = check["faults"]
            faults.clear()
            for part in ("check_workflow", "check_plist", "check_cmake"):
                check[part](tree)
            return (1 if faults else 0), "\n".join(faults)

    def test_the_tree_passes(self):
        done = subprocess.run([sys.executable, CHECK, SOURCE], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(self.run_check(), (0, ""))

    def test_each_fault_is_named(self):
        for what, file, old, new, expected in CASES:
            with self.subTest(what):
                status, said = self.run_check([(file, old, new)])
                self.assertEqual(status, 1)
                self.assertRegex(said, expected)

    def test_guarded_flags_pass(self):
        for what, file, old, new in HARMLESS:
            with self.subTest(what):
                self.assertEqual(self.run_check([(file, old, new)]), (0, ""))


if __name__ == "__main__":
    unittest.main()
