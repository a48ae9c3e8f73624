/*
 * Supplies the objects that carry out a custom transition: one presentation controller for the
 * surroundings, and an animator for each direction. Each call makes a new object and hands it the
 * current containerViewHeight.
 */
#include "Common/Extension/TransitioningDelegate.h"

#include "Common/Extension/CustomPresentAnimationController.h"
#include "Common/Extension/CustomPresentationController.h"

std::unique_ptr<platform::PresentationController> TransitioningDelegate::presentationController(
    platform::ViewController* presented, platform::ViewController* presenting, platform::ViewController*) {
  auto controller = std::make_unique<CustomPresentationController>(presented, presenting);
  // The function is copied here, so a value assigned to the delegate later does not reach a
  // controller already made.
  controller->containerViewHeight = containerViewHeight;
  return controller;
}

std::shared_ptr<platform::AnimatedTransitioning> TransitioningDelegate::animationControllerForPresented(
    platform::ViewController*, platform::ViewController*, platform::ViewController*) {
  auto animator = std::make_shared<CustomPresentAnimationController>(true);
  animator->containerViewHeight = containerViewHeight;
  return animator;
}

std::shared_ptr<platform::AnimatedTransitioning> TransitioningDelegate::animationControllerForDismissed(
    platform::ViewController*) {
  // The flag is the only difference from the presenting animator: true there, false for dismissal.
  auto animator = std::make_shared<CustomPresentAnimationController>(false);
  animator->containerViewHeight = containerViewHeight;
  return animator;
}
