#ifndef RIDAZ_PLANS_TTP_PARSER_HPP
#define RIDAZ_PLANS_TTP_PARSER_HPP

#include <istream>
#include <memory>

#include "model/env_object.hpp"

namespace ridaz {

class TimeTriggeredPlan;
namespace model {
class ProblemInstanceImpl;
}

// Reads a time-triggered plan, one step a line
//   start: [instance.]action(arg, ...) [duration]
// (the bracketed duration only for a step that has one, as plans print
// them) with blank lines and ";" comments allowed, against a problem whose
// actions, objects and constants the steps then refer to. The first
// rejected line raises ParserError naming its line number (from 1); a line
// that is no step also names the column where it went wrong (from 1), what
// was expected there and what was found, and a negative start or duration
// is named as such.
class TTPParser : public EnvObject {
 public:
  TTPParser(Environment& env, std::shared_ptr<model::ProblemInstanceImpl>& problem);
  ~TTPParser() override;

  std::shared_ptr<TimeTriggeredPlan> parse(std::istream& in);

 private:
  std::shared_ptr<model::ProblemInstanceImpl> problem_;
};

}  // namespace ridaz

#endif
