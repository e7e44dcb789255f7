// Growth of one temporal network edge by edge, as the forward temporal
// planner grows the network of a path of search states: every constraint is
// followed by its incremental check (add_le does both).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "plans/temporal_network.hpp"

namespace {

using Key = std::pair<unsigned long, unsigned long>;

struct Constraint {
  Key x, y;
  long numerator;  // over 100
};

// Orderings between points, with a share of upper bounds back loose enough
// to keep the network consistent; about three constraints per point.
std::vector<Constraint> make_constraints(std::size_t count) {
  std::mt19937 random(42);
  std::vector<Constraint> out;
  out.reserve(count);
  unsigned long points = 2;
  while (out.size() < count) {
    // Mostly orderings of the newest point after recent ones, as the planner
    // orders each new event; one in five reaches back to an older point and
    // makes the check propagate through the points after it.
    unsigned long y = random() % 3 == 0 ? points++ : points - 1;
    if (random() % 5 == 0) y = 1 + random() % (points - 1);
    unsigned long x = y - 1 - random() % std::min<unsigned long>(y, 30);
    if (random() % 4 == 0)
      out.push_back({Key(y, 0), Key(x, 0), 100000000L});  // y at most 10^6 after x
    else
      out.push_back({Key(x, 0), Key(y, 0), -long(1 + random() % 300)});  // y after x
  }
  return out;
}

template <class T>
T value(long hundredths) {
  return static_cast<T>(ridaz::rational(ridaz::integer(hundredths), ridaz::integer(100)));
}

template <class T>
void grow(benchmark::State& state) {
  auto const constraints = make_constraints(static_cast<std::size_t>(state.range(0)));
  std::vector<T> values;
  for (auto const& c : constraints) values.push_back(value<T>(c.numerator));
  ridaz::rational const epsilon(ridaz::integer(1), ridaz::integer(100));
  for (auto _ : state) {
    ridaz::TNInterpreter<Key> names;
    ridaz::TemporalNetwork<Key, T> tn(epsilon);
    for (std::size_t i = 0; i < constraints.size(); ++i)
      tn.add_le(names, constraints[i].x, constraints[i].y, values[i]);
    if (!tn.consistent) state.SkipWithError("network became inconsistent");
    benchmark::DoNotOptimize(tn.potentials.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(constraints.size()));
}

// The same growth with a fresh copy before every constraint, the way each
// successor state copies its parent's network.
template <class T>
void grow_by_copies(benchmark::State& state) {
  auto const constraints = make_constraints(static_cast<std::size_t>(state.range(0)));
  std::vector<T> values;
  for (auto const& c : constraints) values.push_back(value<T>(c.numerator));
  ridaz::rational const epsilon(ridaz::integer(1), ridaz::integer(100));
  for (auto _ : state) {
    ridaz::TNInterpreter<Key> names;
    auto tn = std::make_shared<ridaz::TemporalNetwork<Key, T>>(epsilon);
    for (std::size_t i = 0; i < constraints.size(); ++i) {
      tn = std::make_shared<ridaz::TemporalNetwork<Key, T>>(*tn);
      tn->add_le(names, constraints[i].x, constraints[i].y, values[i]);
    }
    if (!tn->consistent) state.SkipWithError("network became inconsistent");
    benchmark::DoNotOptimize(tn->potentials.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(constraints.size()));
}

BENCHMARK_TEMPLATE(grow, double)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(grow, ridaz::rational)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(grow_by_copies, double)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(grow_by_copies, ridaz::rational)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
