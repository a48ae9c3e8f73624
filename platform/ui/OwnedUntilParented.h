#pragma once
// Holds an object made before the parent that is to own it exists, such as a screen's
// subviews made ahead of its view. Once the object has a parent, the parent owns it; one
// that never got a parent goes with the holder. An object deleted elsewhere is let be.

#include <QObject>
#include <QPointer>

namespace platform {

template <class T>
class OwnedUntilParented {
 public:
  OwnedUntilParented() = default;
  explicit OwnedUntilParented(T* object) : object_(object) {}
  ~OwnedUntilParented() { release(); }
  OwnedUntilParented(const OwnedUntilParented&) = delete;
  OwnedUntilParented& operator=(const OwnedUntilParented&) = delete;

  // Takes `object`; one held before that never got a parent is deleted.
  OwnedUntilParented& operator=(T* object) {
    if (object != object_.data()) {
      release();
      object_ = object;
    }
    return *this;
  }

  T* get() const { return object_.data(); }
  operator T*() const { return get(); }  // NOLINT: stands where a plain pointer stood
  T* operator->() const { return get(); }

 private:
  void release() {
    if (object_ && !object_->parent()) delete object_.data();
    object_.clear();
  }

  QPointer<T> object_;
};

}  // namespace platform
