#pragma once
// A photo library for tests: a library on a folder of the test's own whose access answer
// and change outcome can be scripted. Unscripted, it behaves as the real one.

#include <QString>

#include <optional>

#include "platform/media/PhotoLibrary.h"

namespace platform {

class FakePhotoLibrary : public PhotoLibrary {
 public:
  explicit FakePhotoLibrary(QString folder) : PhotoLibrary(std::move(folder)) {}

  // The answer of every access request without a level (on a worker thread, as the real
  // one answers); none asks the platform's store.
  std::optional<AuthorizationStatus> scriptedAuthorization;
  // When set, every change and every single save fails with this text and writes nothing.
  std::optional<QString> scriptedChangeFailure;

  int authorizationRequests() const { return authorizationRequests_; }
  int changeCount() const { return changeCount_; }
  // The images of the last change, in order.
  const QList<QImage>& lastChange() const { return lastChange_; }

  void requestAuthorizationWithoutAccessLevel(std::function<void(AuthorizationStatus)> handler) override;
  void performChanges(const QList<QImage>& images, const QObject* context, ChangeCompletion completion) override;
  void save(const QImage& image, const QObject* context,
            std::function<void(const std::optional<QString>& error)> completion) override;

 private:
  int authorizationRequests_ = 0;
  int changeCount_ = 0;
  QList<QImage> lastChange_;
};

}  // namespace platform
