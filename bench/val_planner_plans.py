#!/usr/bin/env python3
"""Checks the plans the SMT and FTP planners return with VAL.

For every PDDL benchmark pair (instances 1-2 by default) it runs one planner
in a child process of its own, under a wall-time and a memory limit, writes
the plan it returns for VAL (exact times, the names of the PDDL files) and
asks VAL's `Validate -t <tolerance>` whether the plan is valid. PDDL 2.1,
and so VAL, forbids two interfering happenings at one instant, which the
library's own validator accepts (it reads conditions before effects); the
summary counts the plans found and those VAL accepts.

    PYTHONPATH=build/bindings/python python3 bench/val_planner_plans.py \
        /path/to/Validate --planner smt --instances 1-2 --timeout 60
    PYTHONPATH=build/bindings/python python3 bench/val_planner_plans.py \
        /path/to/Validate --planner ftp --ftp-heuristic hff --weak-equality \
        --weight 0.9 --instances 1-5 --timeout 10

Each pair's line says: the time the child took, the number of steps, VAL's
verdict and, for a refused plan, VAL's first reason; the plan files are kept
in the work folder. VAL is a measuring tool here, never a dependency of the
library.
"""
import argparse
import concurrent.futures
import pathlib
import resource
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import val_crosscheck as vc  # noqa: E402  (shares the plan and VAL helpers)


# ---- The planner, in a child process ----------------------------------

def plan_command(planner, domain, problem, heuristic, weak_equality, weight, horizon):
    """Child mode: prints the planner's plan with exact times, or nothing."""
    m = vc.library()
    env = m.ridaz_env_new()
    m.ridaz_env_set_boolean_option(env, "rational-precision", 1)
    if heuristic:
        names = heuristic.split(",")
        m._ridaz_env_set_vector_string_option(env, "ftp-heuristic", names, len(names))
    if weak_equality:
        m.ridaz_env_set_boolean_option(env, "weak-equality", 1)
    if weight >= 0:
        m.ridaz_env_set_float_option(env, "weight", weight)
    p = m.ridaz_parse_pddl(env, str(domain), str(problem))
    if planner == "smt":
        plan = m.ridaz_do_smt_planning(p, horizon)
    else:
        plan = m._ridaz_do_ftp_planning(p)
    if not m.ridaz_ttplan_is_error(plan):
        sys.stdout.write(m.ridaz_ttplan_get_string(plan))
    return 0


def limit_memory(megabytes):
    def apply():
        size = megabytes * 1024 * 1024
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return apply


def run_planner(args, domain, problem):
    command = [sys.executable, __file__, "--plan", args.planner, str(domain), str(problem),
               args.ftp_heuristic or "", "1" if args.weak_equality else "0", str(args.weight),
               str(args.horizon)]
    began = time.monotonic()
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=args.timeout,
                              preexec_fn=limit_memory(args.memory_mb))
    except subprocess.TimeoutExpired:
        return None, "timeout", args.timeout
    seconds = time.monotonic() - began
    if done.returncode != 0:
        last = done.stderr.strip().splitlines()[-1:] or ["exit %d" % done.returncode]
        return None, "failed: " + last[0][:100], seconds
    return done.stdout, "", seconds


# ---- One pair ---------------------------------------------------------

def pair_files(directory, index):
    domain = directory / "domain.pddl"
    if not domain.exists():
        domain = directory / ("domain-%d.pddl" % index)
    problem = directory / ("instance-%d.pddl" % index)
    val_domain, val_problem = domain, problem
    if directory.name in vc.ORIGINAL_FOR_VAL:
        val_domain = directory / "original" / domain.name
        val_problem = directory / "original" / problem.name
    return domain, problem, val_domain, val_problem


def check_pair(job):
    args, directory, index, work = job
    domain, problem, val_domain, val_problem = pair_files(directory, index)
    label = "%s/%d" % (directory.name, index)
    if not problem.exists():
        return label, None, "no such pair", 0.0, 0
    text, failure, seconds = run_planner(args, domain, problem)
    if text is None:
        return label, None, failure, seconds, 0
    steps = vc.read_steps(text)
    if not steps:
        return label, None, "no plan", seconds, 0
    base = work / ("%s-%d" % (directory.name, index))
    base.with_suffix(".ttplan").write_text(text)
    val_file = base.with_suffix(".val")
    val_file.write_text(vc.val_text(steps, vc.pddl_names(val_domain, val_problem)))
    verdict, reason = val_verdict(args, val_domain, val_problem, val_file)
    return label, verdict, reason, seconds, len(steps)


