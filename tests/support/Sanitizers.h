#pragma once
// What a sanitizing build changes for a test that measures: the same work takes some times
// longer, and AddressSanitizer keeps freed memory back to catch late uses.

namespace Sanitizers {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddress = true;
#else
constexpr bool kAddress = false;
#endif

// How many times longer the instrumented code runs, at most, for a bound on time.
constexpr int kSlowdown = kAddress ? 4 : 1;

}  // namespace Sanitizers
