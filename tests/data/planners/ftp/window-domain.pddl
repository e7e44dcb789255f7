; The window is open while hold runs; a must see it open at its end. Both
; may start at 0 only if a's end may read (open) at the instant hold's end
; closes it, which PDDL 2.1 forbids: a must end an epsilon earlier.
(define (domain window)
  (:requirements :strips :durative-actions)
  (:predicates (idle) (open) (done))
  (:durative-action hold
    :parameters ()
    :duration (= ?duration 10)
    :condition (at start (idle))
    :effect (and (at start (not (idle))) (at start (open)) (at end (not (open)))))
  (:durative-action a
    :parameters ()
    :duration (= ?duration 10)
    :condition (at end (open))
    :effect (at end (done))))
