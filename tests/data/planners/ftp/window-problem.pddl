(define (problem window-1) (:domain window)
  (:init (idle))
  (:goal (done)))