# What VAL's verbose report says first about a plan it refuses.
REASONS = ("Mutex violation", "Invariant", "unsatisfied precondition", "Bad plan", "Error",
           "Goal not satisfied", "Plan failed")


def val_verdict(args, domain, problem, plan_file):
    """valid, invalid or unread (VAL does not read the pair), and VAL's reason."""
    try:
        done = subprocess.run([args.validate, "-v", "-t", vc.decimal(args.tolerance), str(domain),
                               str(problem), str(plan_file)], capture_output=True, text=True,
                              timeout=args.timeout)
    except subprocess.TimeoutExpired:
        return "error", "VAL timed out"
    out = done.stdout + done.stderr
    if "Plan valid" in out and done.returncode == 0:
        return "valid", ""
    if "Error in type-checking" in out:
        # VAL does not read the pair itself (a converted domain that names
        # objects only its problem declares): no verdict on the plan.
        unknown = [l.strip() for l in out.splitlines() if "unknown type" in l]
        return "unread", (unknown or ["type-checking failed"])[0][:120]
    lines = [l.strip() for l in out.splitlines() if l.strip()]
    for key in REASONS:
        for line in lines:
            if key in line:
                return "invalid", line[:120]
    return "invalid", vc.first_reason(out)


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--plan":
        planner, domain, problem, heuristic, weak, weight, horizon = sys.argv[2:9]
        return plan_command(planner, domain, problem, heuristic, weak == "1", float(weight),
                            int(horizon))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("validate", help="path of VAL's Validate program")
    parser.add_argument("--planner", choices=["smt", "ftp"], required=True)
    parser.add_argument("--benchmarks", type=pathlib.Path, default=vc.DEFAULT_BENCHMARKS)
    parser.add_argument("--instances", default="1-2", help="first-last instance numbers")
    parser.add_argument("--domains", default="", help="only directories whose name has this")
    parser.add_argument("--timeout", type=float, default=60, help="seconds per planner run")
    parser.add_argument("--memory-mb", type=int, default=4096, help="memory limit per run")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--tolerance", default="0.001", help="VAL's -t")
    parser.add_argument("--horizon", type=int, default=100, help="SMT: the largest horizon + 1")
    parser.add_argument("--ftp-heuristic", help="FTP: names for \"ftp-heuristic\", comma-separated")
    parser.add_argument("--weak-equality", action="store_true", help="FTP: \"weak-equality\"")
    parser.add_argument("--weight", type=float, default=-1, help="FTP: \"weight\"")
    parser.add_argument("--work", type=pathlib.Path, help="folder for the plan files")
    args = parser.parse_args()
    args.tolerance = vc.fractions.Fraction(args.tolerance)
    first, last = (int(x) for x in args.instances.split("-"))
    work = args.work or pathlib.Path(tempfile.mkdtemp(prefix="val-planner-plans-"))
    work.mkdir(parents=True, exist_ok=True)
    directories = sorted(d for d in args.benchmarks.iterdir()
                         if d.is_dir() and args.domains in d.name)
    jobs = [(args, d, i, work) for d in directories for i in range(first, last + 1)]
    found = valid = unread = 0
    refused = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for label, verdict, reason, seconds, size in pool.map(check_pair, jobs):
            if verdict is None:
                print("%-62s %7.2f s  %s" % (label, seconds, reason), flush=True)
                continue
            found += 1
            valid += verdict == "valid"
            unread += verdict == "unread"
            if verdict == "invalid":
                refused.append((label, reason))
            print("%-62s %7.2f s  %3d steps  VAL %s %s" % (label, seconds, size, verdict, reason),
                  flush=True)
    print("\nPlans VAL-valid / found: %d / %d (%d pairs tried; %d plans of pairs VAL does not "
          "read)" % (valid, found, len(jobs), unread))
    for label, reason in refused:
        print("  refused: %s (%s)" % (label, reason))
    print("Plan files kept in %s" % work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
