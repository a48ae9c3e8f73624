// The photo picker: the grid over a test library, the face check of a chosen photo with its
// verdict floor, the hand-over after the sheet is gone, closing without a choice, the camera
// cell with a scripted camera, and thumbnails that arrive for a cell already reused.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <optional>

#include "Core/Localized.h"
#include "Module/SelectPhoto/ImagePickerViewController.h"
#include "Module/SelectPhoto/View/ImagePickerCell.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/Camera.h"
#include "platform/media/CameraPickerController.h"
#include "platform/media/FaceDetector.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toast.h"
#include "support/LibraryFolder.h"
#include "support/RootWindowTest.h"
#include "support/ScopedShared.h"

using namespace platform;

namespace {

// The colour of the library's picture number `i`, far enough from its neighbours to tell
// them apart after JPEG.
QColor colourOf(int i) { return QColor::fromHsv((i * 37) % 360, 220, 230); }

// Allows each channel to drift by up to 23 levels, which absorbs JPEG loss. Neighbouring pictures
// differ by far more: picture 0 has hue 0 and a green of about 32, picture 1 has hue 37 and a
// green of about 154.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

class PickerTest : public RootWindowTest {
 protected:
  // Both kinds of access start as granted, so tests about something else meet no prompt. The
  // camera cell test sets its own camera status for each case.
  PickerTest() : auth(authDir.filePath("privacy.json")) {
    auth.fake.setStatus(MediaKind::Photos, AuthorizationStatus::Authorized);
    auth.fake.setStatus(MediaKind::Camera, AuthorizationStatus::Authorized);
  }
  void SetUp() override {
    RootWindowTest::SetUp();
    // Clicks are sent to the native window and not to widgets, so the window has to be exposed
    // before a test starts clicking.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    RootWindowTest::TearDown();
    // The shared pointer does not own the library. It is cleared here, before the fixture's
    // members and the library among them are destroyed.
    PhotoLibrary::setSharedForTesting(nullptr);
  }

  // `count` pictures, picture 0 the newest; returns their paths, newest first.
  QStringList fill(int count, const std::function<int(int)>& side = [](int) { return 48; }) {
    QStringList paths;
    // The last argument to write grows with the index, 10 for p000.jpg and 40 for p003.jpg. The
    // promised order, newest first, rests on it.
    for (int i = 0; i < count; ++i)
      paths << folder.write(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                            jpeg(solid(side(i), side(i), colourOf(i))), 10 * (i + 1));
    return paths;
  }

  // Presents a picker over the library folder and waits until its grid lists the library.
  ImagePickerViewController* open(const QString& libraryFolder = QString()) {
    // Replaces and destroys the library of an earlier call, so a test that opens several pickers
    // lets the previous one go first.
    library = std::make_unique<PhotoLibrary>(libraryFolder.isEmpty() ? folder.dir.path() : libraryFolder);
    PhotoLibrary::setSharedForTesting(library.get());
    auto* picker = new ImagePickerViewController;
    picker->didSelectedImage = [this](const QImage& photo) {
      handedOver.append(photo);
      // Sampled inside the callback because the order matters: once the test has settled, the
      // sheet is gone whether it closed before or after the hand-over.
      sheetGoneAtHandOver = root->presentedViewController() == nullptr;
    };
    root->present(picker, true);
    // The sheet moves on virtual time, which stands still by itself, so the animated presentation
    // needs this push before the grid can be used.
    time.scheduler.advance(400);
    const int expected = int(library->fetchAssets().size()) + 1;
    EXPECT_TRUE(processEventsUntil([&] { return picker->viewModel().fetchResult.size() + 1 == expected; }));
    // Tests ask for cells straight after this call, and cells exist only once the grid has been
    // laid out.
    picker->collectionView()->layoutIfNeeded();
    return picker;
  }

