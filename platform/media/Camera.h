#pragma once
// The device camera: whether there is one, the user's camera authorisation (kept with the
// photo one by MediaAuthorization: same prompt, same settings page), and the capture
// screen that takes one still.
//
// The capture screen is made here and presented by the caller, like the platform's
// camera picker. Its frames and stills come from a CaptureSource: Qt Multimedia's camera
// on this machine, a scripted one under the FakeCamera that tests install.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "platform/media/MediaAuthorization.h"

namespace platform {

class CameraPickerController;

// Frames for the viewfinder and one still at a time. Main thread; its signals arrive there.
class CaptureSource : public QObject {
  Q_OBJECT
 public:
  ~CaptureSource() override = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  // Takes a still; answered by captured() or failed().
  virtual void capture() = 0;

 signals:
  void frameReady(const QImage& frame);
  void captured(const QImage& photo);  // upright
  void failed(const QString& error);   // the camera could not start or take the still
};

class Camera {
 public:
  virtual ~Camera() = default;

  // The camera in force: the installed one, else the machine's.
  static Camera& shared();
  // Installs `c` (not owned); nullptr restores the machine's.
  static void setSharedForTesting(Camera* c);

  // Whether the machine has a camera at all.
  virtual bool isAvailable() const;
  static AuthorizationStatus authorizationStatus();
  // Not determined: the platform's prompt asks. The answer (granted or not) comes on a
  // worker thread.
  static void requestAccess(std::function<void(bool granted)> handler);

  // A new capture screen; whoever presents it owns it.
  CameraPickerController* makePickerController();

 protected:
  virtual std::unique_ptr<CaptureSource> makeCaptureSource();
};

// A camera for tests: present or not, and what its capture screen shows and takes.
class FakeCamera : public Camera {
 public:
  bool isAvailable() const override { return available_; }
  void setAvailable(bool available) { available_ = available; }
  // The still the shutter takes (also the viewfinder's frame).
  void setPhoto(const QImage& photo) { photo_ = photo; }
  // The capture screen fails to start with this error (empty: it starts).
  void setStartError(const QString& error) { startError_ = error; }
  int pickerCount() const { return pickers_; }

 protected:
  std::unique_ptr<CaptureSource> makeCaptureSource() override;

 private:
  bool available_ = true;
  QImage photo_;
  QString startError_;
  int pickers_ = 0;
};

}  // namespace platform
