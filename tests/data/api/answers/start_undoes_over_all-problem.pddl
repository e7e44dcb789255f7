(define (problem undone-once)
  (:domain undone)
  (:init (zc))
  (:goal (g)))