  void click(QWidget* w, QPoint at = {}) {
    // A null point means the centre. QPoint(0, 0) is null as well, so a click on the exact top
    // left corner cannot be asked for this way.
    const QPoint p = w->mapTo(window.get(), at.isNull() ? w->rect().center() : at);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p);
  }
  void clickItem(ImagePickerViewController* picker, int item) {
    CollectionView* grid = picker->collectionView();
    // Item 0 is the camera, so picture i is item i + 1. The grid has cells only for what it shows,
    // hence the scroll and the layout before the lookup.
    grid->scrollToItem({0, item}, CollectionView::ScrollNone, false);
    grid->layoutIfNeeded();
    CollectionViewCell* cell = grid->cellForItem({0, item});
    // A failed assertion here leaves this helper but not the test that called it.
    ASSERT_NE(cell, nullptr) << item;
    click(cell);
  }
  ImagePickerCell* photoCell(ImagePickerViewController* picker, int item) {
    // Gives null for the camera cell and for an item that has no cell at the moment.
    return dynamic_cast<ImagePickerCell*>(picker->collectionView()->cellForItem({0, item}));
  }
  // Chooses a photo and waits (in real time) until its full-size picture reached the detector
  // or failed; virtual time stands still meanwhile.
  void choose(ImagePickerViewController* picker, int item) {
    // Taken before the click, so checks made for earlier choices are not mistaken for this one.
    // With one check done before, the wait ends at the second.
    const int asked = detector.fake.detectCount();
    clickItem(picker, item);
    ASSERT_TRUE(processEventsUntil([&] {
      // The second half is how a failed load shows itself: no detection is counted, but the grid
      // is unlocked again and the indicator is gone.
      return detector.fake.detectCount() > asked || (picker->isGridInteractive() && !picker->selectionIndicator());
    }));
  }
  // Runs real and virtual time together until `done` holds: the camera screen slides in
  // real time, the sheet, toasts and verdicts run on virtual time.
  bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer real;
    real.start();
    qint64 moved = 0;
    return processEventsUntil([&] {
      if (done()) return true;
      // Passes on only the real time not yet handed over: at 30 ms elapsed with 20 already moved,
      // it advances 10. Time spent inside advance is dropped, as the clock is read afresh
      // afterwards, so virtual time never runs ahead of real time.
      time.scheduler.advance(real.elapsed() - moved);
      moved = real.elapsed();
      return false;
    });
  }
  // Moves virtual time past every animation and delay, delivering what they post.
  void settle(qint64 ms = 3500) {
    // Time goes first and events second, since the timers that fire post further work. Tests that
    // examine a verdict or its toast on an open sheet pass a shorter time than the default.
    time.scheduler.advance(ms);
    drainEvents();
  }

  // Members are destroyed in reverse order, so the clock outlives everything below it. For the
  // same reason authDir stands before auth, which is built from a path in it, and folder before
  // the library that reads it.
  ScopedVirtualTime time;
  QTemporaryDir authDir;
  ScopedShared<MediaAuthorization, MediaAuthorization> auth;
  ScopedShared<FaceDetector, FakeFaceDetector> detector;
  ScopedShared<Camera, FakeCamera> camera;
  LibraryFolder folder;
  std::unique_ptr<PhotoLibrary> library;
  QList<QImage> handedOver;
  bool sheetGoneAtHandOver = false;
};

