// The history detail screen: where its picture comes from and how it is shown, saving,
// deleting, and "swap again" for every kind of record.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Common/Extension/UIImageExtension.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Baby/BabyFaceViewController.h"
#include "Module/Custom/CustomizeSelectPhotoViewController.h"
#include "Module/History/HistoryImageDetailViewController.h"
#include "Module/SelectPhoto/SelectPhotoViewController.h"
#include "Module/Vorlix/AIAgeChangerViewController.h"
#include "BuildSettings.h"
#include "platform/ui/AnimatedImageView.h"
#include "platform/ui/NavigationController.h"
#include "support/HistoryFixture.h"
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"

namespace {

using Detail = HistoryImageDetailViewController;
using Kind = Detail::PictureSource::Kind;

// The fixture pushes a detail screen for one record onto the test's navigation stack, then gives
// the tests ways to wait for its picture, find its alert and count the files saved to the fake
// library.
class HistoryDetail : public HistoryFixture {
 protected:
  // The raw pointer stays valid only while the screen is on the stack: once popped it is
  // destroyed, so a test that pops it must not touch it afterwards. Asking for the view before
  // draining lets the work that loading queues begin before the caller looks.
  Detail* push(const std::shared_ptr<ImageHistory>& record) {
    auto* vc = new Detail(record);
    vc->onDeleteHandler = [this] { ++deleteHandlerCalls_; };
    nav_->pushViewController(vc, false);
    vc->view();
    drainEvents();
    return vc;
  }
  // Until the screen shows a picture (read from disk or downloaded on other threads).
  bool shown(Detail* vc) {
    // Both conditions are needed, because callers go on to dereference shownAspect() and read
    // pixels from the image. The result must be asserted, since false means the wait gave up.
    return until([vc] { return !vc->imageView()->image().isNull() && vc->shownAspect().has_value(); });
  }
  // Null both when nothing is presented and when what is presented is not an alert, so it can
  // serve directly as a wait condition.
  platform::AlertController* alertOf(Detail* vc) {
    return qobject_cast<platform::AlertController*>(vc->presentedViewController());
  }
  // A folder that doesn't exist lists as empty and counts as 0, which the save test relies on
  // after removing it.
  int libraryFiles() const {
    return int(QDir(library_.fake.folder()).entryList({"*.png"}, QDir::Files).size());
  }
  int deleteHandlerCalls_ = 0;
};

// Sorts addresses by scheme and by where a local file really lies; whatever fails the check is
// expected to fall back to the stored picture.
TEST(HistoryDetailSource, OnlyWebAddressesAndTheLoaderCacheGiveTheAnimatedPicture) {
  QTemporaryDir dir;
  const QString cache = dir.filePath("img_cache");
  QDir().mkpath(cache);
  QDir().mkpath(dir.filePath("elsewhere"));
  const QString cached = cache + "/abc.gif";
  const QString outside = dir.filePath("elsewhere/abc.gif");
  // Both files exist with the same content, so a refusal of the outside one can only come from its
  // location.
  for (const QString& f : {cached, outside}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GIF89a");
  }
  struct Case {
    const char* what;
    std::optional<QString> gif;
    Kind kind;
  };
  // The climbing case begins with the cache's own path and names a file that exists, so comparing
  // path prefixes as plain text would wrongly accept it. The bare path points into the cache too,
  // but has no file scheme.
  const Case cases[] = {
      {"absent", std::nullopt, Kind::Stored},
      {"empty", QString(), Kind::Stored},
      {"not an address", QStringLiteral("abc"), Kind::Stored},
      {"https", QStringLiteral("https://cdn.example/a.gif"), Kind::Web},
      {"http", QStringLiteral("http://127.0.0.1:9/a.gif"), Kind::Web},
      {"ftp", QStringLiteral("ftp://cdn.example/a.gif"), Kind::Stored},
      {"file in the cache", QUrl::fromLocalFile(cached).toString(), Kind::CachedFile},
      {"file missing", QUrl::fromLocalFile(cache + "/gone.gif").toString(), Kind::Stored},
      {"file elsewhere", QUrl::fromLocalFile(outside).toString(), Kind::Stored},
      {"climbing out of the cache", QUrl::fromLocalFile(cache + "/../elsewhere/abc.gif").toString(), Kind::Stored},
      {"a bare path", cached, Kind::Stored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Detail::pictureSource(c.gif, cache).kind, c.kind);
  }
  // The address handed back is the canonical path, with links and ".." resolved, so the comparison
  // holds even when the temporary folder is reached through a link.
  EXPECT_EQ(Detail::pictureSource(QUrl::fromLocalFile(cached).toString(), cache).address,
            QFileInfo(cached).canonicalFilePath());
}

TEST(HistoryDetailSizes, HeightFollowsTheSizeOrThePictureAndTheWatermarkTheWidth) {
  // 120 by 160 has an aspect of 0.75, unlike either size tried below, so the results show which of
  // the two was used.
  const QImage tall(120, 160, QImage::Format_RGB32);
  // A given size wins over the picture: 330 / 0.5625 is about 586.7, where the picture's own shape
  // would give 440.
  EXPECT_DOUBLE_EQ(Detail::imageHeight(330, SizeType::size_9_16, tall), 330 / 0.5625);
  EXPECT_DOUBLE_EQ(Detail::imageHeight(330, SizeType::size_4_5, tall), 330 / 0.8);
  // With no size the picture decides: 330 * 160 / 120 = 440. A null picture has no width to divide
  // by and gives 0.
  EXPECT_DOUBLE_EQ(Detail::imageHeight(330, std::nullopt, tall), 440);
  EXPECT_DOUBLE_EQ(Detail::imageHeight(330, std::nullopt, QImage()), 0);

  // A screen 390 wide leaves 390 - 60 = 330, so the widths tried are 660, 330 and 12. The first
  // two scale evenly (660 / 48 = 330 / 24 = 13.75); at 12 that ratio would give less than 1, yet
  // 12 is expected, so small widths don't follow it.
  platform::DeviceProfile profile;
  profile.pointSize = QSize(390, 844);
  platform::DeviceProfile::setCurrentForTesting(profile);
  EXPECT_DOUBLE_EQ(UIImage::watermarkFontSize(2 * (UtilsStore::screenWidth() - 60)), 48);
  EXPECT_DOUBLE_EQ(UIImage::watermarkFontSize(UtilsStore::screenWidth() - 60), 24);
  EXPECT_DOUBLE_EQ(UIImage::watermarkFontSize(12), 12);
  // The profile is shared by the whole process, so it is put back before other tests measure the
  // screen.
  platform::DeviceProfile::resetForTesting();
}

TEST_F(HistoryDetail, StoredPictureIsCutToItsSizeAndStamped) {
  // A square picture with a 9:16 size has to be cut, while the second record has no size and must
  // keep its own shape.
  const auto sized = add(QDateTime::currentDateTime(), ResultType::faceSwap, Qt::darkCyan, SizeType::size_9_16, 400, 400);
  const auto free = add(QDateTime::currentDateTime(), ResultType::aiBaby, Qt::darkCyan, std::nullopt, 120, 160);

  Detail* a = push(sized);
  ASSERT_TRUE(shown(a));
  EXPECT_DOUBLE_EQ(*a->shownAspect(), 0.5625);
  EXPECT_EQ(a->imageView()->height(), qRound(a->imageView()->width() / 0.5625));
  const QImage cut = UIImage::cropped(solid(Qt::darkCyan, 400, 400), SizeType::size_9_16);
  // QImage equality also depends on the pixel format, so both sides are brought to RGB32 before
  // they are compared.
  const QImage shownA = a->imageView()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shownA.size(), cut.size());
  EXPECT_NE(shownA, cut.convertToFormat(QImage::Format_RGB32));  // the stamp
  // The corner keeps the fill colour, so the difference found above is a mark on the right picture
  // and not another picture.
  EXPECT_EQ(shownA.pixel(1, 1), QColor(Qt::darkCyan).rgb());

