; Orders made one product at a time; the actions name the products and
; orders they serve, so these are the domain's constants.
(define (domain orders)
  (:requirements :typing :durative-actions)
  (:types order product)
  (:constants p1 p2 - product o1 o2 - order)
  (:predicates (waiting ?o - order) (started ?o - order) (made ?p - product)
               (not-made ?p - product) (shipped ?o - order))
  (:functions (stacks))
  (:durative-action start-order
    :parameters (?o - order)
    :duration (= ?duration 0.5)
    :condition (and (at start (waiting ?o)) (at start (>= (stacks) 1)))
    :effect (and (at start (not (waiting ?o))) (at end (started ?o))))
  (:durative-action make-product-p1
    :parameters ()
    :duration (= ?duration 12.25)
    :condition (and (at start (not-made p1)) (at start (started o1)))
    :effect (and (at start (not (not-made p1))) (at end (made p1))))
  (:durative-action make-product-p2
    :parameters ()
    :duration (= ?duration (/ 10 3))
    :condition (and (at start (not-made p2)) (over all (started o2)))
    :effect (and (at start (not (not-made p2))) (at end (made p2))))
  (:durative-action ship-order
    :parameters (?o - order ?p - product)
    :duration (= ?duration 1)
    :condition (and (at start (started ?o)) (at start (made ?p)))
    :effect (and (at end (shipped ?o)))))
