/*
 * Puts scripted outcomes in front of the real photo library and counts what was asked of it. A
 * scripted failure is looked at first, then a scripted access answer, and with neither set the
 * call goes to the base class unchanged.
 */
#include "platform/media/FakePhotoLibrary.h"

#include "platform/foundation/Dispatch.h"

namespace platform {

void FakePhotoLibrary::requestAuthorizationWithoutAccessLevel(std::function<void(AuthorizationStatus)> handler) {
  ++authorizationRequests_;
  if (!scriptedAuthorization) {
    PhotoLibrary::requestAuthorizationWithoutAccessLevel(std::move(handler));
    return;
  }
  // The status is copied into the task, so changing the script afterwards does not affect an
  // answer already on its way.
  Dispatch::global([handler = std::move(handler), status = *scriptedAuthorization] {
    if (handler) handler(status);
  });
}

void FakePhotoLibrary::performChanges(const QList<QImage>& images, const QObject* context,
                                      ChangeCompletion completion) {
  // Count and images are recorded before any outcome is chosen, so failed and refused changes show
  // up as well.
  ++changeCount_;
  lastChange_ = images;
  if (!scriptedChangeFailure) {
    if (!scriptedAuthorization) {
      PhotoLibrary::performChanges(images, context, std::move(completion));
      return;
    }
    const AuthorizationStatus s = *scriptedAuthorization;
    writeChange(images, context, std::move(completion),
                s == AuthorizationStatus::Authorized || s == AuthorizationStatus::Limited);
    return;
  }
  Dispatch::main(BoundContext(context), [completion = std::move(completion), error = *scriptedChangeFailure] {
    if (completion) completion(false, error);
  });
}

// Chooses its outcome as performChanges does, but leaves changeCount_ and lastChange_ untouched.
void FakePhotoLibrary::save(const QImage& image, const QObject* context,
                            std::function<void(const std::optional<QString>& error)> completion) {
  if (!scriptedChangeFailure) {
    if (!scriptedAuthorization) {
      PhotoLibrary::save(image, context, std::move(completion));
      return;
    }
    const AuthorizationStatus s = *scriptedAuthorization;
    writePicture(image, context, std::move(completion),
                 s == AuthorizationStatus::Authorized || s == AuthorizationStatus::Limited);
    return;
  }
  Dispatch::main(BoundContext(context), [completion = std::move(completion), error = *scriptedChangeFailure] {
    if (completion) completion(error);
  });
}

}  // namespace platform
