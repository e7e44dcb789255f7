; Kinds of objects as predicates: every action takes any object in every
; role, and only trucks move, so a hoist stays where it starts.
(define (domain hoists)
(:requirements :typing :durative-actions)
(:types locatable place)
(:predicates
  (at_ ?x - locatable ?p - place)
  (in ?c - locatable ?t - locatable)
  (is_truck ?x - locatable)
  (is_hoist ?x - locatable)
  (is_crate ?x - locatable))
(:durative-action drive
 :parameters (?t - locatable ?from - place ?to - place)
 :duration (= ?duration 2)
 :condition (and (at start (is_truck ?t)) (at start (at_ ?t ?from)))
 :effect (and (at start (not (at_ ?t ?from))) (at end (at_ ?t ?to))))
(:durative-action load
 :parameters (?h - locatable ?c - locatable ?t - locatable ?p - place)
 :duration (= ?duration 1)
 :condition (and
    (at start (is_hoist ?h)) (at start (is_crate ?c)) (at start (is_truck ?t))
    (over all (at_ ?h ?p)) (over all (at_ ?t ?p)) (at start (at_ ?c ?p)))
 :effect (and (at start (not (at_ ?c ?p))) (at end (in ?c ?t))))
(:durative-action unload
 :parameters (?h - locatable ?c - locatable ?t - locatable ?p - place)
 :duration (= ?duration 1)
 :condition (and
    (at start (is_hoist ?h)) (at start (is_crate ?c)) (at start (is_truck ?t))
    (over all (at_ ?h ?p)) (over all (at_ ?t ?p)) (at start (in ?c ?t)))
 :effect (and (at start (not (in ?c ?t))) (at end (at_ ?c ?p))))
)
