#include "Common/Utils/TaskProcessor.h"

TaskProcessor& TaskProcessor::shared() {
  // Lives for the whole process: a job may still be under way when its screen goes.
  static TaskProcessor* runner = new TaskProcessor;
  return *runner;
}

TaskProcessor::TaskProcessor() : JobPoller(JobPolicy::ageChange()) {}
