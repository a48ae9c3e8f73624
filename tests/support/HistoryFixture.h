#pragma once
// A phone window on virtual time (PhoneFixture) with a photo library, photo permission
// store and picture facility of the test's own besides its history and settings. Shared by
// the tests of the history screens.

#include <QDir>
#include <QImage>

#include <memory>

#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/ReferenceDate.h"
#include "platform/media/FakePhotoLibrary.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/media/WebImage.h"
#include "platform/ui/AlertController.h"
#include "support/PhoneFixture.h"

class HistoryFixture : public PhoneFixture {
 protected:
  void SetUp() override {
    PhoneFixture::SetUp();
    drainEvents();
  }

  // A record of `type` made at `date` whose picture, `color`, is on disk.
  std::shared_ptr<ImageHistory> add(const QDateTime& date, std::optional<ResultType> type, QColor color = Qt::red,
                                    std::optional<SizeType> size = std::nullopt, int w = 120, int h = 160) {
    ImageHistoryManager& store = history_.fake;
    const QString name = QStringLiteral("REC-%1").arg(++names_, 4, 10, QLatin1Char('0'));
    solid(color, w, h).save(store.picturePath(name), "PNG");
    auto r = std::make_shared<ImageHistory>(ReferenceDate::fromMSecsSinceEpoch(date.toMSecsSinceEpoch()), name,
                                            std::nullopt, std::nullopt, size, std::nullopt, std::nullopt, false,
                                            std::nullopt, type, std::nullopt);
    store.list.append(r);
    return r;
  }

  // Runs the main queue and real worker threads until `done`.
  bool until(const std::function<bool()>& done, int timeoutMs = 10000) {
    return processEventsUntil([&] {
      QCoreApplication::sendPostedEvents();
      return done();
    }, timeoutMs);
  }
  // Runs virtual time until nothing is due: screens have slid, toasts faded.
  bool idle() { return VirtualTimeDriver(time_.scheduler, [] { return false; }).runUntilIdle(); }

  int writtenHistoryFiles() const {
    return int(QDir(history_.fake.baseURL()).entryList({"*.png"}, QDir::Files).size());
  }

  ScopedShared<platform::PhotoLibrary, platform::FakePhotoLibrary> library_{dir_.filePath("library")};
  ScopedShared<platform::MediaAuthorization, platform::MediaAuthorization> privacy_{dir_.filePath("privacy.json")};
  ScopedShared<platform::WebImageManager, platform::WebImageManager> images_{dir_.filePath("webimages")};

 private:
  int names_ = 0;
};
