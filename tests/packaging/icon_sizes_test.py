#!/usr/bin/env python3
"""The Windows icon holds every size Windows asks for at 100 to 250% scaling, the macOS icon
made by packaging/make-icns.cmake every size Finder and the Dock draw, and the icon theme's PNGs
for Linux (given as the first argument: the build's icons/hicolor folder, or an installed one)
are the sizes their folders name."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ICO = os.path.join(SOURCE, "packaging", "windows", "tarvin-updater.ico")
SVG = os.path.join(SOURCE, "packaging", "tarvin-updater.svg")
MAKE_ICNS = os.path.join(SOURCE, "packaging", "make-icns.cmake")
HICOLOR = None  # set from the command line

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# The element types of an .icns and the pixels each holds (Apple's icns format).
ICNS_SIZES = {b"is32": 16, b"icp4": 16, b"il32": 32, b"icp5": 32, b"ic11": 32, b"ih32": 48, b"ic12": 64,
              b"it32": 128, b"ic07": 128, b"ic08": 256, b"ic13": 256, b"ic09": 512, b"ic14": 512,
              b"ic10": 1024}


def png_size(data):
    if not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def ico_entries(data):
    """(width, height, bits per pixel, the image's own width and height, is PNG) of each image."""
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    assert (reserved, kind) == (0, 1), "not an icon file"
    entries = []
    for i in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        image = data[offset:offset + size]
        assert len(image) == size, "image %d runs past the file's end" % i
        if image.startswith(PNG_SIGNATURE):
            own = png_size(image)
            is_png = True
        else:  # a BITMAPINFOHEADER, twice as high for the mask
            own_width, own_height = struct.unpack("<ii", image[4:12])
            own = (own_width, own_height // 2)
            is_png = False
        entries.append((width or 256, height or 256, bits, own, is_png))
    return entries


def icns_sizes(data):
    assert data[:4] == b"icns", "not an icns file"
    assert struct.unpack(">I", data[4:8])[0] == len(data), "the icns header's length is not the file's"
    sizes, offset = set(), 8
    while offset < len(data):
        kind, length = data[offset:offset + 4], struct.unpack(">I", data[offset + 4:offset + 8])[0]
        assert length >= 8, "an element of length %d" % length
        if kind in ICNS_SIZES:
            sizes.add(ICNS_SIZES[kind])
        offset += length
    return sizes


class WindowsIcon(unittest.TestCase):
    def test_every_size_windows_asks_for_once_each_in_full_colour(self):
        with open(ICO, "rb") as f:
            entries = ico_entries(f.read())
        self.assertEqual([e[0] for e in entries], [16, 20, 24, 32, 40, 48, 64, 256])
        for width, height, bits, own, is_png in entries:
            with self.subTest(size=width):
                self.assertEqual((width, height), own, "the directory's size is not the image's")
                self.assertEqual(bits, 32)
                # Windows reads the large one as PNG, and a BMP at 256 would be most of the file.
                self.assertEqual(is_png, width == 256)


@unittest.skipUnless(shutil.which("rsvg-convert") and (shutil.which("png2icns") or shutil.which("iconutil")),
                     "make-icns.cmake needs rsvg-convert and png2icns or iconutil")
class MacIcon(unittest.TestCase):
    def test_every_size_finder_and_the_dock_draw(self):
        with tempfile.TemporaryDirectory() as work:
            icns = os.path.join(work, "tarvin-updater.icns")
            subprocess.run(["cmake", "-DSVG=" + SVG, "-DOUTPUT=" + icns, "-DWORK=" + work, "-P", MAKE_ICNS],
                           check=True, stdout=subprocess.DEVNULL)
            with open(icns, "rb") as f:
                sizes = icns_sizes(f.read())
        self.assertLessEqual({16, 32, 128, 256, 512}, sizes)


class LinuxIconTheme(unittest.TestCase):
    def test_each_folder_holds_its_size(self):
        if not HICOLOR:
            self.skipTest("no icons/hicolor folder given")
        folders = sorted((name for name in os.listdir(HICOLOR) if name != "scalable"),
                         key=lambda name: int(name.split("x")[0]))
        self.assertEqual(folders, ["%dx%d" % (s, s) for s in (16, 24, 32, 48, 64, 128, 256, 512)])
        for folder in folders:
            with self.subTest(folder=folder):
                with open(os.path.join(HICOLOR, folder, "apps", "tarvin-updater.png"), "rb") as f:
                    size = png_size(f.read(24))
                self.assertEqual("%dx%d" % size, folder)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        HICOLOR = sys.argv.pop(1)
    unittest.main()
