#!/usr/bin/python3
r"""Reads a running program's window as a screen reader meets it, through AT-SPI.

  accessible_tree.py tree PROGRAM
      One line per object of PROGRAM's window that is showing, menus left out, in the
      tree's order: depth, role, name, description and value (the current value of an
      object that has one, else empty), apart by tabs; a tab, a line end or a backslash
      in them is written \t, \n or \\.
  accessible_tree.py watch PROGRAM SECONDS TEXT
      Prints "listening" once it listens, then "<role> | <name>" for each change of an
      object's name in PROGRAM, until a name equal to TEXT or for at most SECONDS.
"""
import sys

import pyatspi
from gi.repository import GLib


def find_application(program):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == program:
            return app
    return None


def value_of(obj):
    try:
        return "%g" % obj.queryValue().currentValue
    except NotImplementedError:
        return ""


def escaped(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def print_tree(obj, depth):
    if obj.getRole() in (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU):
        return
    if not obj.getState().contains(pyatspi.STATE_SHOWING):
        return
    fields = [str(depth), obj.getRoleName(), obj.name, obj.description, value_of(obj)]
    print("\t".join(escaped(field) for field in fields))
    for child in obj:
        print_tree(child, depth + 1)


def tree(program):
    app = find_application(program)
    if app is None:
        print("no application %s" % program, file=sys.stderr)
        return 1
    for window in app:
        print_tree(window, 0)
    return 0


def watch(program, seconds, text):
    loop = GLib.MainLoop()

    def on_name(event):
        source = event.source
        try:
            if source.getApplication().name != program:
                return
            print("%s | %s" % (source.getRoleName(), event.any_data), flush=True)
        except Exception:  # the object may be gone already
            return
        if event.any_data == text:
            loop.quit()

    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    print("listening", flush=True)
    loop.run()
    return 0


def main(args):
    if len(args) == 2 and args[0] == "tree":
        return tree(args[1])
    if len(args) == 4 and args[0] == "watch":
        return watch(args[1], float(args[2]), args[3])
    print(__doc__, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
