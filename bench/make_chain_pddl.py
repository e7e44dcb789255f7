#!/usr/bin/env python3
"""Writes a chain of N durative actions as a PDDL benchmark directory.

Step i needs s_i at its start and gives s_(i+1) at its end; the initial
state has s_0 and the goal is s_N, so the only plan runs the N steps one
after another. Every step is an action of its own, without parameters, so
the grounder has nothing to combine: what the chain measures is the
planner's search along one long path, whose temporal network gains a
point for every step.

    bench/make_chain_pddl.py OUT_DIR N [N ...]

writes OUT_DIR/chain/domain-K.pddl and OUT_DIR/chain/instance-K.pddl per
N (K counting from 1, in the order given), the layout that
bench/ftp_pddl_driver reads:

    bench/make_chain_pddl.py build/chains 100 200 1000
    build/bench/ftp_pddl_driver --memory-limit 500 build/chains
"""
import argparse
import pathlib


def domain(steps):
    lines = ["(define (domain chain)",
             "  (:requirements :strips :durative-actions)",
             "  (:predicates " + " ".join(f"(s{i})" for i in range(steps + 1)) + ")"]
    for i in range(steps):
        lines += [f"  (:durative-action step{i}",
                  "    :parameters ()",
                  "    :duration (= ?duration 1)",
                  f"    :condition (at start (s{i}))",
                  f"    :effect (at end (s{i + 1})))"]
    lines.append(")")
    return "\n".join(lines) + "\n"


def problem(steps):
    return "\n".join([f"(define (problem chain-{steps})",
                      "  (:domain chain)",
                      "  (:init (s0))",
                      f"  (:goal (s{steps})))"]) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir", type=pathlib.Path)
    parser.add_argument("steps", type=int, nargs="+", help="chain lengths, one instance each")
    args = parser.parse_args()
    if min(args.steps) < 1:
        parser.error("a chain has at least one step")
    directory = args.out_dir / "chain"
    directory.mkdir(parents=True, exist_ok=True)
    for number, steps in enumerate(args.steps, start=1):
        (directory / f"domain-{number}.pddl").write_text(domain(steps))
        (directory / f"instance-{number}.pddl").write_text(problem(steps))


if __name__ == "__main__":
    main()
