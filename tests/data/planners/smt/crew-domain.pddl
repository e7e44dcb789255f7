; Ann briefs Bob while Bob is free; Bob's rest takes his freedom at its
; start. Starting both at one instant reads (free bob) as the rest deletes
; it, which PDDL 2.1 forbids; the shortest horizon has no other plan.
(define (domain crew)
  (:requirements :strips :typing :durative-actions)
  (:types person)
  (:predicates (free ?p - person) (briefed ?a ?b - person) (rested ?p - person))
  (:durative-action brief
    :parameters (?a ?b - person)
    :duration (= ?duration 3)
    :condition (at start (free ?b))
    :effect (at end (briefed ?a ?b)))
  (:durative-action rest
    :parameters (?p - person)
    :duration (= ?duration 3)
    :condition (at start (free ?p))
    :effect (and (at start (not (free ?p))) (at end (free ?p)) (at end (rested ?p)))))
