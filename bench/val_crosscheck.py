#!/usr/bin/env python3
"""Cross-checks the library's time-triggered plan validator against VAL.

For every PDDL benchmark pair (instances 1-5 by default) it asks ZOvezud for a
plan, schedules it as a time-triggered plan, and validates that plan and a few
deliberately broken copies twice: with ridaz_ttplan_validate and with VAL's
`Validate -t <plan epsilon>` on the same domain and problem files. Every pair
of answers that differ is listed with the two texts; the summary counts them
per kind of plan.

    PYTHONPATH=build/bindings/python python3 bench/val_crosscheck.py /path/to/Validate

Broken copies, each made from the schedule when it has a step to break:
  separation-0   a step moved back to the end of a step it follows, so that
                 it starts at the very instant its predecessor's effects happen
  wrong-duration the longest step's duration plus 1
  unknown-action an extra step of an action the domain does not declare
  closer-than-eps a step moved to a tenth of the epsilon after that end

VAL is a measuring tool here, never a dependency of the library.
"""
import argparse
import concurrent.futures
import fractions
import os
import pathlib
import re
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_BENCHMARKS = HERE.parent.parent / "shared" / "benchmarks" / "pddl"
# VAL refuses the converted pairs of these (their domains name objects that
# only the converted problems declare); their original files are checked.
ORIGINAL_FOR_VAL = {
    "ipc-2008-openstacks-temporal-satisficing-strips",
    "ipc-2011-openstacks-temporal-satisficing",
    "ipc-2008-parc-printer-temporal-satisficing-strips",
}
STEP = re.compile(r"^\s*([0-9./]+)\s*:\s*([\w.]+)\((.*?)\)\s*(?:\[([0-9./]+)\])?\s*$")


# ---- Running the library in a child process ---------------------------

def library():
    import pyozrel  # noqa: F401  (registers the proxy classes)
    import _pyozrel
    return _pyozrel


def plan_command(domain, problem):
    """Child mode: prints ZOvezud's plan as an exact time-triggered plan, or
    nothing when there is none."""
    m = library()
    env = m.ridaz_env_new()
    m.ridaz_env_set_boolean_option(env, "rational-precision", 1)
    p = m.ridaz_parse_pddl(env, str(domain), str(problem))
    pot = m._ridaz_do_zovezud_planning(p)
    if m.ridaz_potplan_is_error(pot):
        return 0
    sys.stdout.write(m.ridaz_ttplan_get_string(m.ridaz_ttplan_from_potplan(pot)))
    return 0


def validate_command(domain, problem, plan):
    """Child mode: prints valid, invalid or error: <text> for our validator."""
    m = library()
    import pyozrel
    env = m.ridaz_env_new()
    try:
        p = m.ridaz_parse_pddl(env, str(domain), str(problem))
        answer = m.ridaz_ttplan_validate(p, m.ridaz_parse_ttplan(p, str(plan)))
        print("valid" if answer == 1 else "invalid")
    except pyozrel.RidazError as e:
        print("error: " + str(e).splitlines()[0])
    return 0


