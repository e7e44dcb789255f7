; a0 undoes at its start the fact it needs over all: it never succeeds.
(define (domain undone)
  (:requirements :strips :durative-actions :negative-preconditions)
  (:predicates (zc) (g))
  (:durative-action a0
    :parameters ()
    :duration (= ?duration 3)
    :condition (and (over all (zc)))
    :effect (and (at start (not (zc))) (at end (g)))))
