#!/usr/bin/python3
r"""Reads a running program's window as a screen reader meets it, through AT-SPI.

  accessible_tree.py tree PROGRAM
      One line per object of PROGRAM's window that is showing, menus left out, in the
      tree's order: depth, role, name, description and value (the current value of an
      object that has one, else empty), apart by tabs; a tab, a line end or a backslash
      in them is written \t, \n or \\.
  accessible_tree.py focused PROGRAM
      One line for the object of PROGRAM that has the keyboard focus: its role, name and
      text (what a text object holds, else empty), apart by tabs and escaped as above;
      nothing when none has it.
  accessible_tree.py watch-focus PROGRAM SECONDS ROLE
      Prints "listening" once it listens, then "<role> | <name>" for each object of PROGRAM
      that gains the focus, as a screen reader hears it, until one of ROLE does or for at
      most SECONDS. GTK reports a combo box so while the button inside it has the focus.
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


def text_of(obj):
    try:
        text = obj.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, text.characterCount)


def find_focused(obj):
    if obj.getState().contains(pyatspi.STATE_FOCUSED):
        return obj
    for child in obj:
        if child is not None:
            found = find_focused(child)
            if found is not None:
                return found
    return None


def focused(program):
    app = find_application(program)
    if app is None:
        print("no application %s" % program, file=sys.stderr)
        return 1
    for window in app:
        found = find_focused(window)
        if found is not None:
            fields = [found.getRoleName(), found.name, text_of(found)]
            print("\t".join(escaped(field) for field in fields))
            break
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


def watch_focus(program, seconds, role):
    loop = GLib.MainLoop()

    def on_focus(event):
        if event.type.startswith("object:state-changed") and not event.detail1:
            return
        source = event.source
        try:
            if source.getApplication().name != program:
                return
            print("%s | %s" % (source.getRoleName(), source.name), flush=True)
            if source.getRoleName() == role:
                loop.quit()
        except Exception:  # the object may be gone already
            return

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused", "focus:")
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    print("listening", flush=True)
    loop.run()
    return 0


def main(args):
    if len(args) == 2 and args[0] == "tree":
        return tree(args[1])
    if len(args) == 2 and args[0] == "focused":
        return focused(args[1])
    if len(args) == 4 and args[0] == "watch-focus":
        return watch_focus(args[1], float(args[2]), args[3])
    if len(args) == 4 and args[0] == "watch":
        return watch(args[1], float(args[2]), args[3])
    print(__doc__, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
