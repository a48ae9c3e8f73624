// Qt Multimedia's player and camera, built as a module the application loads when it first
// starts a video or the camera (see platform/media/MediaModule.h).
#include "platform/media/MediaModule.h"

#include <QAudioOutput>
#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoSink>

namespace platform::mediamodule {
namespace {

// Hands each frame of `sink` to `deliver` as an upright picture, on the thread that made it
// (never the main one: the conversion is the costly part).
QMetaObject::Connection relayFrames(QVideoSink& sink, std::function<void(const QImage&)> deliver) {
  return QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink,
                          [deliver = std::move(deliver)](const QVideoFrame& frame) {
                            if (!frame.isValid() || !deliver) return;
                            QImage image = frame.toImage();
                            if (image.isNull()) return;
                            if (frame.rotationAngle() != QVideoFrame::Rotation0)
                              image = image.transformed(QTransform().rotate(int(frame.rotationAngle())));
                            deliver(image);
                          },
                          Qt::DirectConnection);
}

Status statusOf(QMediaPlayer::MediaStatus s) {
  switch (s) {
    case QMediaPlayer::NoMedia: return Status::NoMedia;
    case QMediaPlayer::LoadingMedia: return Status::Loading;
    case QMediaPlayer::LoadedMedia: return Status::Loaded;
    case QMediaPlayer::BufferedMedia: return Status::Buffered;
    case QMediaPlayer::EndOfMedia: return Status::Ended;
    case QMediaPlayer::InvalidMedia: return Status::Invalid;
    default: return Status::Other;
  }
}

class QtPlayback : public Playback {
 public:
  explicit QtPlayback(PlaybackEvents events) : events_(std::move(events)) {
    player_.setVideoOutput(&sink_);
    frames_ = relayFrames(sink_, events_.frame);
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_, [this](QMediaPlayer::MediaStatus s) {
      if (events_.status) events_.status(statusOf(s));
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_,
                     [this](QMediaPlayer::Error error, const QString& text) {
                       if (error != QMediaPlayer::NoError && events_.error) events_.error(text);
                     });
  }
  ~QtPlayback() override {
    QObject::disconnect(frames_);
    player_.disconnect();
    player_.stop();
    player_.setSource(QUrl());
  }
  void setSource(const QUrl& file) override { player_.setSource(file); }
  void play() override { player_.play(); }
  void pause() override { player_.pause(); }
  void setPosition(qint64 ms) override { player_.setPosition(ms); }
  qint64 position() const override { return player_.position(); }
  Status status() const override { return statusOf(player_.mediaStatus()); }
  void setSound(bool on, float volume) override {
    if (!on) {
      player_.setAudioOutput(nullptr);
      audio_.reset();
      return;
    }
    if (!audio_) {
      audio_ = std::make_unique<QAudioOutput>();
      player_.setAudioOutput(audio_.get());
    }
    audio_->setVolume(volume);
  }

 private:
  PlaybackEvents events_;
  // The player uses the sink and the audio output: they outlive it.
  std::unique_ptr<QAudioOutput> audio_;
  QVideoSink sink_;
  QMediaPlayer player_;
  QMetaObject::Connection frames_;
};

class QtCapture : public Capture {
 public:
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
    QObject::disconnect(frames_);
    if (camera_) camera_->stop();
  }
  bool start() override {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) return false;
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
  void stop() override {
    if (camera_) camera_->stop();
  }
  bool isReadyForCapture() const override { return imageCapture_.isReadyForCapture(); }
  bool capture() override { return imageCapture_.capture() >= 0; }
  QString errorString() const override { return imageCapture_.errorString(); }

 private:
  CaptureEvents events_;
  QMediaCaptureSession session_;
  QImageCapture imageCapture_;
  QVideoSink sink_;
  std::unique_ptr<QCamera> camera_;
  QMetaObject::Connection frames_;
};

std::unique_ptr<Playback> makePlayback(PlaybackEvents events) { return std::make_unique<QtPlayback>(std::move(events)); }
std::unique_ptr<Capture> makeCapture(CaptureEvents events) { return std::make_unique<QtCapture>(std::move(events)); }
bool hasVideoInput() { return !QMediaDevices::videoInputs().isEmpty(); }

const Module kModule{&makePlayback, &makeCapture, &hasVideoInput};

}  // namespace
}  // namespace platform::mediamodule

extern "C" __attribute__((visibility("default"))) const platform::mediamodule::Module* pellora_media_module() {
  return &platform::mediamodule::kModule;
}
