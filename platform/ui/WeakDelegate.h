#pragma once
// Weak references to delegates and data sources. A view holds its delegate weakly: the
// screen that owns the view is usually the delegate, and parts of it are torn down before
// the view is. An interface that derives from DelegateTarget carries a token that dies with
// that interface's part of the object, so a WeakDelegate never calls into a half-destroyed
// delegate, whatever order the owner's destructor runs in.

#include <memory>

namespace platform {

class DelegateTarget {
 public:
  DelegateTarget() : token_(std::make_shared<char>(0)) {}
  // A copy is another object: it gets its own token.
  DelegateTarget(const DelegateTarget&) : DelegateTarget() {}
  DelegateTarget& operator=(const DelegateTarget&) { return *this; }
  virtual ~DelegateTarget() = default;

 private:
  template <class T>
  friend class WeakDelegate;
  std::shared_ptr<char> token_;
};

template <class T>
class WeakDelegate {
 public:
  WeakDelegate() = default;
  WeakDelegate(T* target) { reset(target); }  // NOLINT: assigning a pointer is the point

  void reset(T* target) {
    target_ = target;
    token_.reset();
    if (target) token_ = static_cast<const DelegateTarget*>(target)->token_;
  }
  WeakDelegate& operator=(T* target) {
    reset(target);
    return *this;
  }

  // The target, or nullptr once it is gone (or was never set).
  T* get() const { return target_ && !token_.expired() ? target_ : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* target_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace platform
