; From the hall out into the garden; the key lies in the kitchen.
(define (problem out)
  (:domain house)
  (:objects hall kitchen garden - room)
  (:init (robot-at hall) (path hall kitchen) (path kitchen hall) (door hall garden)
         (key-at kitchen))
  (:goal (robot-at garden)))
