#!/usr/bin/env python3
"""The desktop program as a screen reader sees it, through AT-SPI.

Usage: screen_reader_check.py PROGRAM PROJECT FILE_TO_REMOVE TOO_BIG_PROJECT BIG_PROJECT [SLOWED...]

Runs in an X session with its own D-Bus session and accessibility bus
(scripts/screen-reader-session.sh). Starts PROGRAM on PROJECT, reads what a
screen reader would read of each window, drives it with the keyboard
(xdotool), and exits non-zero naming every fault it found. Then, on
TOO_BIG_PROJECT, F9 must be refused at once; on BIG_PROJECT (31 files of
1,860,623,035 bytes in all), run under the command SLOWED, the Compiler
window's numbers are read while it compiles and while it extracts the files
again.
"""

import os
import signal
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import run_numbers  # noqa: E402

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
    program, project, to_remove, too_big, big = sys.argv[1:6]
    # Run before the program on the big project, so that its numbers can be read mid-run.
    slowed = sys.argv[6:]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    runs = [([program, project], lambda: check_windows(to_remove)),
            ([program, too_big], lambda: too_big_refused(too_big))]
    if big != "-":  # "-": the disk had no room for the big run
        runs.append((slowed + [program, big], lambda: big_run_read_back(big)))
    for command, check in runs:
        app_process = subprocess.Popen(command, env=env)
        try:
            check()
        finally:
            stop(app_process)
    return 1 if faults else 0


def stop(process):
    # Under strace the program is strace's child, which strace would leave running.
    try:
        with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as children:
            for pid in children.read().split():
                os.kill(int(pid), signal.SIGKILL)
    except OSError:
        pass
    process.kill()
    process.wait()


def check_windows(to_remove):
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


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except Exception:
        return ""


def project_window(project):
    title = "Ravelbox - " + os.path.basename(project)
    return wait_for(lambda: window(title), "no window titled %r on the bus" % title)


def resource_of(project):
    with open(project, newline="") as lines:
        return lines.readline().rstrip("\r\n")


def closed_with_enter(title):
    key("Return")
    wait_for(lambda: None if window(title) else True, "Enter did not close the %s window" % title)


def too_big_refused(project):
    """F9 on a project over the resource's limit: refused before anything is written."""
    project_window(project)
    key("F9")
    message = "larger than 2147483647 bytes"
    wait_for(lambda: find(application(), lambda n: role(n) == "label" and message in n.name),
             "F9 on a project over the limit showed no error box saying it")
    compiler = wait_for(lambda: window("Compiler"), "the refused compile showed no Compiler window")
    log = text_of(find(compiler, lambda n: n.name == "Compile log"))
    if "Fatal error: the resource file would be larger than 2147483647 bytes!" not in log or "Creating" in log:
        fault("the log of the refused compile is not the refusal alone: %r" % log)
    if os.path.exists(resource_of(project)):
        fault("the refused compile wrote its resource")
    print("a project over the limit: refused at once, told in the error box and the log, nothing written")
    key("Return")
    closed_with_enter("Compiler")


def read_run(compiler, verb):
    """The progress numbers as they change until the run is over, checked; returns the log."""
    # During a run the program answers a tenth of a second late, so only the
    # window's own children are searched, not the whole tree.
    def child(name):
        return next((node for node in safe_children(compiler) if node.name == name), None)

    numbers = wait_for(lambda: child("Progress numbers"), "the Compiler window has no progress numbers")
    ok = wait_for(lambda: child("OK"), "the Compiler window has no OK")
    shown = []
    end = time.time() + 240
    while time.time() < end:
        over = has(ok, pyatspi.STATE_ENABLED)
        text = numbers.description
        if not shown or shown[-1] != text:
            shown.append(text)
        if over:
            break
        time.sleep(0.2)
    for text in shown:
        print("  read: " + text)
    for text in run_numbers.faults(shown, verb):
        fault(text)
    return text_of(find(compiler, lambda n: n.name == "Compile log"))


def big_run_read_back(project):
    """A compile just under the limit read while it runs, then its files extracted again."""
    main_window = project_window(project)
    resource = resource_of(project)
    key("F9")
    compiler = wait_for(lambda: window("Compiler"), "F9 showed no Compiler window")
    log = read_run(compiler, "Compiling")
    if not log.rstrip().endswith("Compilation succeeded."):
        fault("the big compile's log does not end with its success: %r" % log[-200:])
    if not os.path.exists(resource) or os.path.getsize(resource) != run_numbers.TOTAL:
        fault("the big compile did not write a resource of 1,860,623,035 bytes")
    print("compiled 1,860,623,035 bytes, the numbers read back while it ran")
    closed_with_enter("Compiler")

    # Project > Extract Files... into a folder of its own, typed into the folder dialog.
    folder = os.path.join(os.path.dirname(project), "extracted")
    os.mkdir(folder)
    try:
        main_window.queryComponent().grabFocus()
        key("alt+p")
        key("x")
        wait_for(lambda: window("Extract Files Into"), "Project > Extract Files... showed no folder dialog")
        subprocess.run(["xdotool", "type", "--delay", "20", folder], check=True)
        # The first Return may only take the name the completer offers.
        for _ in range(3):
            if not window("Extract Files Into"):
                break
            key("Return")
            time.sleep(0.5)
        compiler = wait_for(lambda: window("Compiler"), "the extract showed no Compiler window")
        log = read_run(compiler, "Extracting files")
        if not log.rstrip().endswith("31 files, 1,860,623,035 bytes"):
            fault("the extract's log does not end with its summary: %r" % log[-200:])
        if len(os.listdir(folder)) != 31:
            fault("the extract wrote %d files, not 31" % len(os.listdir(folder)))
        print("extracted 31 files, the numbers read back while it ran, the summary last in the log")
        closed_with_enter("Compiler")
    finally:
        # 1.8 GB each: gone as soon as they are checked.
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        if os.path.exists(resource):
            os.remove(resource)


if __name__ == "__main__":
    sys.exit(main())