TEST_F(PickerTest, TheGridShowsTheCameraThenTheLibraryNewestFirst) {
  const QStringList paths = fill(4);
  // The folder already holds four pictures in both rounds. The empty case is made by opening the
  // picker on another, empty folder.
  for (int count : {0, 4}) {
    SCOPED_TRACE(count);
    QTemporaryDir empty;
    ImagePickerViewController* picker = open(count == 0 ? empty.path() : QString());
    CollectionView* grid = picker->collectionView();
    ASSERT_EQ(grid->numberOfItemsInSection(0), count + 1);
    EXPECT_FALSE(picker->indicatorView()->isAnimating());
    // This identifier and the class name checked on the next line differ by one letter. The test
    // pins the string as the grid uses it.
    EXPECT_EQ(grid->cellForItem({0, 0})->reuseIdentifier(), QStringLiteral("ImageTakePhotCell"));
    EXPECT_NE(dynamic_cast<ImageTakePhotoCell*>(grid->cellForItem({0, 0})), nullptr);
    for (int i = 0; i < count; ++i) {
      ImagePickerCell* cell = photoCell(picker, i + 1);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("ImagePickerCell"));
      EXPECT_EQ(cell->representedAssetIdentifier, paths[i]);
    }
    // Thumbnails arrive at the cell's pixel size, aspect fill.
    if (count > 0) {
      ImagePickerCell* first = photoCell(picker, 1);
      // Pictures are delivered after the cells, so the first has to be waited for before its
      // colour can be compared.
      ASSERT_TRUE(processEventsUntil([&] { return !first->thumbnailImageView()->image().isNull(); }));
      EXPECT_TRUE(near(first->thumbnailImageView()->image().pixelColor(4, 4), colourOf(0)));
    }
    EXPECT_FALSE(picker->selectedButton()->isEnabled());
    picker->onDismiss();
    // Lets this sheet finish closing before the next round presents another and replaces the
    // library.
    settle();
  }
}

TEST_F(PickerTest, TheVerdictIsShownNoSoonerThanAThirdOfASecondAfterTheChoiceWithTheGridLocked) {
  struct Case {
    qint64 verdictAfterMs;
    // The later of the detector's delay and 300 ms: a verdict after 100 is held until 300, one
    // after 2000 is shown at 2000.
    qint64 shownAtMs;
  };
  fill(2);
  for (const Case& c : {Case{100, 300}, Case{2000, 2000}}) {
    SCOPED_TRACE(c.verdictAfterMs);
    ImagePickerViewController* picker = open();
    detector.fake.setFaces(1);
    detector.fake.setDelayMs(c.verdictAfterMs);
    // Returns when the detector has been asked, with virtual time not yet moved. The floor and the
    // detector's delay are therefore both measured from zero here.
    choose(picker, 1);
    EXPECT_FALSE(picker->isGridInteractive());
    ASSERT_NE(picker->selectionIndicator(), nullptr);
    EXPECT_EQ(picker->selectedButton()->titleAlpha(), 0);

    // The grid ignores a second choice while the first loads.
    clickItem(picker, 2);
    // Had the second click been taken, this would be item 2.
    EXPECT_EQ(picker->lastIndexPath(), (IndexPath{0, 1}));

    time.scheduler.advance(c.shownAtMs - 1);
    // Drained just before the edge too, so that a verdict posted too early would show up and fail
    // the checks below.
    drainMainQueue();
    EXPECT_FALSE(picker->selectedButton()->isEnabled()) << "not yet";
    EXPECT_FALSE(picker->isGridInteractive());
    time.scheduler.advance(1);
    drainMainQueue();
    EXPECT_TRUE(picker->selectedButton()->isEnabled());
    EXPECT_TRUE(picker->isGridInteractive());
    EXPECT_EQ(picker->selectionIndicator(), nullptr);
    EXPECT_EQ(picker->selectedButton()->titleAlpha(), 1);
    EXPECT_FALSE(picker->image().isNull());
    // Copies of a QImage share their cache key until one is changed, so equal keys mean the same
    // picture and not a second load that looks alike.
    EXPECT_EQ(detector.fake.images().last().cacheKey(), picker->image().cacheKey())
        << "the checked photo is the one kept";
    picker->onDismiss();
    settle();
  }
  EXPECT_TRUE(handedOver.isEmpty());
}