  Detail* b = push(free);
  ASSERT_TRUE(shown(b));
  EXPECT_DOUBLE_EQ(*b->shownAspect(), 0.75);
  EXPECT_EQ(b->imageView()->image().size(), QSize(120, 160));
}

TEST_F(HistoryDetail, AnimatedAddressesShowTheirPictureAndFallBackToTheStoredOne) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  // Built from the harness's address and declared after it, so it is destroyed first and never
  // outlasts the service.
  ServiceRedirect redirect(service.service.baseUrl());
  const QString domain = QString::fromLatin1(BuildSettings::kServiceDomain);

  const auto ok = add(QDateTime::currentDateTime(), ResultType::ageChanger, Qt::darkGreen, SizeType::size_1_1);
  // The address is set before the push because the screen picks its source from the record. Its
  // .jpg ending doesn't matter: the https scheme makes it a web picture.
  ok->gif_url = QStringLiteral("https://i4.%1/pictures/template/101.jpg").arg(domain);
  Detail* a = push(ok);
  ASSERT_TRUE(shown(a));
  // Sized by the download itself, neither cut to the record's size nor stamped.
  const QImage downloaded = a->imageView()->image();
  EXPECT_DOUBLE_EQ(*a->shownAspect(), qreal(downloaded.width()) / downloaded.height());
  // Dark green fills the stored picture, so another colour in the corner shows that the download
  // is on screen.
  EXPECT_NE(downloaded.pixel(1, 1), QColor(Qt::darkGreen).rgb());

  const auto failing = add(QDateTime::currentDateTime(), ResultType::ageChanger, Qt::darkGreen, SizeType::size_1_1);
  // Still a web address by its scheme, but one meant to yield no picture, so the choice of source
  // succeeds and the fallback happens only after loading fails.
  failing->gif_url = QStringLiteral("https://i4.%1/pictures/nothing/here.gif").arg(domain);
  Detail* b = push(failing);
  ASSERT_TRUE(shown(b));
  // 1.0 is the record's own 1:1 size, which applies again once the stored picture is shown.
  EXPECT_DOUBLE_EQ(*b->shownAspect(), 1.0);
  EXPECT_EQ(b->imageView()->image().pixel(1, 1), QColor(Qt::darkGreen).rgb());
}

