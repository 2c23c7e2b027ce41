#!/usr/bin/env python3
"""The desktop program as a screen reader sees it, through AT-SPI.

Usage: screen_reader_check.py PROGRAM PROJECT FILE_TO_REMOVE

Runs in an X session with its own D-Bus session and accessibility bus
(scripts/screen-reader-session.sh). Starts PROGRAM on PROJECT, reads what a
screen reader would read of each window, drives it with the keyboard
(xdotool), and exits non-zero naming every fault it found.
"""

import os
import subprocess
import sys
import time

import pyatspi

faults = []


def fault(text):
    print("FAIL: " + text, file=sys.stderr)
    faults.append(text)


def wait_for(find, what, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    fault(what)
    raise SystemExit(1)


def safe_children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    children = []
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            children.append(child)
    return children


def walk(node, depth=0):
    yield node
    if depth < 14:
        for child in safe_children(node):
            yield from walk(child, depth + 1)


def has(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in safe_children(desktop):
        if app.name == "Ravelbox":
            return app
    return None


def window(title):
    app = application()
    if app is None:
        return None
    for top in safe_children(app):
        if top.name == title and has(top, pyatspi.STATE_SHOWING):
            return top
    return None


def find(root, predicate):
    for node in walk(root):
        if predicate(node):
            return node
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)
    time.sleep(0.3)


def focused(root):
    return find(root, lambda n: has(n, pyatspi.STATE_FOCUSED))


def main():
    program, project, to_remove = sys.argv[1:4]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    app_process = subprocess.Popen([program, project], env=env)
    try:
        check(to_remove)
    finally:
        app_process.kill()
    return 1 if faults else 0


def check(to_remove):
    main_window = wait_for(lambda: window("Ravelbox - game.rsc"), "the main window never showed on the bus")
    # Wait until the list holds its rows.
    wait_for(lambda: find(main_window, lambda n: role(n) == "table cell" and n.name.endswith("click.wav")),
             "the list's rows are not exposed")

    # Every focusable control on screen has a name of its own.
    names = {}
    for node in walk(main_window):
        if role(node) in ("table cell", "table column header", "menu item", "popup menu"):
            continue
        if has(node, pyatspi.STATE_FOCUSABLE) and has(node, pyatspi.STATE_SHOWING):
            if not node.name:
                fault("a focusable %s has no name" % role(node))
            elif node.name in names:
                fault("two focusable controls are both named %r (%s, %s)" % (node.name, names[node.name], role(node)))
            else:
                names[node.name] = role(node)
    for wanted in ("Files", "Choose the resource file", "Choose the script"):
        if wanted not in names:
            fault("no focusable control is named %r; named: %s" % (wanted, sorted(names)))

    # The list, once it has the keyboard, reads a row at once.
    file_list = find(main_window, lambda n: n.name == "Files" and has(n, pyatspi.STATE_FOCUSABLE))
    if file_list is not None:
        file_list.queryComponent().grabFocus()
        time.sleep(0.5)
        current = find(file_list, lambda n: role(n) == "table cell" and has(n, pyatspi.STATE_FOCUSED))
        if current is None:
            fault("entering the file list gives no current row")

    # The status bar is a status region with its text.
    status = find(main_window, lambda n: role(n) == "status bar")
    if status is None or status.name != "Status":
        fault("the status bar is not exposed as one named Status")
    elif not any("files" in child.name for child in walk(status)):
        fault("the status bar does not expose its text")

    # The generated block is read line by line.
    key("alt+p")
    key("b")
    block_window = wait_for(lambda: window("Script Block"), "Project > Script Block showed no window")
    block = find(block_window, lambda n: n.name == "Generated block")
    if block is None:
        fault("the Script Block's text is not named 'Generated block'")
    else:
        text = block.queryText()
        before = text.caretOffset
        key("ctrl+Home")
        key("Down")
        if text.caretOffset <= 0 or text.caretOffset == before and before <= 0:
            fault("the arrow keys do not move a caret in the generated block (caret %d)" % text.caretOffset)
    key("Escape")

    # A compile's outcome is said with the button that takes the focus.
    key("F9")
    compiler = wait_for(lambda: window("Compiler"), "F9 showed no Compiler window")
    ok = wait_for(lambda: find(compiler, lambda n: role(n) == "push button" and n.name == "OK" and
                               has(n, pyatspi.STATE_ENABLED)), "the compile did not finish")
    if "Compilation succeeded." not in ok.description:
        fault("the OK button does not tell the outcome: %r" % ok.description)
    log = find(compiler, lambda n: n.name == "Compile log")
    if log is None:
        fault("the log is not named 'Compile log'")
    if find(compiler, lambda n: role(n) == "progress bar" and n.name) is None:
        fault("the progress bar has no name")
    key("Return")
    wait_for(lambda: None if window("Compiler") else True, "OK did not close the Compiler window")

    # Undo of a removal gives the focus back to the row it restored.
    file_list.queryComponent().grabFocus()
    key("End")
    key("Delete")
    key("ctrl+z")
    time.sleep(0.5)
    current = find(file_list, lambda n: role(n) == "table cell" and has(n, pyatspi.STATE_FOCUSED))
    if current is None or not current.name.endswith("click.wav"):
        fault("after Undo of a removal the focus is on %r, not the restored row" % (current.name if current else None))

    # A missing file's row says so.
    os.remove(to_remove)
    # The window checks its files again when it is activated: About takes the
    # focus and gives it back.
    key("alt+h")
    key("a")
    wait_for(lambda: find(application(), lambda n: role(n) == "link"), "About shows no link to a screen reader")
    key("Escape")
    missing_name = os.path.basename(to_remove)
    wait_for(lambda: find(main_window, lambda n: role(n) == "table cell" and n.name.endswith(missing_name) and
                          "missing" in n.description.lower()),
             "the missing file's row does not say 'missing' to a screen reader", timeout=15)


if __name__ == "__main__":
    sys.exit(main())