TEST_F(PickerTest, ANoFacePhotoToastsDisablesSelectAndTheFrameFollowsTheLastChoice) {
  const QStringList paths = fill(3);
  ImagePickerViewController* picker = open();
  choose(picker, 1);
  settle(300);
  ASSERT_TRUE(picker->selectedButton()->isEnabled());
  EXPECT_TRUE(photoCell(picker, 1)->isSelectedMode());
  EXPECT_FALSE(photoCell(picker, 1)->borderView()->isHidden());

  // Earlier toasts go, queue and all, before the one of this verdict.
  Toast::makeToast(picker->view(), QStringLiteral("earlier"));
  // Two toasts, so that one is on display and one is in the queue. The verdict has to clear both.
  Toast::makeToast(picker->view(), QStringLiteral("waiting"));
  detector.fake.setFaces(0);
  choose(picker, 3);
  settle(300);
  EXPECT_FALSE(picker->selectedButton()->isEnabled());
  // The accepted photo of the first choice is dropped as well, so "select" has no older picture
  // left to hand over.
  EXPECT_TRUE(picker->image().isNull());
  EXPECT_EQ(Toast::currentToast(picker->view()), localized("not_face_alert"));
  EXPECT_EQ(Toast::queuedToastCount(picker->view()), 0);
  // The frame moved to the last choice, although its photo had no face.
  EXPECT_EQ(picker->selectedRepresentedAssetIdentifier(), paths[2]);
  EXPECT_FALSE(photoCell(picker, 1)->isSelectedMode());
  EXPECT_TRUE(photoCell(picker, 1)->borderView()->isHidden());
  EXPECT_TRUE(photoCell(picker, 3)->isSelectedMode());
  EXPECT_FALSE(photoCell(picker, 3)->borderView()->isHidden());
  EXPECT_FALSE(photoCell(picker, 2)->isSelectedMode());

  // "select" does nothing now, however it is reached.
  click(picker->selectedButton());
  // Called directly, past the disabled button, so the method itself has to refuse when there is no
  // accepted photo.
  picker->onUpload();
  settle();
  EXPECT_EQ(root->presentedViewController(), picker);
  EXPECT_TRUE(handedOver.isEmpty());
}

TEST_F(PickerTest, SelectClickedTwiceHandsThePhotoOverOnceAfterTheSheetIsGone) {
  fill(1);
  // A QPointer turns null when the picker is destroyed, which is how the end of the test can tell
  // that the sheet was really freed.
  QPointer<ImagePickerViewController> picker = open();
  choose(picker, 1);
  settle(300);
  // Kept by the test because the picker no longer exists when the pictures are compared.
  const QImage kept = picker->image();
  ASSERT_FALSE(kept.isNull());
  click(picker->selectedButton());
  click(picker->selectedButton());
  // The third request in a row with no virtual time between them. The first has begun to close the
  // sheet, and the other two must not add a hand-over.
  picker->onUpload();
  EXPECT_TRUE(handedOver.isEmpty()) << "not before the sheet is gone";
  settle();
  ASSERT_EQ(handedOver.size(), 1);
  EXPECT_TRUE(sheetGoneAtHandOver);
  EXPECT_EQ(handedOver.first().cacheKey(), kept.cacheKey());
  EXPECT_TRUE(picker.isNull());
}

TEST_F(PickerTest, AFullSizeRequestThatFailsLeavesSelectDisabledWithoutAMessage) {
  const QStringList paths = fill(2);
  ImagePickerViewController* picker = open();
  // Removed after the grid has listed it, so the cell can still be clicked while the read of the
  // full picture fails.
  ASSERT_TRUE(QFile::remove(paths[0]));
  choose(picker, 1);
  settle(300);
  // Without a picture there is nothing to check, so the detector is not asked and no "no face"
  // toast appears.
  EXPECT_EQ(detector.fake.detectCount(), 0);
  EXPECT_FALSE(picker->selectedButton()->isEnabled());
  EXPECT_TRUE(picker->isGridInteractive());
  EXPECT_EQ(picker->selectionIndicator(), nullptr);
  EXPECT_EQ(picker->selectedButton()->titleAlpha(), 1);
  EXPECT_TRUE(Toast::currentToast(picker->view()).isNull());
}

