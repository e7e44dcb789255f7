; An uncontrollable durative action and parameters of either types.
(define (domain uncertain)
  (:requirements :typing :uncontrollable-durative-actions)
  (:types robot box)
  (:predicates (idle ?r - robot)
               (done ?r - robot)
               (seen ?x - (either robot box)))
  (:uncontrollable-durative-action work
    :parameters (?r - robot)
    :duration (and (>= ?duration 2) (<= ?duration 5))
    :condition (at start (idle ?r))
    :effect (and (at start (not (idle ?r))) (at end (done ?r))))
  (:durative-action look
    :parameters (?r - robot ?x - (either robot box))
    :duration (= ?duration 1)
    :condition (over all (idle ?r))
    :effect (at end (seen ?x))))
