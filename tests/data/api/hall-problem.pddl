; From the hall into the garden.
(define (problem out)
  (:domain hall)
  (:objects hall garden - room)
  (:init (in-room hall) (door hall garden))
  (:goal (in-room garden)))
