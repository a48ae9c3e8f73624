#pragma once
// The launch's first pictures, as one test shared by the application (which holds back work
// until its first paint) and by launch measurements:
// - the first paint: of any visible top-level window, often only its background;
// - the content paint: the first paint after which every view that the first screen names
//   as its content (the launch picture, a clip's first picture) has been painted holding
//   its picture; for a program that names none, its first paint.
// When the environment asks (PELLORA_REPORT_FIRST_PAINT set), the program prints
// "first-paint" and then "content-paint" on standard output as each has been painted, and
// goes on running. Header-only, so the bare window program the launch is compared with uses
// the very same test.

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

inline constexpr const char* kReportFirstPaintVariable = "PELLORA_REPORT_FIRST_PAINT";
inline constexpr const char* kFirstPaintLine = "first-paint";
inline constexpr const char* kContentPaintLine = "content-paint";

// Installed on the application: runs `then` once, one turn of the event loop after the first
// paint of a visible window (once that paint has been flushed to the window), then goes.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QObject* parent, std::function<void()> then) : QObject(parent), then_(std::move(then)) {}

  static void install(std::function<void()> then) {
    if (qApp) qApp->installEventFilter(new FirstPaintWatch(qApp, std::move(then)));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->isVisible()) {
      seen_ = true;
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        if (then_) then_();
        deleteLater();
      });
    }
    return false;
  }

 private:
  std::function<void()> then_;
  bool seen_ = false;
};

// Installed on the application: runs `then` once, one turn of the event loop after the paint
// that completes the first screen's content (see above), then goes. A view is counted when
// a paint reaches it while its test says it holds its picture: a paint that finds it still
// empty does not count.
class ContentPaintWatch : public QObject {
 public:
  ContentPaintWatch(QObject* parent, std::function<void()> then) : QObject(parent), then_(std::move(then)) {}
  ~ContentPaintWatch() override {
    if (current() == this) current() = nullptr;
  }

  static ContentPaintWatch* install(std::function<void()> then) {
    if (!qApp) return nullptr;
    auto* watch = new ContentPaintWatch(qApp, std::move(then));
    qApp->installEventFilter(watch);
    current() = watch;
    return watch;
  }
  // The watch waiting for its paint, if one is.
  static ContentPaintWatch*& current() {
    static ContentPaintWatch* watch = nullptr;
    return watch;
  }

  // Names `view` as part of the content; `holdsPicture` tells whether a paint now shows it.
  void expect(QWidget* view, std::function<bool()> holdsPicture) {
    if (view && holdsPicture) parts_.append(Part{view, std::move(holdsPicture), false});
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType() ||
        !static_cast<QWidget*>(watched)->window()->isVisible())
      return false;
    for (Part& part : parts_)
      if (!part.shown && part.view == watched && part.holdsPicture()) part.shown = true;
    if (std::all_of(parts_.cbegin(), parts_.cend(), [](const Part& p) { return p.shown; })) {
      done_ = true;
      qApp->removeEventFilter(this);
      current() = nullptr;
      QTimer::singleShot(0, this, [this] {
        if (then_) then_();
        deleteLater();
      });
    }
    return false;
  }

 private:
  struct Part {
    QPointer<QWidget> view;
    std::function<bool()> holdsPicture;
    bool shown;
  };
  std::function<void()> then_;
  QList<Part> parts_;
  bool done_ = false;
};

// Names `view` as part of the first screen's content while a content paint is being watched
// for; otherwise does nothing.
inline void expectFirstContent(QWidget* view, std::function<bool()> holdsPicture) {
  if (ContentPaintWatch* watch = ContentPaintWatch::current()) watch->expect(view, std::move(holdsPicture));
}

// Installs the reporters on the application when the environment asks for them. The content
// paint is said after the first paint, also when both are one paint.
inline void installFirstPaintReporterIfAsked() {
  if (qEnvironmentVariableIsEmpty(kReportFirstPaintVariable) || !qApp) return;
  struct Said {
    bool first = false, contentWaits = false;
  };
  const auto said = std::make_shared<Said>();
  const auto say = [](const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  FirstPaintWatch::install([said, say] {
    say(kFirstPaintLine);
    said->first = true;
    if (said->contentWaits) say(kContentPaintLine);
  });
  ContentPaintWatch::install([said, say] {
    if (said->first)
      say(kContentPaintLine);
    else
      said->contentWaits = true;
  });
}

}  // namespace platform
