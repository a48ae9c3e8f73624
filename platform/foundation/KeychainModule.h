#pragma once
// The Secret Service client as a loadable module: libsecret and GIO with it (about ten
// libraries) are loaded on the first keychain call, not at launch, and never on a machine
// without a session bus. Standard types only cross between the module and the program.

#include <string>

namespace platform::keychainmodule {

enum class Result {
  Success,
  ItemNotFound,
  ServiceError,  // the Secret Service refused
  Unavailable,   // nothing to talk to: no bus, no service on it, a cancelled call
};

struct Module {
  // A token that cancels a call in progress from another thread.
  void* (*newCancellable)();
  void (*cancel)(void* cancellable);
  void (*release)(void* cancellable);
  // The item's bytes (Success), ItemNotFound, or an error with its `message`.
  Result (*lookup)(const std::string& application, const std::string& service, const std::string& account,
                   void* cancellable, std::string* data, std::string* message);
  // Stores the item, replacing one with the same attributes.
  Result (*store)(const std::string& application, const std::string& service, const std::string& account,
                  const std::string& label, const std::string& data, void* cancellable, std::string* message);
};

// The one symbol the module exports.
inline constexpr const char* kEntryPoint = "pellora_keychain_module";
using EntryPoint = const Module* (*)();

}  // namespace platform::keychainmodule
