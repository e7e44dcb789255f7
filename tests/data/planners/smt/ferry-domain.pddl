; A ferry carries cars between two banks, one car at a time.
(define (domain ferry)
  (:requirements :strips :typing :durative-actions :negative-preconditions)
  (:types car place)
  (:predicates (at-ferry ?p - place) (at-car ?c - car ?p - place) (on ?c - car) (empty))
  (:durative-action sail
    :parameters (?from ?to - place)
    :duration (= ?duration 4)
    :condition (and (at start (at-ferry ?from)))
    :effect (and (at start (not (at-ferry ?from))) (at end (at-ferry ?to))))
  (:durative-action board
    :parameters (?c - car ?p - place)
    :duration (= ?duration 1)
    :condition (and (at start (at-car ?c ?p)) (over all (at-ferry ?p)) (at start (empty)))
    :effect (and (at start (not (empty))) (at start (not (at-car ?c ?p))) (at end (on ?c))))
  (:durative-action debark
    :parameters (?c - car ?p - place)
    :duration (= ?duration 1)
    :condition (and (at start (on ?c)) (over all (at-ferry ?p)))
    :effect (and (at start (not (on ?c))) (at end (at-car ?c ?p)) (at end (empty)))))