TEST_F(PickerTest, ClosingWithoutAChoiceReportsNothing) {
  fill(2);
  const std::pair<const char*, std::function<void(ImagePickerViewController*)>> closers[] = {
      {"close button", [this](ImagePickerViewController* p) { click(p->closeButton()); }},
      {"tap above the sheet",
       [this](ImagePickerViewController*) {
         QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(195, 120));
       }},
      {"close with a verdict pending",
       [this](ImagePickerViewController* p) {
         // The verdict is due at 1000 ms, and the settling after the close runs to 3500. It
         // therefore falls due after the sheet was told to close and must cause no hand-over.
         detector.fake.setDelayMs(1000);
         choose(p, 1);
         click(p->closeButton());
       }},
  };
  for (const auto& [name, close] : closers) {
    SCOPED_TRACE(name);
    QPointer<ImagePickerViewController> picker = open();
    // A tap on the panel itself closes nothing.
    click(picker->containerView(), QPoint(100, 5));
    // Compared before the closer runs, so that a sheet already closed by the tap on its panel is
    // not credited to the closer.
    EXPECT_EQ(root->presentedViewController(), picker.data());
    close(picker);
    settle();
    EXPECT_TRUE(picker.isNull());
    EXPECT_EQ(root->presentedViewController(), nullptr);
  }
  EXPECT_TRUE(handedOver.isEmpty());
}

TEST_F(PickerTest, AThumbnailThatArrivesLateNeverLandsOnAReusedCell) {
  // Small pictures at the top, large ones at the end, whose reads take a while.
  const QStringList paths = fill(60, [](int i) { return i < 30 ? 24 : 1600; });
  ImagePickerViewController* picker = open();
  CollectionView* grid = picker->collectionView();
  QList<ImagePickerCell*> first;
  // The visible cells include the camera cell, which the cast filters out.
  for (CollectionViewCell* c : grid->visibleCells())
    if (auto* cell = dynamic_cast<ImagePickerCell*>(c)) first << cell;
  // All the top thumbnails must have arrived, since the test depends on their being cached when
  // they are asked for again.
  ASSERT_TRUE(processEventsUntil([&] {
    for (ImagePickerCell* c : first)
      if (c->thumbnailImageView()->image().isNull()) return false;
    return true;
  }));
  // The top thumbnails are cached now: asked again, they come back on the next turn of the
  // main queue. Before that turn the grid jumps to its end and the same cells show other
  // photos, whose pictures are not cached.
  grid->reloadData();
  // Layout is forced so that the cells ask for their cached thumbnails now. No events may run from
  // here until the second layout below, or those answers would land before the cells are reused.
  grid->layoutIfNeeded();
  grid->setContentOffset(grid->maximumContentOffset());
  grid->layoutIfNeeded();
  // With complete false, a cell still without a picture is passed over. With complete true, it
  // makes the check return false so that the caller waits on. In both modes a picture that is
  // there must be that of the cell's own photo.
  auto check = [&](bool complete) {
    int reused = 0;
    for (CollectionViewCell* c : grid->visibleCells()) {
      auto* cell = dynamic_cast<ImagePickerCell*>(c);
      if (!cell) continue;
      reused += first.contains(cell);
      // The position in paths is also the picture's number, and so gives the colour the cell has
      // to show.
      const int index = int(paths.indexOf(*cell->representedAssetIdentifier));
      const QImage shown = cell->thumbnailImageView()->image();
      if (shown.isNull()) {
        if (complete) return false;
        continue;
      }
      EXPECT_TRUE(near(shown.pixelColor(2, 2), colourOf(index))) << "cell of photo " << index;
    }
    // Guards the test itself: if no cell from the top were in use at the end, the colours would
    // prove nothing about reuse.
    EXPECT_GT(reused, 0);
    return true;
  };
  drainMainQueue();
  // The result is ignored because large pictures may still be loading. This call looks for cached
  // pictures landing on the wrong cells.
  check(false);
  // Runs the colour check again on each turn, so a wrong picture is caught even if the right one
  // later replaces it.
  ASSERT_TRUE(processEventsUntil([&] { return check(true); }));
}

// ---- The camera cell ------------------------------------------------------------------------

