#!/usr/bin/env python3
"""Round trip of the PDDL writer over the PDDL benchmark pairs, with VAL.

For every pair (instances 1-2 by default) it parses the domain and problem,
writes them with ridaz_dump_pddl, parses the written texts, and writes them
again: the two writes must be equal but for the prefixes that the PDDL front
end gives to the names of actions ("action_") and parameters ("_param_"),
added once more by the second read. VAL (`Validate -t 0.001` with an empty
plan) must then read the first written pair: it reports a refused text as an
error before it looks at the plan. The write time and the growth of the peak
memory while writing are measured in the child that writes.

    PYTHONPATH=build/bindings/python python3 bench/pddl_roundtrip.py \\
        --val /path/to/Validate [--instances 1-2] [--domains NAME] [--keep DIR]

Pairs that the writer refuses (durations that are not constants, for one) are
listed with the writer's message and not counted as written. VAL is a
measuring tool here, never a dependency of the library.
"""
import argparse
import concurrent.futures
import json
import pathlib
import re
import resource
import subprocess
import sys
import tempfile
import time

DEFAULT_BENCHMARKS = pathlib.Path(__file__).resolve().parent / ".." / ".." / "shared" / \
    "benchmarks" / "pddl"


# ---- Child: parse, write, parse, write ------------------------------------

def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def prefixed_once_more(text):
    """The text with the front end's prefixes added once more to every name
    of an action and of a parameter (not to ?duration)."""
    text = text.replace("(:durative-action ", "(:durative-action action_")
    return re.sub(r"\?(?!duration\b)", "?_param_", text)


def roundtrip_command(domain, problem, out):
    """Prints one JSON line: the outcome of the round trip of one pair."""
    import pyozrel
    import _pyozrel as m
    out = pathlib.Path(out)
    first = (out / "domain-1.pddl", out / "problem-1.pddl")
    second = (out / "domain-2.pddl", out / "problem-2.pddl")
    result = {"written": False}
    env = m.ridaz_env_new()
    try:
        parsed = m.ridaz_parse_pddl(env, domain, problem)
        before = peak_mb()
        start = time.perf_counter()
        m.ridaz_dump_pddl(parsed, str(first[0]), str(first[1]))
        result["seconds"] = time.perf_counter() - start
        result["peak_growth_mb"] = peak_mb() - before
        result["written"] = True
        again = m.ridaz_parse_pddl(env, str(first[0]), str(first[1]))
        m.ridaz_dump_pddl(again, str(second[0]), str(second[1]))
        result["equal"] = all(prefixed_once_more(a.read_text()) == b.read_text()
                              for a, b in zip(first, second))
    except pyozrel.RidazError as e:
        result["error"] = str(e).splitlines()[0]
    print(json.dumps(result))
    return 0


# ---- Parent -----------------------------------------------------------------

def val_reads(validate, domain, problem, work):
    """Whether VAL reads the pair: it checks the (empty) plan only then."""
    plan = work / "empty.plan"
    plan.write_text("")
    done = subprocess.run([validate, "-t", "0.001", str(domain), str(problem), str(plan)],
                          capture_output=True, text=True, timeout=120)
    out = done.stdout + done.stderr
    readable = done.returncode in (0, 1) and "Checking plan" in out and "Error" not in out
    return readable, " | ".join(l for l in out.splitlines() if l.strip())[:200]


def check_pair(job):
    directory, index, validate, work, timeout = job
    domain = directory / "domain.pddl"
    if not domain.exists():
        domain = directory / ("domain-%d.pddl" % index)
    problem = directory / ("instance-%d.pddl" % index)
    label = "%s/%d" % (directory.name, index)
    out = work / ("%s-%d" % (directory.name, index))
    out.mkdir(parents=True, exist_ok=True)
    try:
        done = subprocess.run([sys.executable, __file__, "--roundtrip", str(domain), str(problem),
                               str(out)], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return label, {"written": False, "error": "timeout"}
    if done.returncode != 0 or not done.stdout.strip():
        lines = done.stderr.strip().splitlines()
        return label, {"written": False, "error": "crash: " + (lines[-1] if lines else "")}
    result = json.loads(done.stdout.strip().splitlines()[-1])
    if result["written"] and validate:
        result["val"], result["val_text"] = val_reads(validate, out / "domain-1.pddl",
                                                      out / "problem-1.pddl", out)
    return label, result


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--roundtrip":
        return roundtrip_command(*sys.argv[2:5])
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--val", help="path of VAL's Validate program (no VAL check without)")
    parser.add_argument("--benchmarks", type=pathlib.Path, default=DEFAULT_BENCHMARKS)
    parser.add_argument("--instances", default="1-2", help="first-last instance numbers")
    parser.add_argument("--domains", default="", help="only directories whose name has this")
    parser.add_argument("--timeout", type=float, default=300, help="seconds per pair")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--keep", type=pathlib.Path, help="folder for the written texts")
    args = parser.parse_args()
    first, last = (int(x) for x in args.instances.split("-"))
    work = args.keep or pathlib.Path(tempfile.mkdtemp(prefix="pddl-roundtrip-"))
    work.mkdir(parents=True, exist_ok=True)
    directories = sorted(d for d in args.benchmarks.iterdir()
                         if d.is_dir() and args.domains in d.name)
    jobs = [(d, i, args.val, work, args.timeout)
            for d in directories for i in range(first, last + 1)]
    pairs = written = equal = read_by_val = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for label, r in pool.map(check_pair, jobs):
            pairs += 1
            if not r["written"]:
                print("%-66s not written: %s" % (label, r.get("error", "")), flush=True)
                continue
            written += 1
            equal += bool(r.get("equal"))
            read_by_val += bool(r.get("val"))
            notes = []
            if "error" in r:
                notes.append("second parse or write failed: " + r["error"])
            elif not r["equal"]:
                notes.append("WRITES DIFFER")
            if args.val and not r.get("val"):
                notes.append("VAL REFUSES: " + r.get("val_text", ""))
            print("%-66s write %6.3f s, peak +%6.1f MB %s" % (
                label, r["seconds"], r["peak_growth_mb"], " ".join(notes) or "ok"), flush=True)
    print("\npairs %d, written %d, round trip equal %d / %d, VAL reads %s / %d" % (
        pairs, written, equal, written, read_by_val if args.val else "-", written))
    print("Texts kept in %s" % work)
    return 0 if equal == written and (not args.val or read_by_val == written) else 1


if __name__ == "__main__":
    sys.exit(main())
