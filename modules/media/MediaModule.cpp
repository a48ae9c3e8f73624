// Qt Multimedia's camera, built as a module the application loads when it first starts the
// camera (see platform/media/MediaModule.h).
#include "platform/media/MediaModule.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoSink>

namespace platform::mediamodule {
namespace {

// Hands each frame of `sink` to `deliver` as an upright picture, on the thread that made it
// (never the main one: the conversion is the costly part).
QMetaObject::Connection relayFrames(QVideoSink& sink, std::function<void(const QImage&)> deliver) {
  // The lambda owns its copy of `deliver`, which lives as long as the connection. With the direct
  // connection it runs inside the sink's signal, so a slow `deliver` holds up the thread that
  // emits the frames.
  return QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink,
                          [deliver = std::move(deliver)](const QVideoFrame& frame) {
                            if (!frame.isValid() || !deliver) return;
                            QImage image = frame.toImage();
                            if (image.isNull()) return;
                            // A turn makes a new image, so it is skipped for upright frames. At 90
                            // degrees a 640 by 480 frame becomes 480 by 640.
                            if (frame.rotationAngle() != QVideoFrame::Rotation0)
                              image = image.transformed(QTransform().rotate(int(frame.rotationAngle())));
                            deliver(image);
                          },
                          Qt::DirectConnection);
}

class QtCapture : public Capture {
 public:
  // Everything but the camera is wired here, so start only has to attach a device. The relay gets
  // its own copy of the frame handler, while the other handlers are read from events_ through
  // `this`.
  explicit QtCapture(CaptureEvents events) : events_(std::move(events)) {
    session_.setImageCapture(&imageCapture_);
    session_.setVideoSink(&sink_);
    frames_ = relayFrames(sink_, events_.frame);
    QObject::connect(&imageCapture_, &QImageCapture::imageCaptured, &imageCapture_, [this](int, const QImage& image) {
      if (events_.captured) events_.captured(image);
    });
    QObject::connect(&imageCapture_, &QImageCapture::errorOccurred, &imageCapture_,
                     [this](int, QImageCapture::Error, const QString& text) {
                       if (events_.error) events_.error(text);
                     });
    QObject::connect(&imageCapture_, &QImageCapture::readyForCaptureChanged, &imageCapture_, [this](bool ready) {
      if (events_.readyForCapture) events_.readyForCapture(ready);
    });
  }
  ~QtCapture() override {
    // Cut before the camera stops, so that frames emitted while it stops are no longer relayed.
    QObject::disconnect(frames_);
    if (camera_) camera_->stop();
  }
  // False means that there is no camera. True means only that starting was requested: later
  // trouble, such as a refused device, arrives through the error event.
  bool start() override {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) return false;
    // A repeated start looks up the default device again and replaces the earlier camera, which is
    // destroyed here.
    camera_ = std::make_unique<QCamera>(device);
    QObject::connect(camera_.get(), &QCamera::errorOccurred, camera_.get(),
                     [this](QCamera::Error error, const QString& text) {
                       if (error != QCamera::NoError && events_.error)
                         events_.error(text.isEmpty() ? QStringLiteral("camera error") : text);
                     });
    session_.setCamera(camera_.get());
    camera_->start();
    return true;
  }
  // The camera object is kept, and before the first successful start there is nothing to stop.
  void stop() override {
    if (camera_) camera_->stop();
  }
  bool isReadyForCapture() const override { return imageCapture_.isReadyForCapture(); }
  // QImageCapture gives a negative id when it cannot take the picture. Otherwise the picture comes
  // later, through the captured event.
  bool capture() override { return imageCapture_.capture() >= 0; }
  QString errorString() const override { return imageCapture_.errorString(); }

 private:
  // Declared first and so destroyed last: the Qt objects below have handlers that read it.
  CaptureEvents events_;
  QMediaCaptureSession session_;
  QImageCapture imageCapture_;
  QVideoSink sink_;
  // Null until start finds a device.
  std::unique_ptr<QCamera> camera_;
  QMetaObject::Connection frames_;
};

std::unique_ptr<Capture> makeCapture(CaptureEvents events) { return std::make_unique<QtCapture>(std::move(events)); }
bool hasVideoInput() { return !QMediaDevices::videoInputs().isEmpty(); }

const Module kModule{&makeCapture, &hasVideoInput};

}  // namespace
}  // namespace platform::mediamodule

extern "C" __attribute__((visibility("default"))) const platform::mediamodule::Module* pellora_media_module() {
  return &platform::mediamodule::kModule;
}
