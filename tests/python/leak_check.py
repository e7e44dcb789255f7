#!/usr/bin/env python3
"""Runs a command under LeakSanitizer and fails on the leaks that are ours.

    leak_check.py LOG_DIR PRELOAD -- COMMAND...

COMMAND runs with PRELOAD (the sanitizer runtime) preloaded; this script
itself runs without it.

The interpreter, which was not built for the sanitizers, leaves its own
allocations at exit; LeakSanitizer cannot tell them from the library's by
suppressions, since every one of our allocations also has interpreter frames
below it. So every process (the command and the interpreters it starts)
writes its report to LOG_DIR, and a leak counts when its allocation stack
holds a frame of the library or of the extension module. The interpreter's
own frames carry no frame pointers, so its leaks end at the allocator."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

OURS = re.compile(r"\((?:[^)]*/)?(?:libridaz\.so|_pyozrel[^/)]*\.so)\+0x[0-9a-f]+\)|"
                  r" in \S+ /[^ ]*/(?:src|bindings)/")


def leaks(report):
    """The leak blocks of one report, as lists of lines."""
    blocks, current = [], None
    for line in report.splitlines():
        if re.match(r"(Direct|Indirect) leak of", line):
            current = [line]
            blocks.append(current)
        elif current is not None and line.strip().startswith("#"):
            current.append(line)
        else:
            current = None
    return blocks


def main():
    log_dir = pathlib.Path(sys.argv[1])
    preload = sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    shutil.rmtree(log_dir, ignore_errors=True)
    log_dir.mkdir(parents=True)
    env = dict(os.environ)
    env["LD_PRELOAD"] = preload
    env["LSAN_OPTIONS"] = ":".join(filter(None, [
        env.get("LSAN_OPTIONS", ""), "exitcode=0", "log_path=%s" % (log_dir / "report")]))
    status = subprocess.run(command, env=env).returncode
    ours = 0
    for report in sorted(log_dir.iterdir()):
        text = report.read_text(errors="replace")
        if "ERROR: AddressSanitizer" in text or "runtime error:" in text:
            sys.stderr.write(text)
            ours += 1
        for block in leaks(text):
            if any(OURS.search(line) for line in block):
                sys.stderr.write("\n".join(block) + "\n\n")
                ours += 1
    if ours:
        sys.stderr.write("%d sanitizer finding(s) of the library\n" % ours)
    return status or (1 if ours else 0)


if __name__ == "__main__":
    sys.exit(main())