def child(args, timeout):
    try:
        done = subprocess.run([sys.executable, __file__] + args, capture_output=True, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "timeout"
    if done.returncode != 0:
        return None, "crash: " + done.stderr.strip().splitlines()[-1:][0] if done.stderr else "crash"
    return done.stdout, ""


# ---- Plans as steps ---------------------------------------------------

class Step:
    def __init__(self, start, action, args, duration):
        self.start, self.action, self.args, self.duration = start, action, args, duration

    def end(self):
        return self.start + self.duration


def read_steps(text):
    steps = []
    for line in text.splitlines():
        match = STEP.match(line)
        if not match:
            continue
        start, action, args, duration = match.groups()
        steps.append(Step(fractions.Fraction(start), action,
                          [a.strip() for a in args.split(",") if a.strip()],
                          fractions.Fraction(duration or "0")))
    return steps


def decimal(value):
    """An exact decimal text when there is one within 9 places."""
    for places in range(0, 10):
        scaled = value * 10 ** places
        if scaled.denominator == 1:
            n = scaled.numerator
            if places == 0:
                return str(n)
            sign = "-" if n < 0 else ""
            digits = str(abs(n)).rjust(places + 1, "0")
            return sign + digits[:-places] + "." + digits[-places:]
    return "%.9f" % float(value)


def ours_text(steps):
    return "".join("%s: %s(%s) [%s]\n" % (decimal(s.start), s.action, ", ".join(s.args),
                                          decimal(s.duration)) for s in steps)


def pddl_names(*files):
    """Our names (lower case, '-' read as '_') to the names the files use."""
    names = {}
    for f in files:
        for token in re.findall(r"[A-Za-z][\w\-]*", pathlib.Path(f).read_text()):
            names.setdefault(token.lower().replace("-", "_"), token)
    return names


def val_text(steps, names):
    lines = []
    for s in steps:
        action = s.action[len("action_"):] if s.action.startswith("action_") else s.action
        words = [names.get(w, w) for w in [action] + s.args]
        lines.append("%s: (%s) [%s]" % (decimal(s.start), " ".join(words), decimal(s.duration)))
    return "\n".join(lines) + "\n"


# ---- Broken copies ----------------------------------------------------

def copy(steps):
    return [Step(s.start, s.action, list(s.args), s.duration) for s in steps]


def moved_to_predecessor_end(steps, epsilon, gap):
    """A step that starts exactly epsilon after the end of a step it likely
    depends on (one sharing an argument, else any), moved to that end plus
    `gap`; the latest such step; None when no step is so placed."""
    def candidates(shared):
        for i in sorted(range(len(steps)), key=lambda i: -steps[i].start):
            for p in steps:
                if p.end() + epsilon == steps[i].start and (
                        not shared or set(p.args) & set(steps[i].args)):
                    yield i
    for i in list(candidates(True))[:1] or list(candidates(False))[:1]:
        broken = copy(steps)
        broken[i].start = steps[i].start - epsilon + gap
        return broken
    return None


def broken_copies(steps, epsilon):
    result = {}
    separated = moved_to_predecessor_end(steps, epsilon, fractions.Fraction(0))
    if separated is not None:
        result["separation-0"] = separated
    if steps:
        longer = copy(steps)
        longest = max(range(len(steps)), key=lambda i: steps[i].duration)
        longer[longest].duration += 1
        result["wrong-duration"] = longer
        unknown = copy(steps)
        unknown.append(Step(steps[-1].end() + epsilon, "no_such_action", [],
                            fractions.Fraction(1)))
        result["unknown-action"] = unknown
    close = moved_to_predecessor_end(steps, epsilon, epsilon / 10)
    if close is not None:
        result["closer-than-eps"] = close
    return result


# ---- One benchmark pair -----------------------------------------------

def val_answer(validate, tolerance, domain, problem, plan_file, timeout):
    try:
        done = subprocess.run([validate, "-t", decimal(tolerance), str(domain), str(problem),
                               str(plan_file)], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "error: timeout", ""
    out = done.stdout + done.stderr
    if "Plan valid" in out and done.returncode == 0:
        return "valid", out
    if "Bad plan description" in out or "Errors:" in out and "Plan failed" not in out:
        return "error: " + first_reason(out), out
    return "invalid", out


def first_reason(out):
    keep = [l.strip() for l in out.splitlines()
            if l.strip() and not l.startswith(("Checking", "Plan to", "Plan size", "Type-checking",
                                               "Plan Validation", "Failed plans", "Plan executed"))]
    return keep[0] if keep else "no text"


def refused(answer):
    return answer != "valid"


def check_pair(job):
    directory, index, validate, epsilon, tolerance, timeout, work = job
    domain = directory / "domain.pddl"
    if not domain.exists():
        domain = directory / ("domain-%d.pddl" % index)
    problem = directory / ("instance-%d.pddl" % index)
    val_domain, val_problem = domain, problem
    if directory.name in ORIGINAL_FOR_VAL:
        val_domain = directory / "original" / domain.name
        val_problem = directory / "original" / problem.name
    label = "%s/%d" % (directory.name, index)
    text, failure = child(["--plan", str(domain), str(problem)], timeout)
    if text is None:
        return label, [], "no plan (%s)" % failure
    steps = read_steps(text)
    if not steps:
        return label, [], "no plan"
    names = pddl_names(val_domain, val_problem)
    plans = {"planner": steps}
    plans.update(broken_copies(steps, epsilon))
    rows = []
    for kind, plan in plans.items():
        base = work / ("%s-%d-%s" % (directory.name, index, kind))
        ours_file = base.with_suffix(".ttplan")
        val_file = base.with_suffix(".val")
        ours_file.write_text(ours_text(plan))
        val_file.write_text(val_text(plan, names))
        ours, failure = child(["--validate", str(domain), str(problem), str(ours_file)], timeout)
        ours = ours.strip() if ours is not None else "error: " + failure
        val, out = val_answer(validate, tolerance, val_domain, val_problem, val_file, timeout)
        rows.append((kind, ours, val, "" if refused(ours) == refused(val) else first_reason(out),
                     str(ours_file), str(val_file)))
    return label, rows, ""


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--plan":
        return plan_command(*sys.argv[2:4])
    if len(sys.argv) >= 2 and sys.argv[1] == "--validate":
        return validate_command(*sys.argv[2:5])
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("validate", help="path of VAL's Validate program")
    parser.add_argument("--benchmarks", type=pathlib.Path, default=DEFAULT_BENCHMARKS)
    parser.add_argument("--instances", default="1-5", help="first-last instance numbers")
    parser.add_argument("--domains", default="", help="only directories whose name has this")
    parser.add_argument("--timeout", type=float, default=30, help="seconds per planner run")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--epsilon", default="0.01", help="the plan epsilon of the schedules")
    parser.add_argument("--tolerance", help="VAL's -t (default: the plan epsilon)")
    parser.add_argument("--work", type=pathlib.Path, help="folder for the plan files")
    args = parser.parse_args()
    first, last = (int(x) for x in args.instances.split("-"))
    epsilon = fractions.Fraction(args.epsilon)
    work = args.work or pathlib.Path(tempfile.mkdtemp(prefix="val-crosscheck-"))
    work.mkdir(parents=True, exist_ok=True)
    directories = sorted(d for d in args.benchmarks.iterdir()
                         if d.is_dir() and args.domains in d.name)
    tolerance = fractions.Fraction(args.tolerance or args.epsilon)
    jobs = [(d, i, args.validate, epsilon, tolerance, args.timeout, work)
            for d in directories for i in range(first, last + 1)]
    counts = {}
    disagreements = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for label, rows, note in pool.map(check_pair, jobs):
            if note:
                print("%-60s %s" % (label, note), flush=True)
                continue
            for kind, ours, val, reason, ours_file, val_file in rows:
                agree = refused(ours) == refused(val)
                total, same = counts.get(kind, (0, 0))
                counts[kind] = (total + 1, same + agree)
                print("%-60s %-16s ours=%-10s VAL=%-10s %s" % (
                    label, kind, ours[:40], val[:40], "" if agree else "DISAGREE"), flush=True)
                if not agree:
                    disagreements.append((label, kind, ours, val, reason, ours_file, val_file))
    print("\nSummary (plans compared, agreements) by kind:")
    for kind, (total, same) in sorted(counts.items()):
        print("  %-16s %4d %4d" % (kind, total, same))
    print("\nDisagreements: %d" % len(disagreements))
    for label, kind, ours, val, reason, ours_file, val_file in disagreements:
        print("  %s %s: ours %s, VAL %s (%s)\n    %s\n    %s" % (
            label, kind, ours, val, reason, ours_file, val_file))
    print("Plan files kept in %s" % work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
