#pragma once

// Every planner configuration a user can choose -- ZOvezud and IW under each
// heuristic of "zovezud-heuristic", FTP under each of "ftp-heuristic" but
// the learned ones, and the SMT planner -- for tables of cases that ask each
// of them, through the library's classes or through its C interface.

#include <string>
#include <vector>

namespace ridaz {
namespace testing {

struct PlannerConfiguration {
  std::string planner;    // "zovezud", "iw", "ftp" or "smt"
  std::string heuristic;  // empty for the SMT planner

  std::string name() const { return heuristic.empty() ? planner : planner + " " + heuristic; }
};

inline std::vector<PlannerConfiguration> planner_configurations() {
  std::vector<PlannerConfiguration> all;
  for (char const* h : {"blind", "hadd", "hff", "hmax", "hlandmarks"}) {
    all.push_back({"zovezud", h});
    all.push_back({"iw", h});
  }
  for (char const* h : {"blind", "hadd", "hff", "hmax", "hlandmarks", "hsize"}) {
    all.push_back({"ftp", h});
  }
  all.push_back({"smt", ""});
  return all;
}

}  // namespace testing
}  // namespace ridaz
