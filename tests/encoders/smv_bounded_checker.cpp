/*
 * Parses an SMV planning model from its text and asks Z3 whether a path of bounded length
 * satisfies the formula that the LTLSPEC section negates. The constructor splits the text into
 * declarations and formula, and the parser turns the formula into a tree of nodes owned by an
 * arena. For each query the tree is unrolled over the positions 0..k, with one Z3 constant per
 * variable and position, and the value at position 0 is asserted. Extra formulas go through the
 * same parser and the same unrolling, so they speak about the same path.
 */
#include "encoders/smv_bounded_checker.hpp"

#include <z3++.h>

#include <cctype>
#include <map>
#include <stdexcept>
#include <utility>

namespace ridaz {
namespace testing {

namespace {

// A formula of the LTLSPEC section: an operator with operands, or a leaf
// (a variable name, TRUE/FALSE, an integer, or a real "n/d").
struct Formula {
  std::string op;  // "var", "bool", "int", "real", or the operator's text
  std::string text;
  std::vector<const Formula*> operands;
};

// Recursive descent over fully parenthesised text: term() reads one operand and parenthesised()
// one group, so no operator precedence is needed. Nodes go into the caller's arena and outlive the
// parser, which itself only borrows the text.
class Parser {
 public:
  Parser(const std::string& text, std::vector<std::unique_ptr<Formula>>& arena)
      : text_(text), arena_(arena) {}

  const Formula* parse_all() {
    const Formula* f = term();
    skip_blanks();
    if (pos_ != text_.size()) fail("trailing text");
    return f;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error("SMV formula: " + why + " at " + std::to_string(pos_) + ": " +
                             text_.substr(pos_, 40));
  }
  void skip_blanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Consumes the token if it comes next after blanks. A failed attempt still skips the blanks but
  // nothing else, so callers can try one token after another. There is no word-boundary check,
  // which is why term() asks for "next(" with its parenthesis: a name such as next_x is not taken
  // for the operator.
  bool eat(const std::string& token) {
    skip_blanks();
    if (text_.compare(pos_, token.size(), token) != 0) return false;
    pos_ += token.size();
    return true;
  }
  void expect(const std::string& token) {
    if (!eat(token)) fail("expected '" + token + "'");
  }
  // The arena holds pointers to nodes, not nodes, so the addresses stored as operands stay valid
  // while the vector grows.
  const Formula* make(std::string op, std::string text, std::vector<const Formula*> operands) {
    arena_.push_back(
        std::make_unique<Formula>(Formula{std::move(op), std::move(text), std::move(operands)}));
    return arena_.back().get();
  }
  std::string word() {
    skip_blanks();
    std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' ||
            text_[pos_] == '$' || text_[pos_] == '#' || text_[pos_] == '.')) {
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }
  // Does not skip blanks: the digits, or the minus sign, must stand at the current position.
  std::string number() {
    std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ == start) fail("expected a number");
    return text_.substr(start, pos_ - start);
  }

  const Formula* term() {
    skip_blanks();
    if (eat("!")) return make("!", "", {term()});
    if (eat("next(")) {
      const Formula* f = term();
      expect(")");
      return make("next", "", {f});
    }
    if (eat("(")) return parenthesised();
    // A real such as f'3/4 becomes a leaf with the text "3/4", the form Z3 reads as a rational
    // numeral.
    if (eat("f'")) {
      std::string n = number();
      expect("/");
      return make("real", n + "/" + number(), {});
    }
    // Tested before word(), which accepts digits too and would turn 12 into a variable name.
    if (text_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      return make("int", number(), {});
    }
    std::string name = word();
    if (name.empty()) fail("expected a term");
    if (name == "TRUE" || name == "FALSE") return make("bool", name, {});
    return make("var", name, {});
  }

