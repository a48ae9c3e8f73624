#pragma once
// A fixture with a key window showing a plain root screen, for tests that present over
// it or show things in it. The window and what it presents go at the end of each test.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"

class RootWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<platform::Window>();
    root = new platform::ViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    window.reset();
    drainEvents();
  }
  std::unique_ptr<platform::Window> window;
  platform::ViewController* root = nullptr;
};
