#ifndef RIDAZ_PARSERS_PARSE_VALUE_ARENA_HPP
#define RIDAZ_PARSERS_PARSE_VALUE_ARENA_HPP

// Ownership of the heap semantic values of a generated parser.
//
// The generated parsers keep their values in a union of plain pointers, which
// lets their stacks be moved byte-wise as they grow. Such a parser frees
// nothing when an action or the scanner throws: the values still on its
// stacks would leak. Every heap value is therefore linked into the arena of
// the driver running the parse; a consuming rule releases what it took, and
// the driver clears the rest whatever way the parse ends. The price is two
// pointers per value and no hashing.

#include <utility>

namespace ridaz {

class ParseValue {
 public:
  ParseValue() noexcept = default;
  ParseValue(const ParseValue&) = delete;
  ParseValue& operator=(const ParseValue&) = delete;
  virtual ~ParseValue();

 private:
  friend class ParseValueArena;
  ParseValue* prev_ = nullptr;
  ParseValue* next_ = nullptr;
};

// One heap value of type T.
template <class T>
class Held final : public ParseValue {
 public:
  template <class... Args>
  explicit Held(Args&&... args) : value(std::forward<Args>(args)...) {}
  T value;
};

class ParseValueArena {
 public:
  ParseValueArena() noexcept = default;
  ParseValueArena(const ParseValueArena&) = delete;
  ParseValueArena& operator=(const ParseValueArena&) = delete;
  ~ParseValueArena() { clear(); }

  template <class T, class... Args>
  Held<T>* make(Args&&... args) {
    Held<T>* held = new Held<T>(std::forward<Args>(args)...);
    adopt(held);
    return held;
  }

  // Takes over a value made elsewhere (by a scanner); null is ignored.
  void adopt(ParseValue* value) noexcept;
  // Frees one value of the arena.
  void release(ParseValue* value) noexcept;
  // Moves the content out of a value and frees the value.
  template <class T>
  T take(Held<T>* held) {
    T content = std::move(held->value);
    release(held);
    return content;
  }
  // Frees every value still held.
  void clear() noexcept;
  bool empty() const noexcept { return head_ == nullptr; }

 private:
  ParseValue* head_ = nullptr;
};

}  // namespace ridaz

#endif
