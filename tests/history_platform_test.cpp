// What the history screens need of the platform: photo access asked without a level, one
// library change for several pictures, the toast's activity indicator and the heavy haptic.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/media/FakePhotoLibrary.h"
#include "platform/media/Haptics.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/ui/Toast.h"
#include "support/DrainEvents.h"
#include "support/ScopedShared.h"

namespace {

using platform::AuthorizationStatus;

// RGB32 has no alpha, so a pixel read back from a written PNG can be compared directly with the
// colour it was filled with.
QImage solid(QColor c, int w = 40, int h = 30) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(c);
  return image;
}

// Members are built in the order declared: dir_ comes first because the authorization file and the
// library folder lie inside it, and it is destroyed after them.
class LibraryChange : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  ScopedShared<platform::MediaAuthorization, platform::MediaAuthorization> privacy_{dir_.filePath("privacy.json")};
  platform::PhotoLibrary library_{dir_.filePath("library")};
  QObject context_;

  struct Outcome {
    // Tells a completion that reported failure from one that did not come, since success starts
    // false too.
    bool done = false;
    bool success = false;
    std::optional<QString> error;
  };
  // Turns the asynchronous change into a blocking call by running events until the completion has
  // filled the outcome. The wait's own result is dropped, so a caller that must know the
  // completion came reads done.
  Outcome change(const QList<QImage>& images, const QObject* context = nullptr) {
    Outcome out;
    library_.performChanges(images, context ? context : &context_, [&out](bool ok, const std::optional<QString>& e) {
      out = {true, ok, e};
    });
    processEventsUntil([&] { return out.done; });
    return out;
  }
  // Sorted by name. The order test relies on file names sorting in the order they were written.
  QStringList files() const {
    return QDir(library_.folder()).entryList({"*.png"}, QDir::Files, QDir::Name);
  }
};

TEST_F(LibraryChange, RequestWithoutLevelAnswersTheOneStoredStatus) {
  for (AuthorizationStatus s : {AuthorizationStatus::Authorized, AuthorizationStatus::Limited,
                                AuthorizationStatus::Denied, AuthorizationStatus::Restricted}) {
    privacy_.fake.setStatus(platform::MediaKind::Photos, s);
    std::optional<AuthorizationStatus> answer;
    library_.requestAuthorizationWithoutAccessLevel([&](AuthorizationStatus a) { answer = a; });
    // An assertion, not an expectation: the next line reads the optional, which must hold a value.
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, s) << platform::authorizationStatusName(s).toStdString();
  }
  // The four statuses above are all decided ones, so there is nothing left to ask the user.
  EXPECT_EQ(privacy_.fake.promptCount(), 0);
}

TEST_F(LibraryChange, OneChangeWritesEveryPictureInOrderAndCompletesOnce) {
  // Limited access is enough to add pictures.
  privacy_.fake.setStatus(platform::MediaKind::Photos, AuthorizationStatus::Limited);
  int completions = 0;
  Outcome out;
  library_.performChanges({solid(Qt::red), solid(Qt::green), solid(Qt::blue)}, &context_,
                          [&](bool ok, const std::optional<QString>& e) {
                            ++completions;
                            out = {true, ok, e};
                          });
  ASSERT_TRUE(processEventsUntil([&] { return out.done; }));
  // A second completion would come through the event loop, so the count is read after a few more
  // rounds.
  for (int i = 0; i < 5; ++i) drainEvents();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(out.success);
  const QStringList written = files();
  ASSERT_EQ(written.size(), 3);
  const QColor expected[] = {Qt::red, Qt::green, Qt::blue};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(QImage(library_.folder() + "/" + written[i]).pixelColor(0, 0), expected[i]);
  // The library lists newest first: the last of the change first.
  const QList<platform::PhotoAsset> assets = library_.fetchAssets();
  ASSERT_EQ(assets.size(), 3);
  // Names sort in writing order, so written.last() is the blue picture, third of the change, and
  // must lead the assets.
  EXPECT_TRUE(assets.first().localIdentifier.endsWith(written.last()));
}

