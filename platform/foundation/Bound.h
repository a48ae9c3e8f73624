#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/foundation/BoundContext.h"

namespace platform {

// `fn`, for a closure that another object keeps and calls on the main thread (a child
// view's handler, an animation's completion, an alert's choice): once `context` is gone the
// call is dropped, and one that returns a value returns that type's default.
template <class Fn>
auto bound(BoundContext context, Fn fn) {
  return [context, fn = std::move(fn)](auto&&... args) mutable {
    using Result = std::invoke_result_t<Fn&, decltype(args)...>;
    if (context.isGone()) {
      if constexpr (std::is_void_v<Result>)
        return;
      else
        return Result{};
    }
    return std::invoke(fn, std::forward<decltype(args)>(args)...);
  };
}

}  // namespace platform
