/*
 * Keeps the per-thread state behind the C entry points: the text of the last failure, and a chain
 * of call frames that ties each call to the environment its handles come from. The read functions
 * work on the innermost frame: the first environment found binds it, and later handles must belong
 * to what it holds or the call is refused. Expressions whose maker is still unknown wait until the
 * frame is bound. The remaining functions check or copy raw C arguments and throw on bad ones.
 */
#include "api/call_frame.hpp"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <stdexcept>

#include "api/handles.hpp"
#include "api/live_environments.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/node.hpp"
#include "model/version.hpp"

namespace {

// The calling thread's slot: empty, or an owned copy of the last failure's
// text. Threads failing at once each write their own.
struct ErrorSlot {
  char* text = nullptr;
  ~ErrorSlot() { std::free(text); }
};

thread_local ErrorSlot error_slot;
// Innermost frame on this thread, null outside a call.
thread_local ridaz::api::CallFrame* current_frame = nullptr;

}  // namespace

extern "C" {

// Null when the slot is empty. The pointer is borrowed: the next set or reset on the same thread
// frees it.
const char* ridaz_get_last_error_message(void) { return error_slot.text; }

void ridaz_reset_error_message(void) {
  std::free(error_slot.text);
  error_slot.text = nullptr;
}

const char* ridaz_get_version(void) { return ridaz::ridaz_version_string(); }

}  // extern "C"

void ridaz_set_last_error_message(const char* text) {
  // Copy before freeing: the new text may be the slot's own. A failed copy
  // leaves the slot empty rather than holding a freed text.
  char* copy = text == nullptr ? nullptr : strdup(text);
  std::free(error_slot.text);
  error_slot.text = copy;
}

void ridaz_fail_current_call(const char* text) { ridaz::api::CallFrame::callback_failed(text); }

namespace ridaz {
namespace api {

// A call made from within a callback starts with the outer call's shares, so it is bound to the
// same environment from its first handle.
CallFrame::CallFrame() : outer_(current_frame) {
  if (outer_ != nullptr) shares_ = outer_->shares_;
  current_frame = this;
}

CallFrame::~CallFrame() { current_frame = outer_; }

namespace {

[[noreturn]] void refuse_mixed_environments() {
  throw InvalidParameterError(
      "The call mixes handles of two environments: what one environment made cannot be used "
      "with what another made");
}

}  // namespace

void CallFrame::read(const EnvShares& shares) {
  if (current_frame == nullptr || shares.empty()) return;
  CallFrame& frame = *current_frame;
  if (frame.shares_.empty()) {
    frame.join(shares);
  } else if (!frame.shares_.holds(shares)) {
    refuse_mixed_environments();
  }
}

void CallFrame::read(const std::shared_ptr<Environment>& env) {
  if (current_frame == nullptr || !env || current_frame->shares_.holds(env.get())) return;
  EnvShares shares;
  shares.add(env);
  read(shares);
}

// A record without an environment is remembered by address and filled in by succeeded(), so it
// must stay alive and in place until then.
void CallFrame::read_record(EnvShares& shares) {
  read(shares);
  if (current_frame != nullptr && shares.empty()) current_frame->unbound_.push_back(&shares);
}

void CallFrame::read(Node* expr) {
  if (current_frame == nullptr) return;
  CallFrame& frame = *current_frame;
  if (!frame.shares_.empty()) {
    frame.check(expr);
  } else if (std::shared_ptr<Environment> maker = LiveEnvironments::maker_of(expr)) {
    EnvShares shares;
    shares.add(maker);
    frame.join(shares);
  } else {
    frame.unchecked_.push_back(expr);
  }
}

void CallFrame::succeeded() {
  for (EnvShares* shares : unbound_) shares->add(shares_);
  unbound_.clear();
}

void CallFrame::join(const EnvShares& shares) {
  // The shares go in first because check() looks nodes up through shares_.environment().
  shares_.add(shares);
  for (Node* expr : unchecked_) check(expr);
  unchecked_.clear();
}

// An expression belongs to the environment whose node store finds it: an
// equal one of another environment is another node.
void CallFrame::check(Node* expr) const {
  const NodeManager& nodes = shares_.environment()->expression_factory.nodes();
  // The lookup goes by structure, so it may find an equal node; only the identical pointer proves
  // that this store owns the expression.
  if (nodes.lookup(expr->payload, expr->children().begin(), expr->num_children) != expr) {
    refuse_mixed_environments();
  }
}

void CallFrame::callback_failed(const char* text) {
  // The first failure is kept; later ones in the same call do not overwrite it.
  if (current_frame == nullptr || current_frame->callback_failed_) return;
  current_frame->callback_failure_ = text;
  current_frame->callback_failed_ = true;
}

EnvShares CallFrame::shares() {
  return current_frame != nullptr ? current_frame->shares_ : EnvShares();
}

std::string text(const char* s, const char* argument) {
  if (s == nullptr) throw InvalidParameterError(std::string(argument) + " is NULL");
  return std::string(s);
}

std::vector<std::string> texts(const char* const* strings, int count, const char* argument) {
  std::vector<std::string> result;
  // A zero or negative count gives an empty list, even with a null array.
  if (count < 1) return result;
  check_array(strings, count);
  result.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (strings[i] == nullptr) {
      // For {"a", NULL} with count 2 and argument "path", the text is "path[1] is NULL".
      throw InvalidParameterError(std::string(argument) + "[" + std::to_string(i) + "] is NULL");
    }
    result.emplace_back(strings[i]);
  }
  return result;
}

void check_array(const void* array, long count) {
  if (array == nullptr && count > 0) {
    throw InvalidParameterError("A null array was given for " + std::to_string(count) + " entries");
  }
}

// The copy comes from strdup, so it is released with free, and it ends at the first NUL inside the
// string.
char* owned_copy(const std::string& s) {
  char* copy = strdup(s.c_str());
  if (copy == nullptr) throw std::bad_alloc();
  return copy;
}

void check_out(const void* pointer) {
  if (pointer == nullptr) throw InvalidParameterError("A null pointer was given for a result");
}

// Words the error as libstdc++'s vector::at does: index 3 with size 2 ends in "__n (which is 3) >=
// this->size() (which is 2)".
void range_error(std::size_t index, std::size_t size) {
  std::ostringstream message;
  message << "vector::_M_range_check: __n (which is " << index << ") >= this->size() (which is "
          << size << ")";
  throw std::out_of_range(message.str());
}

}  // namespace api
}  // namespace ridaz