  // After "(": a temporal prefix, or operands joined by one operator.
  const Formula* parenthesised() {
    skip_blanks();
    // The blank after the letter is part of the match, so a variable whose name merely starts with
    // X, G or F is read as an ordinary operand.
    for (const char* op : {"X", "G", "F"}) {
      if (text_.compare(pos_, 2, std::string(op) + " ") == 0) {
        pos_ += 2;
        const Formula* f = term();
        expect(")");
        return make(op, "", {f});
      }
    }
    std::vector<const Formula*> operands{term()};
    std::string op;
    // Longest operators first, so "<=" is not read as "<" and "->" not as "-".
    static const char* const kOps[] = {"->", "<=", ">=", "&", "|", "*", "+",
                                       "/",  "=",  "<",  ">", "U", "-"};
    // One group has one operator: (a & b & c) gives a single node with three operands, while (a &
    // b | c) is refused as mixed.
    while (!eat(")")) {
      skip_blanks();
      std::string found;
      for (const char* candidate : kOps) {
        std::string spaced = std::string(candidate) + " ";
        if (text_.compare(pos_, spaced.size(), spaced) == 0) {
          found = candidate;
          break;
        }
      }
      if (found.empty()) fail("expected an operator");
      if (!op.empty() && op != found) fail("mixed operators");
      op = found;
      pos_ += found.size();
      operands.push_back(term());
    }
    // Plain grouping such as (x) adds no node; the inner one is returned.
    if (op.empty()) return operands.front();
    return make(op, "", std::move(operands));
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  std::vector<std::unique_ptr<Formula>>& arena_;
};

// The formulas at the positions 0..k of a path whose position k repeats.
class Unrolling {
 public:
  Unrolling(z3::context& ctx, const std::map<std::string, std::string>& declarations, unsigned k)
      : ctx_(ctx), k_(k) {
    // Each variable gets k + 1 constants, x@0 to x@k. A type other than boolean or integer is
    // taken as real.
    for (const auto& d : declarations) {
      std::vector<z3::expr> values;
      for (unsigned i = 0; i <= k; ++i) {
        std::string name = d.first + "@" + std::to_string(i);
        if (d.second == "boolean") {
          values.push_back(ctx.bool_const(name.c_str()));
        } else if (d.second == "integer") {
          values.push_back(ctx.int_const(name.c_str()));
        } else {
          values.push_back(ctx.real_const(name.c_str()));
        }
      }
      variables_.emplace(d.first, std::move(values));
    }
  }

  // Memoised by node and position. Nested temporal operators ask for the same pair many times: in
  // G F p, every position evaluates F p, which in turn visits all later positions.
  z3::expr at(const Formula* f, unsigned i) {
    auto key = std::make_pair(f, i);
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    z3::expr value = compute(f, i);
    memo_.emplace(key, value);
    return value;
  }

 private:
  // The last position is its own successor; this is what makes the final state repeat forever.
  unsigned next(unsigned i) const { return i < k_ ? i + 1 : k_; }

  // Integers meet reals as reals, as in SMV.
  std::pair<z3::expr, z3::expr> numbers(z3::expr a, z3::expr b) {
    if (a.is_int() && b.is_real()) a = z3::to_real(a);
    if (a.is_real() && b.is_int()) b = z3::to_real(b);
    return {a, b};
  }

  z3::expr fold(const Formula* f, unsigned i) {
    z3::expr result = at(f->operands[0], i);
    for (std::size_t j = 1; j < f->operands.size(); ++j) {
      z3::expr b = at(f->operands[j], i);
      if (f->op == "&") {
        result = result && b;
      } else if (f->op == "|") {
        result = result || b;
      } else {
        auto ab = numbers(result, b);
        result = f->op == "+" ? ab.first + ab.second : ab.first * ab.second;
      }
    }
    return result;
  }

  z3::expr compute(const Formula* f, unsigned i) {
    const std::string& op = f->op;
    if (op == "var") {
      auto it = variables_.find(f->text);
      if (it == variables_.end()) throw std::runtime_error("undeclared variable " + f->text);
      return it->second[i];
    }
    if (op == "bool") return ctx_.bool_val(f->text == "TRUE");
    if (op == "int") return ctx_.int_val(f->text.c_str());
    if (op == "real") return ctx_.real_val(f->text.c_str());
    if (op == "!") return !at(f->operands[0], i);
    if (op == "next" || op == "X") return at(f->operands[0], next(i));
    // Positions i..k are enough, since every state after k equals the one at k and adds nothing
    // new.
    if (op == "G" || op == "F") {
      z3::expr_vector all(ctx_);
      for (unsigned j = i; j <= k_; ++j) all.push_back(at(f->operands[0], j));
      return op == "G" ? z3::mk_and(all) : z3::mk_or(all);
    }
    // The second operand must hold at some j in i..k, and the first at every position from i up to
    // j - 1. For k = 2 and i = 0, a U b becomes b0, or a0 and b1, or a0 and a1 and b2.
    if (op == "U") {
      z3::expr_vector choices(ctx_);
      z3::expr before = ctx_.bool_val(true);
      for (unsigned j = i; j <= k_; ++j) {
        choices.push_back(before && at(f->operands[1], j));
        before = before && at(f->operands[0], j);
      }
      return z3::mk_or(choices);
    }
    if (op == "&" || op == "|" || op == "+" || op == "*") return fold(f, i);
    z3::expr a = at(f->operands[0], i);
    z3::expr b = at(f->operands[1], i);
    if (op == "->") return z3::implies(a, b);
    if (a.is_bool()) {
      if (op == "=") return a == b;
      throw std::runtime_error("boolean operand of " + op);
    }
    auto ab = numbers(a, b);
    if (op == "=") return ab.first == ab.second;
    if (op == "<") return ab.first < ab.second;
    if (op == "<=") return ab.first <= ab.second;
    if (op == ">") return ab.first > ab.second;
    if (op == ">=") return ab.first >= ab.second;
    if (op == "-") return ab.first - ab.second;
    // Both sides are made real first, because Z3 divides integers with an integer quotient: 1 / 2
    // must be one half, not 0.
    if (op == "/") return z3::to_real(ab.first) / z3::to_real(ab.second);
    throw std::runtime_error("unknown operator " + op);
  }

