/*
 * Links heap values into an intrusive doubly linked list, so releasing one needs no search.
 */
#include "parsers/parse_value_arena.hpp"

namespace ridaz {

ParseValue::~ParseValue() = default;

void ParseValueArena::adopt(ParseValue* value) noexcept {
  if (value == nullptr) return;
  value->prev_ = nullptr;
  // New values go in front, so clear() deletes the latest adopted first.
  value->next_ = head_;
  if (head_ != nullptr) head_->prev_ = value;
  head_ = value;
}

void ParseValueArena::release(ParseValue* value) noexcept {
  if (value->prev_ != nullptr) {
    value->prev_->next_ = value->next_;
  } else if (head_ == value) {
    head_ = value->next_;
  }
  if (value->next_ != nullptr) value->next_->prev_ = value->prev_;
  delete value;
}

void ParseValueArena::clear() noexcept {
  while (head_ != nullptr) {
    // The link lies inside the value, so it is read before the delete.
    ParseValue* next = head_->next_;
    delete head_;
    head_ = next;
  }
}

}  // namespace ridaz
