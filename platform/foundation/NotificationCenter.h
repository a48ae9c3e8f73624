#pragma once
// Named notifications, delivered synchronously on the posting thread to every observer
// registered for the name (and, when an observer asked for one, the sender).

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

struct Notification {
  QString name;
  const void* object = nullptr;  // the sender, if any
  QVariantMap userInfo;
};

// Names the platform posts.
namespace Notifications {
inline const QString kDidFinishLaunching = QStringLiteral("UIApplicationDidFinishLaunchingNotification");
inline const QString kWillEnterForeground = QStringLiteral("UIApplicationWillEnterForegroundNotification");
inline const QString kDidEnterBackground = QStringLiteral("UIApplicationDidEnterBackgroundNotification");
inline const QString kDidBecomeActive = QStringLiteral("UIApplicationDidBecomeActiveNotification");
inline const QString kWillResignActive = QStringLiteral("UIApplicationWillResignActiveNotification");
// The on-screen keyboard. platform/ui/Keyboard posts these from the input method's reports;
// a desktop without an on-screen keyboard posts none, and views that make room for the
// keyboard still listen, as they would on the phone.
inline const QString kKeyboardWillShow = QStringLiteral("UIKeyboardWillShowNotification");
inline const QString kKeyboardWillHide = QStringLiteral("UIKeyboardWillHideNotification");
// userInfo key of the keyboard's frame at the end of its animation (a QRectF, window points).
inline const QString kKeyboardFrameEndUserInfoKey = QStringLiteral("UIKeyboardFrameEndUserInfoKey");
// userInfo keys of the keyboard's animation: its duration (seconds, a double) and its curve
// (an int: 0 ease in and out, 1 ease in, 2 ease out, 3 linear).
inline const QString kKeyboardAnimationDurationUserInfoKey = QStringLiteral("UIKeyboardAnimationDurationUserInfoKey");
inline const QString kKeyboardAnimationCurveUserInfoKey = QStringLiteral("UIKeyboardAnimationCurveUserInfoKey");
}  // namespace Notifications

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;
  using ObserverId = quint64;

  static NotificationCenter& defaultCenter();

  // Registers `fn` for `name`. With a context, the registration ends when the context is
  // destroyed; with a sender, only posts from that sender are delivered.
  ObserverId addObserver(const QString& name, Handler fn, const QObject* context = nullptr,
                         const void* sender = nullptr);
  void removeObserver(ObserverId id);
  void removeObservers(const QObject* context);
  void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
  int observerCount(const QString& name) const;

 private:
  struct Entry {
    ObserverId id;
    QString name;
    std::shared_ptr<Handler> fn;
    const QObject* context;
    const void* sender;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  ObserverId next_ = 1;
};

}  // namespace platform
