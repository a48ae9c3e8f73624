#pragma once
// What can be put into the loading state and out of it, without the caller knowing how it
// shows: the loading overlay itself, the screens that own one, the job runner and the
// chat screen.

class Loadingable {
 public:
  virtual ~Loadingable() = default;
  virtual void showLoading() = 0;
  virtual void hideLoading() = 0;
};
