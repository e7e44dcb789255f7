; Objects, initial values, timed initial literals and a goal.
(define (problem deliver)
  (:domain transport)
  (:objects t1 t2 - vehicle
            a b c - place
            p1 - package)
  (:init (at-loc t1 a) (at-loc t2 b)
         (road a b) (road b c)
         (= (fuel t1) 10) (= (fuel t2) 5.5)
         (= (distance a b) 3) (= (distance b c) 007)
         (at 10 (ready))
         (at 20.5 (not (road a b))))
  (:goal (and (in p1 t1) (at-loc t1 c)))
  (:metric minimize (total-time)))
