#pragma once

// The frame every C function runs its body in: the body may throw anything
// derived from std::exception; the frame records the text in the last-error
// slot and hands back its result type's failure value, so no exception ever
// crosses the C boundary. The frame also gathers the environments of the
// handles the call reads, which every handle the call makes keeps alive.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/env_shares.hpp"
#include "ridaz/api/ridaz.h"

// Replaces the calling thread's slot text by a copy of `text` (which must not
// be null). Each thread has its own slot and reads the failures of its own
// calls.
void ridaz_set_last_error_message(const char* text);

// Marks the C call running on this thread as failed with `text` (which must
// not be null), on behalf of a client callback it runs: the callback cannot
// throw through the library, and the call is not over. The call goes on and
// fails at its end with the first such text, whatever follows. Outside a
// call nothing is marked.
void ridaz_fail_current_call(const char* text);

namespace ridaz {
class Node;
namespace api {

// One per running C call on a thread. Reading a handle adds its
// environment; a handle made during the call gets a share of it. So a
// handle is made in the environment of its call's arguments, with no
// function naming it. A call whose handles come from two environments is
// refused as it reads the second one, with InvalidParameterError: an
// object of one environment kept by another would outlive its own, and
// each environment's factories, checks and planners know only what they
// made. That holds for every call, so none checks its arguments itself.
// An expression carries no environment of its own: it is checked against
// the call's; a call that reads one before any environment takes the
// environment that made it (see LiveEnvironments). A handle made by a call
// that read no environment (an empty function value) takes the environment
// of the first call that uses it and succeeds: from then on its object may
// hold what that environment made. A call made from inside another (a
// client callback calling back into the library) starts with the
// environments of the call around it: the views lent to a callback carry
// no environment of their own, and what is read through them lives in the
// outer call's.
class CallFrame {
 public:
  CallFrame();
  ~CallFrame();
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  // Records the environments of a handle the current call reads, refusing
  // one that is not the call's; outside a call (library code used
  // directly), nothing is recorded.
  static void read(const EnvShares& shares);
  static void read(const std::shared_ptr<Environment>& env);
  // As read(shares), for the environments a handle's record holds: when it
  // holds none, the record takes the call's once the call succeeds.
  static void read_record(EnvShares& shares);
  // Records an expression the current call reads: one that the call's
  // environment did not make is refused, now or once that environment is
  // known.
  static void read(Node* expr);
  // The environments read so far by the current call: those of a handle it
  // makes now.
  static EnvShares shares();

  // The call has succeeded: the records read without an environment take
  // the call's.
  void succeeded();

  // A client callback this call ran failed (see ridaz_fail_current_call);
  // only the first failure of the call is kept.
  static void callback_failed(const char* text);
  // The text of the first callback failure of this call, or null.
  const char* callback_failure() const {
    return callback_failed_ ? callback_failure_.c_str() : nullptr;
  }

 private:
  // Takes `shares` as the call's environment, checking the expressions
  // read before it.
  void join(const EnvShares& shares);
  void check(Node* expr) const;

  CallFrame* outer_;
  EnvShares shares_;
  std::vector<Node*> unchecked_;  // read before the call's environment
  std::vector<EnvShares*> unbound_;  // records read without an environment
  // Kept here rather than in the slot: every call the callbacks make,
  // and the client's own resets, change the slot.
  bool callback_failed_ = false;
  std::string callback_failure_;
};

// The failure value of each C result type: the error handle for handles,
// null for pointers, -1 for int and long, -1.0 for double and 0 for the
// unsigned hashes.
template <typename R>
R failure_value() noexcept {
  if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else if constexpr (std::is_same_v<R, unsigned int>) {
    return 0;
  } else if constexpr (std::is_same_v<R, int> || std::is_same_v<R, long>) {
    return -1;
  } else if constexpr (std::is_same_v<R, double>) {
    return -1.0;
  } else {
    return R{nullptr};
  }
}

// Releases what a call made when the call fails after making it. Plain
// values, borrowed texts and expressions own nothing; owned texts and
// arrays are freed; every other handle kind specializes this where its
// record is known (handles.hpp, iterators.hpp), and one that does not is
// refused here when it is compiled rather than leaked.
template <typename R>
struct MadeResult {
  static void release(R&) noexcept {
    static_assert(std::is_arithmetic_v<R> || std::is_same_v<R, const char*> ||
                      std::is_same_v<R, ridaz_expr>,
                  "a handle kind made by a call needs its release on failure");
  }
};

template <>
struct MadeResult<char*> {
  static void release(char*& text) noexcept { std::free(text); }
};

template <>
struct MadeResult<float*> {
  static void release(float*& values) noexcept { std::free(values); }
};

// Runs `body`; on an exception, records its text and returns `failure`.
// A callback failure recorded during the call is the call's failure, in
// place of its result (released) or of a later exception (often its
// consequence: a refusal of what the failed callback gave).
template <typename R, typename Body>
R guard_or(R failure, Body&& body) noexcept {
  try {
    CallFrame frame;
    try {
      R result = body();
      if (frame.callback_failure() == nullptr) {
        frame.succeeded();
        return result;
      }
      MadeResult<R>::release(result);
    } catch (...) {
      if (frame.callback_failure() == nullptr) throw;
    }
    ridaz_set_last_error_message(frame.callback_failure());
  } catch (const std::exception& e) {
    ridaz_set_last_error_message(e.what());
  } catch (...) {
    // Only a foreign exception (a client callback's) can land here; it must
    // still not unwind into C.
    ridaz_set_last_error_message("Unknown error");
  }
  return failure;
}

template <typename Body>
auto guard(Body&& body) noexcept -> decltype(body()) {
  using R = decltype(body());
  return guard_or<R>(failure_value<R>(), std::forward<Body>(body));
}

// A C string as text. A null one is refused with InvalidParameterError
// "<argument> is NULL", `argument` being the parameter's name in the
// header, so the caller learns which of several texts was missing.
std::string text(const char* s, const char* argument);

// The first `count` C strings, in order (none when count < 1); a null entry
// is refused as "<argument>[<index>] is NULL".
std::vector<std::string> texts(const char* const* strings, int count, const char* argument);

// A fresh copy made with the C allocator, for the caller to free().
char* owned_copy(const std::string& s);

// Refuses a null out-parameter before anything is written.
void check_out(const void* pointer);

// The standard range-check refusal of an index into a list of `size`.
[[noreturn]] void range_error(std::size_t index, std::size_t size);

// The low 32 bits of an object's address: the identity hash of the C API.
inline unsigned int address_hash(const void* p) noexcept {
  return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace api
}  // namespace ridaz
