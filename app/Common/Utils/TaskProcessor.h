#pragma once
// The shared job runner: the age-change screen hands it its job, and it runs the job on the
// poll engine with the age policy. As a screen uses it: set `delegate` to itself, `type` to
// the job kind and `monitorCount` to 0, then call upload(...). The runner follows a job to
// its end even when its screen has gone (it then shows nothing).

#include "Common/Utils/JobPoller.h"

class TaskProcessor : public JobPoller {
  Q_OBJECT
 public:
  // The process-wide runner, made on first use.
  static TaskProcessor& shared();

  TaskProcessor();
};
