/*
 * Puts an alert over the host window and passes one answer to a callback. The object owns its
 * AlertView, and its end comes through deleteLater(), called after a press has faded the view out
 * or when the view is destroyed. Both paths go through answered_ and move the callback out before
 * calling it, so it runs at most once. The registry lists the prompts not yet answered.
 */
#include "platform/ui/SystemPrompt.h"

#include <QGraphicsOpacityEffect>

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/KeepOnTop.h"
#include "platform/ui/ViewTransition.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

QList<SystemPrompt*>& registry() {
  static QList<SystemPrompt*> prompts;
  return prompts;
}

QWidget* hostWindow() {
  if (Window* key = Window::keyWindow()) return key;
  const QList<Window*> all = Window::windows();
  return all.isEmpty() ? nullptr : all.last();
}

void fade(QWidget* view, qreal from, qreal to, std::function<void()> done) {
  auto* effect = new QGraphicsOpacityEffect(view);
  effect->setOpacity(from);
  view->setGraphicsEffect(effect);
  // Setting a new graphics effect on a view deletes the old one. A press during the fade-in does
  // that, and the guard stops the earlier transition from writing to a dead effect.
  QPointer<QGraphicsOpacityEffect> e(effect);
  auto* transition = new ViewTransition(
      [e, from, to](qreal p) {
        if (e) e->setOpacity(from + (to - from) * p);
      },
      view);
  transition->run(1, true, [transition, done = std::move(done)] {
    transition->deleteLater();
    if (done) done();
  });
}

}  // namespace

SystemPrompt::SystemPrompt(const QString& title, const QString& message, const QList<Button>& buttons,
                           std::function<void(int)> answer)
    : answer_(std::move(answer)) {
  QWidget* host = hostWindow();
  view_ = new AlertView(title, message, host);
  for (const Button& b : buttons) view_->addButton(b.title, b.style);
  connect(view_, &AlertView::buttonPressed, this, [this](int index) { press(index); });
  if (host) {
    view_->setGeometry(host->rect());
    keepOnTop(view_, TopLayer::Prompt);
  } else {
    // Closing a window of its own must destroy the view, since the destroyed signal is what leads
    // to the -1 answer.
    view_->setAttribute(Qt::WA_DeleteOnClose);
    view_->resize(DeviceProfile::current().pointSize);
  }
  view_->raise();
  view_->show();
  if (host) {
    QPointer<AlertView> v(view_);
    fade(view_, 0, 1, [v] {
      if (v) v->setGraphicsEffect(nullptr);
    });
  }
  // A prompt whose window went away unanswered answers "no choice" (-1). Answered or not, the
  // prompt goes with its view: one answered while fading out waits for a fade that now never ends.
  connect(view_, &QObject::destroyed, this, [this] {
    if (!answered_) {
      answered_ = true;
      registry().removeAll(this);
      auto answer = std::move(answer_);
      answer_ = nullptr;
      if (answer) answer(-1);
    }
    deleteLater();
  });
  registry().append(this);
}

SystemPrompt::~SystemPrompt() {
  registry().removeAll(this);
  // Disconnected first, or deleting the view would run the destroyed handler on an object already
  // being torn down.
  if (view_) view_->disconnect(this);
  delete view_.data();
}

SystemPrompt* SystemPrompt::show(const QString& title, const QString& message, const QList<Button>& buttons,
                                 std::function<void(int)> answer) {
  return new SystemPrompt(title, message, buttons, std::move(answer));
}

QList<SystemPrompt*> SystemPrompt::visiblePrompts() { return registry(); }

QString SystemPrompt::title() const { return view_ ? view_->title() : QString(); }

bool SystemPrompt::press(int index) {
  if (answered_ || !view_ || index < 0 || index >= view_->buttonCount()) return false;
  // Set before the callback runs, so a nested press() returns false and losing the view does not
  // answer again.
  answered_ = true;
  view_->setButtonsEnabled(false);
  registry().removeAll(this);
  // The answer is known at the tap; the prompt only has to fade away.
  auto answer = std::move(answer_);
  answer_ = nullptr;
  if (answer) answer(index);
  QPointer<SystemPrompt> self(this);
  // Tested again because the callback may have destroyed the view. A prompt without a host goes
  // away with no fade.
  if (view_ && view_->parentWidget())
    fade(view_, 1, 0, [self] {
      if (self) self->deleteLater();
    });
  else
    deleteLater();
  return true;
}

}  // namespace platform
