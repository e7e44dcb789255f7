(define (problem briefing-1) (:domain briefing)
  (:objects ann bob - person)
  (:init (free ann) (free bob))
  (:goal (and (briefed ann bob) (rested bob))))
