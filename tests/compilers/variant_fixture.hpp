#pragma once

// Makers shared by the tests of the compilers that split durative actions
// into variants over ranges of their duration: time points, intervals,
// duration constraints and the printed variants of a compiled action.

#include <algorithm>
#include <string>
#include <vector>

#include "compiler_fixture.hpp"
#include "compilers/features/action_variants.hpp"

namespace ridaz {
namespace testing {

class VariantTest : public CompilerTest {
 protected:
  Node* dur() { return f.make_duration_anchor(); }
  Node* start() { return f.make_start_anchor(); }
  Node* end() { return f.make_end_anchor(); }
  Node* start_plus(long c) { return f.make_plus(start(), num(c)); }
  Node* end_minus(long c) { return f.make_minus(end(), num(c)); }
  Node* at(Node* time, Node* e) {
    return f.make_temporal_expression(f.make_point_interval(time), e);
  }
  Node* closed(Node* l, Node* u, Node* e) {
    return f.make_temporal_expression(f.make_closed_interval(l, u), e);
  }
  Node* left_open(Node* l, Node* u, Node* e) {
    return f.make_temporal_expression(f.make_left_open_interval(l, u), e);
  }
  Node* right_open(Node* l, Node* u, Node* e) {
    return f.make_temporal_expression(f.make_right_open_interval(l, u), e);
  }
  Node* open(Node* l, Node* u, Node* e) {
    return f.make_temporal_expression(f.make_open_interval(l, u), e);
  }
  Node* dur_ge(long c) { return f.make_ge(dur(), num(c)); }
  Node* dur_gt(long c) { return f.make_gt(dur(), num(c)); }
  Node* dur_le(long c) { return f.make_le(dur(), num(c)); }
  Node* dur_lt(long c) { return f.make_lt(dur(), num(c)); }
  Node* dur_is(long c) { return f.make_assign(dur(), num(c)); }

  std::shared_ptr<ActionImpl> action(const std::string& name, std::vector<Node*> body,
                                     ParameterList parameters = {}) {
    return mf.make_action(name, {}, false, parameters, body, {});
  }

  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  // The body of an action, printed and sorted (bodies are kept in node
  // creation order, which the tests do not pin).
  static std::vector<std::string> sorted_body(const ActionImpl& action) {
    return sorted(body(action));
  }
  // Names of the variants of a list, in order.
  static std::vector<std::string> variant_names(const model::VariantList& variants) {
    std::vector<std::string> result;
    for (const auto& v : variants) result.push_back(v.first->name());
    return result;
  }
  static std::vector<std::string> guards(const model::VariantList& variants) {
    std::vector<std::string> result;
    for (const auto& v : variants) result.push_back(text(v.second));
    return result;
  }

  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<FluentImpl> r = mf.make_fluent("r", boolean(), {}, {});
  std::shared_ptr<FluentImpl> level = mf.make_fluent("level", integer_type(0, 9), {}, {});
  ProblemParts parts;
};

}  // namespace testing
}  // namespace ridaz
