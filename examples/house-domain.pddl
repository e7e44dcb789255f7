; The house of house.anml, smaller and in PDDL: a robot walks between the
; rooms; a locked door leads into the garden, and its key lies elsewhere.
(define (domain house)
  (:requirements :typing :durative-actions :negative-preconditions)
  (:types room)
  (:predicates (robot-at ?r - room) (path ?from ?to - room) (door ?from ?to - room)
               (key-at ?r - room) (has-key) (door-open))
  (:durative-action walk
    :parameters (?from ?to - room)
    :duration (= ?duration 2)
    :condition (and (at start (robot-at ?from)) (at start (path ?from ?to)))
    :effect (and (at start (not (robot-at ?from))) (at end (robot-at ?to))))
  (:durative-action take-key
    :parameters (?r - room)
    :duration (= ?duration 1)
    :condition (and (at start (robot-at ?r)) (at start (key-at ?r)) (at start (not (has-key))))
    :effect (at end (has-key)))
  (:durative-action unlock-door
    :parameters (?from ?to - room)
    :duration (= ?duration 3)
    :condition (and (at start (robot-at ?from)) (at start (door ?from ?to)) (at start (has-key)))
    :effect (at end (door-open)))
  (:durative-action go-through
    :parameters (?from ?to - room)
    :duration (= ?duration 1)
    :condition (and (at start (robot-at ?from)) (at start (door ?from ?to))
                    (at start (door-open)))
    :effect (and (at start (not (robot-at ?from))) (at end (robot-at ?to)))))
