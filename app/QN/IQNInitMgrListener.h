#pragma once
// Told once, on the main queue, when the start-up initialisation has finished.

class IQNInitMgrListener {
 public:
  virtual ~IQNInitMgrListener() = default;
  virtual void onInitComplete() = 0;
};