TEST_F(HistoryDetail, DeleteRemovesEveryRecordOfThePictureWritesAndLeaves) {
  const auto kept = add(QDateTime::currentDateTime(), ResultType::aiBaby, Qt::blue);
  const auto gone = add(QDateTime::currentDateTime(), ResultType::faceSwap, Qt::red);
  // A separate object with the same imageName: deleting by pointer would leave it behind, deleting
  // by picture name takes both.
  auto twin = std::make_shared<ImageHistory>(*gone);  // another record of the same picture
  history_.fake.list.append(twin);
  add(QDateTime::currentDateTime(), ResultType::ageChanger, Qt::green);
  // The twin went straight into the list, so the store is written here to put all four records on
  // disk before the deletion.
  history_.fake.saveStore();

  Detail* vc = push(gone);
  // Becomes null when the screen is destroyed, which lets the test see the pop without touching a
  // dangling pointer.
  QPointer<Detail> guard(vc);
  clearEvents();
  vc->onDelete();
  ASSERT_EQ(events("history_delete", "click").size(), 1);
  platform::AlertController* alert = alertOf(vc);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), localized("confirmation"));
  EXPECT_EQ(alert->message(), localized("are_you_sure_you_want_to_delete"));
  ASSERT_EQ(alert->actions().size(), 2);

  // Cancel changes nothing.
  ASSERT_TRUE(alert->pressAction(0));
  // The cancelled alert must be gone before onDelete() runs again, or alertOf() could return the
  // old one.
  ASSERT_TRUE(waitUntil([&] { return !vc->presentedViewController(); }));
  EXPECT_EQ(history_.fake.list.size(), 4);
  EXPECT_EQ(deleteHandlerCalls_, 0);
  EXPECT_EQ(nav_->topViewController(), vc);

  vc->onDelete();
  ASSERT_TRUE(waitUntil([&] { return alertOf(vc); }));
  ASSERT_TRUE(alertOf(vc)->pressAction(1));
  ASSERT_TRUE(waitUntil([&] { return !guard; }));
  // Four records less the deleted one and its twin leave two.
  EXPECT_EQ(history_.fake.list.size(), 2);
  for (const auto& r : history_.fake.list) EXPECT_NE(r->imageName, gone->imageName);
  EXPECT_EQ(deleteHandlerCalls_, 1);
  EXPECT_TRUE(platform::Haptics::shared().calls().contains("impact heavy"));
  EXPECT_FALSE(guard);  // popped
  // A second manager on the same folder reads what was written, so a deletion made only in memory
  // would fail here.
  ImageHistoryManager reread(history_.fake.baseURL());
  EXPECT_EQ(reread.list.size(), 2);
  // The picture file may go later than the record, so its removal is waited for rather than
  // checked once.
  EXPECT_TRUE(until([&] { return !QFile::exists(history_.fake.picturePath(gone->imageName)); }));
  EXPECT_TRUE(QFile::exists(history_.fake.picturePath(kept->imageName)));
}

