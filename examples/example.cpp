// A small tour of the library, run by scripts/example.sh.
#include <iostream>

#include "core/numbers.hpp"

int main() {
  ridaz::rational a = ridaz::rational_from_string("2.5");
  ridaz::rational b(ridaz::integer(6), ridaz::integer(-4));
  std::cout << "2.5 + 6/-4 = " << (a + b) << "\n";
  std::cout << "round(2/3, 2) = " << ridaz::round(ridaz::rational(2) / ridaz::rational(3), 2) << "\n";
  return 0;
}
