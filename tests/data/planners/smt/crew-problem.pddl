(define (problem crew-1) (:domain crew)
  (:objects ann bob - person)
  (:init (free ann) (free bob))
  (:goal (and (briefed ann bob) (rested bob))))
