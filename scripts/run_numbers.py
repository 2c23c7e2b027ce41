#!/usr/bin/env python3
"""Checks the progress numbers read from a Compiler window during a run of the
big project (scripts/xvfb-session.sh, big_files): 31 files, 1,860,623,035
bytes.

Usage: run_numbers.py VERB < NUMBERS
VERB is "Compiling" or "Extracting files"; NUMBERS, the texts read in turn,
one a line, the last read once the run was over. Prints what it read and each
fault; exits non-zero on a fault. The screen reader session imports faults().
"""

import re
import sys

TOTAL = 1860623035
FILES = 31


def faults(shown, verb):
    """What is wrong with the texts shown in turn during a run, the last one at its end."""
    found = []
    running = re.compile(r"^%s: ([\d,]+) of 1,860,623,035 bytes \((\d+)%%\), file (\d+) of 31(, about .+ left)?$"
                         % verb)
    done_before = 0
    mid_run = with_time_left = 0
    for text in shown[:-1]:
        match = running.match(text)
        if not match:
            if text != verb + "...":
                found.append("the numbers read %r during the run" % text)
            continue
        done, percent, file = int(match.group(1).replace(",", "")), int(match.group(2)), int(match.group(3))
        if done < done_before or percent != done * 100 // TOTAL or not 1 <= file <= FILES:
            found.append("the numbers do not add up: %r" % text)
        done_before = done
        if 0 < done < TOTAL:
            mid_run += 1
            with_time_left += match.group(4) is not None
    if not mid_run:
        found.append("the %s run was never read with part of its bytes done" % verb)
    if not with_time_left:
        found.append("the %s run never told the time left" % verb)
    final = "%s: 1,860,623,035 of 1,860,623,035 bytes (100%%), file 31 of 31" % verb
    if not shown or shown[-1] != final:
        found.append("the numbers at the end of the run read %r, not %r" % (shown[-1] if shown else None, final))
    return found


if __name__ == "__main__":
    read = [line.rstrip("\n") for line in sys.stdin]
    for line in read:
        print("  read: " + line)
    wrong = faults(read, sys.argv[1])
    for text in wrong:
        print("FAIL: " + text)
    sys.exit(1 if wrong else 0)
