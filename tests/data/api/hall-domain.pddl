; A robot walks between rooms and may need to open the door first.
(define (domain hall)
  (:requirements :strips :typing :durative-actions :negative-preconditions)
  (:types room)
  (:predicates (in-room ?r - room) (open) (door ?from ?to - room))
  (:durative-action open-door
    :parameters ()
    :duration (= ?duration 1)
    :condition (at start (not (open)))
    :effect (at end (open)))
  (:durative-action walk
    :parameters (?from ?to - room)
    :duration (= ?duration 2)
    :condition (and (at start (in-room ?from)) (at start (door ?from ?to)) (at start (open)))
    :effect (and (at start (not (in-room ?from))) (at end (in-room ?to)))))
