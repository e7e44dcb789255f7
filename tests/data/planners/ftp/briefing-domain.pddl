; Ann briefs Bob while he is free and must finish while he rests; his rest
; takes his freedom at its start. Opening the rest right after the brief, at
; the brief's instant, would read (free bob) as the rest deletes it, which
; PDDL 2.1 forbids: the rest must start an epsilon later.
(define (domain briefing)
  (:requirements :strips :typing :durative-actions)
  (:types person)
  (:predicates (free ?p - person) (briefed ?a ?b - person) (resting ?p - person)
               (rested ?p - person))
  (:durative-action brief
    :parameters (?a ?b - person)
    :duration (= ?duration 3)
    :condition (and (at start (free ?b)) (at end (resting ?b)))
    :effect (at end (briefed ?a ?b)))
  (:durative-action rest
    :parameters (?p - person)
    :duration (= ?duration 4)
    :condition (at start (free ?p))
    :effect (and (at start (not (free ?p))) (at start (resting ?p))
                 (at end (not (resting ?p))) (at end (free ?p)) (at end (rested ?p)))))
