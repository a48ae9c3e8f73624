/*
 * Shows a camera source's frames and turns the first outcome, a still, a cancel or a failure, into
 * a single handler call. The source starts when the view first appears; its signals and the two
 * buttons all lead to answer(), which latches answered_, stops the source and posts the handler to
 * the main thread. Widgets exist only after loadView(), so code that may run earlier checks their
 * pointers for null.
 */
#include "platform/media/CameraPickerController.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/Camera.h"

namespace platform {
namespace {

constexpr int kBarHeight = 140;
constexpr int kShutterSide = 72;

// Paints the newest frame, filling the area (cropped, not stretched).
class Viewfinder : public QWidget {
 public:
  using QWidget::QWidget;
  QImage frame;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (frame.isNull()) return;
    // Scales until both sides are covered, then centres. A 640x480 frame in a 400x800 view becomes
    // 1066x800 at x = -333, so the sides are cut off.
    const QSize scaled = frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, frame);
  }
};

class ShutterButton : public QAbstractButton {
 public:
  explicit ShutterButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Take Picture"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the 4-pixel pen, half of which falls outside the ellipse. In a
    // 72-pixel button the ring is 66 across and the disc 54.
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? (isDown() ? QColor(200, 200, 200) : QColor(Qt::white)) : QColor(120, 120, 120));
    p.drawEllipse(r.adjusted(6, 6, -6, -6));
  }
};

// The capture screen's root view: it lays its parts out itself.
class CaptureView : public QWidget {
 public:
  CaptureView() {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
  }
  QWidget* viewfinder = nullptr;
  QWidget* shutter = nullptr;
  QWidget* cancel = nullptr;

 protected:
  // Needs all three child pointers set. With a height of 800 and a bottom inset of 34, the bar
  // starts at 626 and its centre is 696, putting the shutter at 660 and the cancel button at 674.
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    const int bottomInset = DeviceProfile::current().safeArea.bottom();
    const int barTop = height() - bottomInset - kBarHeight;
    // In a view shorter than the bar barTop is negative, and the viewfinder gets zero height.
    viewfinder->setGeometry(0, 0, width(), std::max(0, barTop));
    const int centreY = barTop + kBarHeight / 2;
    shutter->setGeometry((width() - kShutterSide) / 2, centreY - kShutterSide / 2, kShutterSide, kShutterSide);
    cancel->setGeometry(16, centreY - 22, 90, 44);
  }
};

}  // namespace

CameraPickerController::CameraPickerController(std::unique_ptr<CaptureSource> source, QObject* parent)
    : ViewController(parent), source_(std::move(source)) {
  setModalPresentationStyle(ModalPresentationStyle::FullScreen);
  connect(source_.get(), &CaptureSource::frameReady, this, [this](const QImage& frame) {
    // Frames that come before the view is loaded are dropped. The cast holds because loadView()
    // stores nothing but a Viewfinder here.
    if (auto* v = static_cast<Viewfinder*>(viewfinder_)) {
      v->frame = frame;
      v->update();
    }
  });
  connect(source_.get(), &CaptureSource::captured, this, [this](const QImage& photo) {
    capturing_ = false;
    // The photo is captured by value, since the handler runs after this signal has returned.
    answer([this, photo] {
      if (handlers_.didFinishPicking) handlers_.didFinishPicking(photo);
    });
  });
  connect(source_.get(), &CaptureSource::failed, this, [this](const QString& error) {
    capturing_ = false;
    qWarning("platform: camera: %s", qPrintable(error));
    answer([this, error] {
      if (handlers_.didFail) handlers_.didFail(error);
    });
  });
}

CameraPickerController::~CameraPickerController() {
  if (source_) {
    // Disconnected before stopping, so nothing the source emits while stopping reaches a
    // controller being destroyed. Destruction by itself calls no handler.
    source_->disconnect(this);
    source_->stop();
  }
}

void CameraPickerController::setHandlers(const QObject* context, CameraPickerHandlers handlers) {
  context_ = context;
  // The handlers are looked up when the posted answer runs, so a replacement made before then is
  // the one called; the context is taken when the answer is posted.
  handlers_ = std::move(handlers);
}

void CameraPickerController::loadView() {
  auto* root = new CaptureView;
  auto* viewfinder = new Viewfinder(root);
  auto* shutter = new ShutterButton(root);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), root);
  cancel->setFlat(true);
  cancel->setCursor(Qt::PointingHandCursor);
  QPalette pal = cancel->palette();
  pal.setColor(QPalette::ButtonText, Qt::white);
  cancel->setPalette(pal);
  QFont f = cancel->font();
  f.setPixelSize(18);
  cancel->setFont(f);
  // Set before setView(), because a resize of the root uses these pointers. The root owns the
  // widgets as their parent; the controller's own pointers only refer to them.
  root->viewfinder = viewfinder;
  root->shutter = shutter;
  root->cancel = cancel;
  viewfinder_ = viewfinder;
  shutter_ = shutter;
  cancel_ = cancel;
  connect(shutter, &QAbstractButton::clicked, this, &CameraPickerController::takePicture);
  connect(cancel, &QAbstractButton::clicked, this, &CameraPickerController::cancel);
  setView(root);
}

void CameraPickerController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // A screen cancelled before it was shown never turns the camera on.
  if (!started_ && !answered_) {
    started_ = true;
    source_->start();
  }
}

void CameraPickerController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  // Can follow the stop() in answer(), and the destructor calls it once more, so a source must
  // accept repeated stops.
  source_->stop();
}

void CameraPickerController::takePicture() {
  // Direct calls bypass the disabled button, so the state is checked here too. The shutter isn't
  // enabled again, because a still and a failure both end the screen.
  if (answered_ || capturing_) return;
  capturing_ = true;
  if (shutter_) shutter_->setEnabled(false);
  source_->capture();
}

void CameraPickerController::cancel() {
  // Also works while a still is being taken; the late photo then finds answered_ set and is
  // dropped.
  answer([this] {
    if (handlers_.didCancel) handlers_.didCancel();
  });
}

void CameraPickerController::answer(std::function<void()> fn) {
  if (answered_) return;
  // Set before stop(), so a signal emitted while stopping can't produce a second answer.
  answered_ = true;
  if (shutter_) shutter_->setEnabled(false);
  if (cancel_) cancel_->setEnabled(false);
  source_->stop();
  QPointer<CameraPickerController> self(this);
  Dispatch::main(context_, [self, fn = std::move(fn)] {
    // fn holds a raw this, so it may run only while the controller still exists.
    if (self) fn();
  });
}

QAbstractButton* CameraPickerController::shutterButton() {
  // Called first because the pointer is null until the view has been loaded.
  view();
  return shutter_;
}

QAbstractButton* CameraPickerController::cancelButton() {
  view();
  return cancel_;
}

QImage CameraPickerController::viewfinderFrame() const {
  // Doesn't load the view, so the result is null before loading as well.
  return viewfinder_ ? static_cast<Viewfinder*>(viewfinder_)->frame : QImage();
}

}  // namespace platform