TEST_F(PickerTest, TheCameraCellOpensTheCameraOrSaysWhyNot) {
  enum class Outcome { Camera, Alert, Toast };
  struct Case {
    const char* name;
    bool available;
    AuthorizationStatus status;
    std::optional<bool> answer;  // to the access prompt
    QString startError;
    Outcome outcome;
  };
  const Case cases[] = {
      {"no camera", false, AuthorizationStatus::Authorized, {}, {}, Outcome::Toast},
      {"authorized", true, AuthorizationStatus::Authorized, {}, {}, Outcome::Camera},
      {"asked and granted", true, AuthorizationStatus::NotDetermined, true, {}, Outcome::Camera},
      {"denied", true, AuthorizationStatus::Denied, {}, {}, Outcome::Alert},
      {"restricted", true, AuthorizationStatus::Restricted, {}, {}, Outcome::Alert},
      {"asked and refused", true, AuthorizationStatus::NotDetermined, false, {}, Outcome::Alert},
      {"camera fails to start", true, AuthorizationStatus::Authorized, {}, QStringLiteral("busy"), Outcome::Toast},
  };
  fill(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera.fake.setAvailable(c.available);
    camera.fake.setStartError(c.startError);
    camera.fake.setPhoto(solid(64, 48));
    auth.fake.setStatus(MediaKind::Camera, c.status);
    // An empty answer scripts no reply, which fits the rows whose status is already decided.
    auth.fake.setScriptedAnswerForTesting(c.answer);
    QPointer<ImagePickerViewController> picker = open();
    clickItem(picker, 0);
    ASSERT_TRUE(waitFor([&] {
      ViewController* shown = picker->presentedViewController();
      // A camera that will fail to start may be on screen for a moment, so with a start error set
      // an appeared screen does not end the wait. Those cases end at the toast, once nothing is
      // presented over the sheet.
      return (shown && shown->isAppeared() && c.startError.isEmpty()) ||
             (!shown && !Toast::currentToast(picker->view()).isNull());
    }));
    switch (c.outcome) {
      case Outcome::Camera:
        EXPECT_NE(qobject_cast<CameraPickerController*>(picker->presentedViewController()), nullptr);
        break;
      case Outcome::Alert: {
        auto* alert = qobject_cast<AlertController*>(picker->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), localized("camera_auth_alert_title"));
        EXPECT_EQ(alert->message(), localized("camera_auth_alert_msg"));
        ASSERT_EQ(alert->actions().size(), 2);
        EXPECT_EQ(alert->actions()[1].title, localized("go_to_settings"));
        break;
      }
      case Outcome::Toast:
        // A missing camera and one that fails to start end alike, with the same text and nothing
        // left over the sheet.
        EXPECT_EQ(picker->presentedViewController(), nullptr);
        EXPECT_EQ(Toast::currentToast(picker->view()), localized("camera_unavailable"));
        break;
    }
    EXPECT_EQ(root->presentedViewController(), picker.data()) << "the sheet stays";
    // Closes the sheet from below together with whatever it presents, without animation, so the
    // next case starts from a bare root.
    root->dismiss(false);
    drainEvents();
  }
  EXPECT_TRUE(handedOver.isEmpty());
}

TEST_F(PickerTest, ACameraPhotoWithAFaceClosesTheCameraThenTheSheetAndIsHandedOverAsTaken) {
  fill(1);
  const QImage still = fixture("astronaut.jpg");
  // No number of faces is set in this test, so the detector's fake gives its default answer, which
  // counts as a face.
  camera.fake.setPhoto(still);
  QPointer<ImagePickerViewController> picker = open();
  clickItem(picker, 0);
  QPointer<CameraPickerController> cam;
  ASSERT_TRUE(waitFor([&] {
    cam = qobject_cast<CameraPickerController*>(picker->presentedViewController());
    return cam && cam->isAppeared();
  }));
  cam->takePicture();
  // The verdict comes while the camera slides away; it waits for the camera to be gone.
  ASSERT_TRUE(processEventsUntil([&] { return detector.fake.detectCount() == 1; }));
  // Enough virtual time for the verdict to come out. The camera slides in real time, so it is
  // still there, and the verdict has to wait for it.
  time.scheduler.advance(10);
  drainMainQueue();
  ASSERT_FALSE(cam.isNull()) << "still sliding away";
  EXPECT_TRUE(handedOver.isEmpty());
  EXPECT_EQ(root->presentedViewController(), picker.data());
  ASSERT_TRUE(waitFor([&] { return cam.isNull(); }));
  settle();
  ASSERT_EQ(handedOver.size(), 1);
  EXPECT_TRUE(sheetGoneAtHandOver);
  // Equal cache keys show that the picture was not scaled, converted or encoded again on its way.
  EXPECT_EQ(handedOver.first().cacheKey(), still.cacheKey()) << "that very picture";
  EXPECT_TRUE(picker.isNull());
}

