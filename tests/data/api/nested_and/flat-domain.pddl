; Two spots to look at, one at a time: looking takes the eye (free) at the
; start and gives it back at the end.
(define (domain looking)
  (:requirements :strips :typing :durative-actions :negative-preconditions)
  (:types spot)
  (:predicates (here ?s - spot) (seen ?s - spot) (free))
  (:durative-action look
    :parameters (?s - spot)
    :duration (= ?duration 2)
    :condition (and (at start (here ?s)) (at start (free)) (over all (here ?s)))
    :effect (and (at start (not (free))) (at end (free)) (at end (seen ?s)))))
