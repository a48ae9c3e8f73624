/*
 * Hands the root screen and the parent to the platform's controller and overrides only the status
 * bar style.
 */
#include "Common/Controller/ZTNavgationViewController.h"

ZTNavgationViewController::ZTNavgationViewController(platform::ViewController* root, QObject* parent)
    : platform::NavigationController(root, parent) {}

platform::StatusBarStyle ZTNavgationViewController::preferredStatusBarStyle() const {
  return platform::StatusBarStyle::LightContent;
}
