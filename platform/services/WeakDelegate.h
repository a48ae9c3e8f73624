#pragma once

#include <QObject>
#include <QPointer>

#include <type_traits>

namespace platform {

// A delegate that is a QObject, held weakly: once it is destroyed, nothing is told.
template <typename Interface>
class WeakDelegate {
 public:
  template <typename T>
  void set(T* d) {
    static_assert(std::is_base_of_v<QObject, T> && std::is_base_of_v<Interface, T>,
                  "a delegate is a QObject implementing the delegate interface");
    object_ = d;
    interface_ = d;
  }
  void clear() {
    object_ = nullptr;
    interface_ = nullptr;
  }
  Interface* get() const { return object_ ? interface_ : nullptr; }

 private:
  QPointer<QObject> object_;
  Interface* interface_ = nullptr;
};

}  // namespace platform