  z3::context& ctx_;
  unsigned k_;
  std::map<std::string, std::vector<z3::expr>> variables_;
  std::map<std::pair<const Formula*, unsigned>, z3::expr> memo_;
};

}  // namespace

// The encoding points into the arena, so the two must live together.
struct SmvBoundedChecker::Model {
  std::map<std::string, std::string> declarations;  // name to SMV type
  std::vector<std::unique_ptr<Formula>> arena;
  const Formula* encoding = nullptr;
};

SmvBoundedChecker::SmvBoundedChecker(const std::string& smv_text) : model_(new Model) {
  std::size_t var = smv_text.find("\nVAR\n");
  std::size_t spec = smv_text.find("\nLTLSPEC\n");
  if (smv_text.rfind("MODULE main\n", 0) != 0 || var == std::string::npos ||
      spec == std::string::npos) {
    throw std::runtime_error("not an SMV planning model");
  }
  // Five characters past the match is the first line after VAR. The newline that opens the LTLSPEC
  // match also ends the last declaration, so the search for a line end succeeds and the loop stops
  // exactly at spec + 1.
  std::size_t line = var + 5;
  while (line < spec + 1) {
    std::size_t end = smv_text.find('\n', line);
    std::string declaration = smv_text.substr(line, end - line);
    std::size_t colon = declaration.find(" : ");
    // The indentation test comes first, so an empty line is refused before back() is called on it.
    if (declaration.compare(0, 2, "  ") != 0 || colon == std::string::npos ||
        declaration.back() != ';') {
      throw std::runtime_error("bad declaration: " + declaration);
    }
    // For "  x : boolean;" the colon match is at 3: the name is the 1 character from 2, the type
    // the 7 characters from 6, without the semicolon.
    model_->declarations[declaration.substr(2, colon - 2)] =
        declaration.substr(colon + 3, declaration.size() - colon - 4);
    line = end + 1;
  }
  std::string formula = smv_text.substr(spec + 9);
  if (formula.size() < 3 || formula.compare(formula.size() - 2, 2, ";\n") != 0 ||
      formula[0] != '!') {
    throw std::runtime_error("the LTLSPEC formula is not a negation ending in ';'");
  }
  // The leading '!' makes the root a negation node, whose single operand is the encoding. The
  // temporary text lives until parse_all() returns, and the nodes keep their own copies of what
  // they need.
  const Formula* negation =
      Parser(formula.substr(0, formula.size() - 2), model_->arena).parse_all();
  model_->encoding = negation->operands.front();
}

SmvBoundedChecker::~SmvBoundedChecker() = default;

// Each call builds its own context and solver, so queries do not influence one another. With steps
// equal to 0 the path is one state repeated forever.
bool SmvBoundedChecker::admits_path(unsigned steps, const std::vector<std::string>& extra) const {
  z3::context ctx;
  z3::solver solver(ctx);
  Unrolling unrolling(ctx, model_->declarations, steps);
  solver.add(unrolling.at(model_->encoding, 0));
  // Keeps all extra formulas alive until the solver has answered. The memo is keyed by node
  // address, so a node freed between two formulas could hand its address, and its remembered
  // value, to a different one.
  std::vector<std::unique_ptr<Formula>> arena;
  for (const std::string& text : extra) {
    solver.add(unrolling.at(Parser(text, arena).parse_all(), 0));
  }
  // Only a definite sat counts as a path; unsat and unknown both give false.
  return solver.check() == z3::sat;
}

}  // namespace testing
}  // namespace ridaz
