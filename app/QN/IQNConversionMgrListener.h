#pragma once

// Listener of the install attribution manager: told on the main queue when its conversion
// work ends, with whether it succeeded.
class IQNConversionMgrListener {
 public:
  virtual ~IQNConversionMgrListener() = default;
  virtual void onConversionComplete(bool success) = 0;
};
