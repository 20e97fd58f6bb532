// The one way a program-wide global (the run's options, log, device, back ends, record
// store, interface mode) is given its value: a TProgramWide sets the global for its scope
// and puts back what the global held before when the scope ends, or earlier at End. The
// composition root makes one per global in its start-up order, so that they end in the
// reverse order; a test sets the globals it needs the same way.
//
// Only the thread that makes the program-wide objects (the composition root's, or a
// test's) makes or ends one, and only while no other thread reads that global; nothing
// else assigns the globals. Scopes over one global must end innermost first. The object
// the global points at is not owned and must outlive the scope.
#pragma once

#include <type_traits>
#include <utility>

template <class T>
class TProgramWide {
 public:
  // Sets `global` to `value` (the value's type need not be T exactly: a derived object's
  // pointer, nullptr).
  TProgramWide(T& global, std::type_identity_t<T> value)
      : global_(&global), previous_(std::exchange(global, std::move(value))) {}
  ~TProgramWide() { End(); }
  TProgramWide(const TProgramWide&) = delete;
  TProgramWide& operator=(const TProgramWide&) = delete;

  // Puts back the previous value now; the scope's end then does nothing.
  void End() {
    if (global_ == nullptr) return;
    *global_ = std::move(previous_);
    global_ = nullptr;
  }

 private:
  T* global_;  // null once ended
  T previous_;
};