TEST_F(LibraryChange, WithoutAccessNothingIsEmptyOrHalfWritten) {
  privacy_.fake.setStatus(platform::MediaKind::Photos, AuthorizationStatus::Denied);
  Outcome denied = change({solid(Qt::red)});
  EXPECT_TRUE(denied.done);
  EXPECT_FALSE(denied.success);
  EXPECT_TRUE(denied.error);
  EXPECT_TRUE(files().isEmpty());

  privacy_.fake.setStatus(platform::MediaKind::Photos, AuthorizationStatus::Authorized);
  // With full access an empty change still counts as a failure.
  EXPECT_FALSE(change({}).success);
  // A picture that cannot be written undoes the ones written before it.
  Outcome partial = change({solid(Qt::red), QImage(), solid(Qt::blue)});
  // The null image stands in the middle: red comes before it and must be undone, blue comes after
  // it and must not remain.
  EXPECT_FALSE(partial.success);
  EXPECT_TRUE(files().isEmpty());

  // A context gone before the end hears nothing.
  bool heard = false;
  {
    // Destroyed at the end of the block, before any event runs, so the completion is still to come
    // when its context goes.
    QObject gone;
    library_.performChanges({solid(Qt::red)}, &gone, [&](bool, const std::optional<QString>&) { heard = true; });
  }
  // The folder was empty, so one file means the change itself went through; silence is checked
  // after that.
  processEventsUntil([&] { return files().size() == 1; });
  for (int i = 0; i < 5; ++i) drainEvents();
  EXPECT_FALSE(heard);
}

TEST(FakeLibrary, ScriptsAnswersAndFailures) {
  QTemporaryDir dir;
  platform::FakePhotoLibrary fake(dir.filePath("lib"));
  // An undecided status is handed back as it is.
  fake.scriptedAuthorization = AuthorizationStatus::NotDetermined;
  std::optional<AuthorizationStatus> answer;
  fake.requestAuthorizationWithoutAccessLevel([&](AuthorizationStatus a) { answer = a; });
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, AuthorizationStatus::NotDetermined);

  fake.scriptedAuthorization = AuthorizationStatus::Authorized;
  fake.scriptedChangeFailure = QStringLiteral("no room");
  std::optional<QString> error;
  fake.performChanges({solid(Qt::red)}, nullptr, [&](bool, const std::optional<QString>& e) { error = e; });
  ASSERT_TRUE(processEventsUntil([&] { return error.has_value(); }));
  EXPECT_EQ(*error, "no room");
  // A change scripted to fail is still counted, though it leaves no file.
  EXPECT_EQ(fake.changeCount(), 1);
  EXPECT_TRUE(QDir(fake.folder()).entryList({"*.png"}).isEmpty());
}

TEST(ToastActivity, ShowsOnceAtTheCentreAndGoes) {
  QWidget view;
  view.resize(390, 844);
  view.show();
  // Two pixels of slack absorb rounding: QRect::center() of a 390 by 844 view is (194, 421), and
  // the indicator's own centre is rounded too.
  const auto centred = [&view](QWidget* w) {
    return (w->geometry().center() - view.rect().center()).manhattanLength() <= 2;
  };
  platform::Toast::makeToastActivity(&view);
  QWidget* indicator = platform::Toast::toastActivityView(&view);
  ASSERT_TRUE(indicator);
  EXPECT_TRUE(centred(indicator));
  platform::Toast::makeToastActivity(&view);
  // Direct children only, so widgets inside the indicator don't count. A second one would make
  // this 2.
  EXPECT_EQ(view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
  view.resize(300, 500);
  // The same widget follows the resize without another call.
  EXPECT_TRUE(centred(indicator));
  platform::Toast::hideToastActivity(&view);
  EXPECT_FALSE(platform::Toast::toastActivityView(&view));
  platform::Toast::hideToastActivity(&view);  // nothing to hide
}

TEST(HeavyImpact, IsRecorded) {
  // The recorder is shared by the whole process, so it is cleared before and after to keep other
  // tests' calls apart.
  platform::Haptics::shared().clearCalls();
  platform::Haptics::shared().impactOccurred(platform::ImpactStyle::Heavy);
  EXPECT_EQ(platform::Haptics::shared().calls(), QStringList{"impact heavy"});
  platform::Haptics::shared().clearCalls();
}

}  // namespace
