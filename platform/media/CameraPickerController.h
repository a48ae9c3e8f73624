#pragma once
// The camera's capture screen: a viewfinder over the whole screen, a shutter and a cancel
// button. It answers once: the still the shutter took (upright), a cancel, or a failure
// (the camera would not start or could not take the still). It does not dismiss itself:
// whoever presented it dismisses it with the answer, as with the platform's picker.
// Made by Camera::makePickerController().

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

#include "platform/foundation/Dispatch.h"
#include "platform/ui/ViewController.h"

class QAbstractButton;

namespace platform {

class CaptureSource;

struct CameraPickerHandlers {
  std::function<void(const QImage& photo)> didFinishPicking;
  std::function<void()> didCancel;
  std::function<void(const QString& error)> didFail;
};

class CameraPickerController : public ViewController {
  Q_OBJECT
 public:
  explicit CameraPickerController(std::unique_ptr<CaptureSource> source, QObject* parent = nullptr);
  ~CameraPickerController() override;

  // The answer goes to these on the main thread, unless `context` is gone by then.
  void setHandlers(const QObject* context, CameraPickerHandlers handlers);

  // The shutter and the cancel button, as a tap on them does.
  void takePicture();
  void cancel();
  bool isAnswered() const { return answered_; }

  QAbstractButton* shutterButton();
  QAbstractButton* cancelButton();
  // The frame the viewfinder shows (null before the first one).
  QImage viewfinderFrame() const;

 protected:
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void answer(std::function<void()> fn);
  std::unique_ptr<CaptureSource> source_;
  BoundContext context_;
  CameraPickerHandlers handlers_;
  QWidget* viewfinder_ = nullptr;
  QAbstractButton* shutter_ = nullptr;
  QAbstractButton* cancel_ = nullptr;
  bool answered_ = false;
  bool capturing_ = false;
  bool started_ = false;
};

}  // namespace platform