TEST_F(PickerTest, ACameraPhotoWithoutAFaceToastsAndCancelKeepsTheSelection) {
  const QStringList paths = fill(2);
  camera.fake.setPhoto(solid(64, 48));
  ImagePickerViewController* picker = open();
  choose(picker, 2);
  settle(300);
  const QImage chosen = picker->image();
  ASSERT_FALSE(chosen.isNull());

  // Cancelled: back to the grid with the choice intact.
  QPointer<CameraPickerController> cam;
  // Used twice. The pointer is null again after the camera has closed, so the second wait cannot
  // be satisfied by the first screen.
  auto openCamera = [&] {
    clickItem(picker, 0);
    return waitFor([&] {
      cam = qobject_cast<CameraPickerController*>(picker->presentedViewController());
      return cam && cam->isAppeared();
    });
  };
  ASSERT_TRUE(openCamera());
  cam->cancel();
  ASSERT_TRUE(waitFor([&] { return cam.isNull(); }));
  EXPECT_EQ(picker->presentedViewController(), nullptr);
  // Cancelling leaves the whole choice as it was: the picture, the enabled button, the identifier
  // and the frame on item 2, which is the path at index 1.
  EXPECT_EQ(picker->image().cacheKey(), chosen.cacheKey());
  EXPECT_TRUE(picker->selectedButton()->isEnabled());
  EXPECT_EQ(picker->selectedRepresentedAssetIdentifier(), paths[1]);
  EXPECT_TRUE(photoCell(picker, 2)->isSelectedMode());

  // No face: a toast, and the sheet stays.
  detector.fake.setFaces(0);
  ASSERT_TRUE(openCamera());
  cam->takePicture();
  // Waits for both, since the toast belongs on the sheet after the camera has gone.
  ASSERT_TRUE(waitFor([&] { return cam.isNull() && !Toast::currentToast(picker->view()).isNull(); }));
  // One check for the library photo and one for the camera photo. The cancelled visit added none.
  EXPECT_EQ(detector.fake.detectCount(), 2);
  EXPECT_EQ(picker->presentedViewController(), nullptr);
  EXPECT_EQ(root->presentedViewController(), picker);
  EXPECT_EQ(Toast::currentToast(picker->view()), localized("not_face_alert"));
  EXPECT_TRUE(handedOver.isEmpty());
}

TEST_F(PickerTest, ANullPictureHasNoFaceAtOnceAndADetectorErrorHasNone) {
  fill(0);
  ImagePickerViewController* picker = open();
  int calls = 0;
  bool verdict = true;
  picker->detectFace(QImage(), [&](bool hasFace) {
    ++calls;
    verdict = hasFace;
  });
  // No time is advanced and no events are run before this line, so the callback must have run
  // before detectFace returned.
  EXPECT_EQ(calls, 1) << "on the caller's stack";
  EXPECT_FALSE(verdict);
  EXPECT_EQ(detector.fake.detectCount(), 0);

  detector.fake.setError(QStringLiteral("broken"));
  // Set back to true, so that false can only come from the second callback and is not left over
  // from the first.
  verdict = true;
  picker->detectFace(solid(8, 8), [&](bool hasFace) {
    ++calls;
    verdict = hasFace;
  });
  // Unlike the null picture, this one goes to the detector, so its answer needs virtual time and a
  // run of events to arrive.
  settle(10);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(verdict);
}

}  // namespace