TEST_F(HistoryDetail, SaveWritesWhatIsShownOrExplainsWhy) {
  using S = platform::AuthorizationStatus;
  const auto record = add(QDateTime::currentDateTime(), ResultType::aiBaby, Qt::magenta, SizeType::size_1_1);
  struct Case {
    const char* what;
    S status;
    std::optional<QString> failure;
    int files;
    QString toast;
    QString haptic;
    bool alert;
  };
  const QString saved = localized("saved");
  const Case cases[] = {
      {"authorised", S::Authorized, std::nullopt, 1, saved, "impact light", false},
      {"limited", S::Limited, std::nullopt, 1, saved, "impact light", false},
      {"failed write", S::Authorized, QStringLiteral("disk full"), 0, QStringLiteral("disk full"), QString(), false},
      {"denied", S::Denied, std::nullopt, 0, QString(), QString(), true},
      {"restricted", S::Restricted, std::nullopt, 0, QString(), QString(), true},
      {"not determined", S::NotDetermined, std::nullopt, 0, QString(), QString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no saved files, and the recorded toasts, alerts and haptics are
    // cleared too, so the exact comparisons below see this case alone.
    QDir(library_.fake.folder()).removeRecursively();
    library_.fake.scriptedAuthorization = c.status;
    library_.fake.scriptedChangeFailure = c.failure;
    platform::Haptics::shared().clearCalls();
    toasts_.toasts.clear();
    alerts_.alerts.clear();
    clearEvents();
    Detail* vc = push(record);
    ASSERT_TRUE(shown(vc));
    vc->onSave();
    EXPECT_EQ(events("history_save", "click").size(), 1);
    // Where no file is expected the count is already right at the start, so the toast or alert
    // condition is what makes the wait last until the save has finished.
    ASSERT_TRUE(until([&] {
      return libraryFiles() == c.files && (c.toast.isEmpty() || !toasts_.toasts.isEmpty()) &&
             (!c.alert || !alerts_.alerts.isEmpty());
    }));
    // Lets a surplus toast, alert or haptic arrive before the lists are compared exactly.
    drainEvents();
    EXPECT_EQ(toasts_.messages(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
    EXPECT_EQ(platform::Haptics::shared().calls(), c.haptic.isEmpty() ? QStringList() : QStringList{c.haptic});
    EXPECT_EQ(alerts_.titles(), c.alert ? QStringList{localized("photo_auth_alert_title")} : QStringList());
    if (c.files) {
      const QStringList files = QDir(library_.fake.folder()).entryList({"*.png"}, QDir::Files);
      const QImage written(library_.fake.folder() + "/" + files.first());
      // The saved file must equal the picture as displayed, not the stored original; converting
      // both removes differences of format only.
      EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32),
                vc->imageView()->displayedImage().convertToFormat(QImage::Format_RGB32));
    }
    // An alert from a refused case is dismissed before the pop, so the next case starts from a
    // bare root screen.
    if (vc->presentedViewController()) vc->dismiss(false);
    nav_->popToRootViewController(false);
    idle();
    drainEvents();
  }
}

TEST_F(HistoryDetail, SaveBeforeAnyPictureWritesNothing) {
  const auto record = add(QDateTime::currentDateTime(), ResultType::aiBaby);
  // Removed before the push, so the screen has nothing to read.
  QFile::remove(history_.fake.picturePath(record->imageName));
  // Access is granted, which leaves the absent picture as the only reason for not saving.
  library_.fake.scriptedAuthorization = platform::AuthorizationStatus::Authorized;
  Detail* vc = push(record);
  vc->onSave();
  // Permission is asked for even without a picture; waiting for the request makes sure the save
  // got that far before the test checks that nothing came of it.
  EXPECT_TRUE(until([&] { return library_.fake.authorizationRequests() == 1; }));
  // An absence can't be waited for, so several rounds of events give a late toast or file the
  // chance to appear.
  for (int i = 0; i < 20; ++i) drainEvents();
  EXPECT_EQ(events("history_save", "click").size(), 1);
  EXPECT_TRUE(toasts_.toasts.isEmpty());
  EXPECT_TRUE(QDir(library_.fake.folder()).entryList({"*.png"}, QDir::Files).isEmpty());
}

TEST_F(HistoryDetail, SwapAgainOpensTheScreenOfTheSameKind) {
  struct Case {
    const char* what;
    std::optional<ResultType> type;
    std::optional<qint64> templateID;
    std::optional<SizeType> size;
    std::optional<QString> category;
    bool targetPhoto;       // a stored target photo
    const char* pushed;     // class name of the screen pushed, or null
    QStringList events;     // "key1/key2" in order
  };
  // A face swap counts as a template only with both an id and a size: id 7 without a size opens
  // the custom screen. The custom route also needs the stored target photo; without it nothing is
  // pushed or logged.
  const Case cases[] = {
      {"no type", std::nullopt, 5, SizeType::size_1_1, std::nullopt, true, nullptr, {}},
      {"template", ResultType::faceSwap, 41, SizeType::size_3_4, QStringLiteral("cat"), false,
       "SelectPhotoViewController", {"history_swapagain/click"}},
      {"template, no category", ResultType::faceSwap, 42, SizeType::size_9_16, std::nullopt, false,
       "SelectPhotoViewController", {"history_swapagain/click"}},
      {"custom", ResultType::faceSwap, std::nullopt, std::nullopt, std::nullopt, true,
       "CustomizeSelectPhotoViewController", {"history_swapagain/click", "history_customize/click"}},
      {"custom, id without size", ResultType::faceSwap, 7, std::nullopt, std::nullopt, true,
       "CustomizeSelectPhotoViewController", {"history_swapagain/click", "history_customize/click"}},
      {"custom, target missing", ResultType::faceSwap, std::nullopt, std::nullopt, std::nullopt, false, nullptr, {}},
      {"baby", ResultType::aiBaby, std::nullopt, std::nullopt, std::nullopt, false, "BabyFaceViewController", {}},
      {"age", ResultType::ageChanger, 9, SizeType::size_1_1, std::nullopt, true, "AIAgeChangerViewController", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto record = add(QDateTime::currentDateTime(), c.type, Qt::gray, c.size);
    record->templateID = c.templateID;
    record->categoryID = c.category;
    record->cover_url = QStringLiteral("https://h/c.png");
    record->image_url = QStringLiteral("https://h/i.png");
    // The target photo lies beside the record's own picture under a name of its own. Its 50 by 60
    // size is what the custom screen's targetImage is checked against.
    if (c.targetPhoto) {
      record->templateImageName = record->imageName + "-T";
      solid(Qt::yellow, 50, 60).save(history_.fake.picturePath(*record->templateImageName), "PNG");
    }
    Detail* vc = push(record);
    QStringList logged;
    // Installed after the push, so only what onConfirm() logs is collected. It holds references to
    // this round's locals and is therefore replaced before the round ends.
    UtilsLog::setSinkForTesting([&](const QString& k1, const QString& k2, const QVariantMap& p) {
      if (k1.startsWith("history_")) logged << k1 + "/" + k2;
      if (k1 == "history_swapagain" && c.templateID && c.size) {
        EXPECT_EQ(p.value("template_id").toLongLong(), *c.templateID);
        // A record without a category compares as an empty string, which also matches when the key
        // is left out of the event.
        EXPECT_EQ(p.value("category").toString(), c.category.value_or(QString()));
      }
    });
    vc->onConfirm();
    drainEvents();
    platform::ViewController* top = nav_->topViewController();
    if (!c.pushed) {
      EXPECT_EQ(top, vc);
    } else {
      ASSERT_NE(top, vc);
      EXPECT_EQ(top->className(), c.pushed);
      EXPECT_EQ(nav_->viewControllers().at(nav_->viewControllers().size() - 2), vc);  // the detail stays below
      // The casts select the checks by the screen that was opened; the baby and age screens match
      // neither and are checked by class name alone.
      if (auto* s = qobject_cast<SelectPhotoViewController*>(top)) {
        ASSERT_TRUE(s->artItemBean);
        EXPECT_EQ(s->artItemBean->id, c.templateID);
        EXPECT_EQ(s->artItemBean->cover_url, record->cover_url);
        EXPECT_EQ(s->artItemBean->image_url, record->image_url);
        // The category goes into the logged event but not into the item handed on, even for the
        // record that has one.
        EXPECT_FALSE(s->artItemBean->categoryID);
        // Dereferencing is fine here because the cases that open this screen all carry a size.
        EXPECT_EQ(s->size, *c.size);
      }
      if (auto* s = qobject_cast<CustomizeSelectPhotoViewController*>(top)) {
        ASSERT_TRUE(s->targetImage);
        EXPECT_EQ(s->targetImage->size(), QSize(50, 60));
      }
    }
    // Compares order and number as well as names, so a repeated or surplus history event fails;
    // the baby and age cases must log none.
    EXPECT_EQ(logged, c.events);
    UtilsLog::setSinkForTesting({});
    nav_->popToRootViewController(false);
    idle();
    drainEvents();
  }
}

}  // namespace
