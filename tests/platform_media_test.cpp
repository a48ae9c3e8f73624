// The photo library and its image manager, the face detector on real pictures, and the
// camera's capture screen.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QCameraDevice>
#include <QImageReader>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

#include "platform/media/Camera.h"
#include "platform/media/CameraPickerController.h"
#include "platform/media/FaceDetector.h"
#include "platform/media/ImageManager.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/ExifJpeg.h"
#include "support/LibraryFolder.h"
#include "support/RootWindowTest.h"
#include "support/ScopedShared.h"
#include "support/ProgramEnvironment.h"

using namespace platform;

namespace {

// Fixture for the tests that need readable photos. The order of its fields matters: the temporary
// directory is built before the authorization that keeps its file there, and is destroyed after
// it.
class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() : auth(authDir.filePath("privacy.json")) {
    // Photos access has to be granted up front, because fetchAssets() returns nothing while the
    // status is undetermined, denied or restricted.
    auth.fake.setStatus(MediaKind::Photos, AuthorizationStatus::Authorized);
  }
  QTemporaryDir authDir;
  ScopedShared<MediaAuthorization, MediaAuthorization> auth;
  LibraryFolder folder;
};

QStringList ids(const QList<PhotoAsset>& assets) {
  QStringList out;
  for (const PhotoAsset& a : assets) out.append(a.localIdentifier);
  return out;
}

// The last argument of write() is the file's age in seconds before folder.base, so the listed
// pictures have ages 10, 100, 100, 200, 250 and 300, which is the expected order.
TEST_F(LibraryTest, ListsReadablePicturesNewestFirstSkippingHiddenFilesAndLinks) {
  const QByteArray picture = jpeg(solid(40, 30));
  const QString oldest = folder.write("a.jpg", picture, 300);
  const QString newest = folder.write("b.png", [] {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    solid(10, 10).save(&buf, "PNG");
    return b;
  }(), 10);
  // Two files share the age 100. The one written second, trip/m.jpg, is expected first, so ties
  // don't follow the order of writing.
  const QString sameAgeZ = folder.write("z.jpg", picture, 100);
  const QString sameAgeM = folder.write("trip/m.jpg", picture, 100);
  const QString deep = folder.write("trip/day2/c.jpeg", picture, 200);
  const QString sideways = folder.write("portrait.jpg", withExifOrientation(picture, 6), 250);
  // The files that must be skipped have age 0, newer than the listed pictures. If one slipped
  // through, it would stand at the head of the list and shift the indexes used below.
  folder.write(".hidden.jpg", picture, 0);
  folder.write(".thumbnails/t.jpg", picture, 0);
  folder.write("notes.txt", "not a picture", 0);
  // Twenty bytes are the start of a JPEG without its picture. The extension is right, so a filter
  // by name alone would let it in.
  folder.write("torn.jpg", picture.left(20), 0);
  folder.write("drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", 0);
  // Following the links would list a.jpg a second time, and also the two pictures below trip.
  ASSERT_TRUE(QFile::link(oldest, folder.path("link.jpg")));
  ASSERT_TRUE(QFile::link(folder.path("trip"), folder.path("linked-folder")));

  PhotoLibrary library(folder.dir.path());
  const QList<PhotoAsset> assets = library.fetchAssets();
  EXPECT_EQ(ids(assets), QStringList({newest, sameAgeM, sameAgeZ, deep, sideways, oldest}));
  // Stops the test here when the count is off, since the index accesses below need six elements.
  ASSERT_EQ(assets.size(), 6);
  EXPECT_EQ(assets[0].creationDate, folder.base.addSecs(-10));
  // Index 4 is the file stored as 40x30 with orientation 6, a quarter turn, so its width and
  // height come out swapped.
  EXPECT_EQ(assets[4].pixelSize, QSize(30, 40)) << "sizes are upright";
  EXPECT_EQ(assets[5].pixelSize, QSize(40, 30));
}

TEST_F(LibraryTest, WithoutAccessOrWithoutAFolderTheLibraryIsEmpty) {
  folder.write("a.jpg", jpeg(solid(8, 8)), 5);
  // One library object serves the whole loop and the Limited check after it, so the status has to
  // be looked up at each fetch and not remembered from construction.
  PhotoLibrary library(folder.dir.path());
  for (auto s : {AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied, AuthorizationStatus::Restricted}) {
    auth.fake.setStatus(MediaKind::Photos, s);
    EXPECT_TRUE(library.fetchAssets().isEmpty()) << authorizationStatusName(s).toStdString();
  }
  auth.fake.setStatus(MediaKind::Photos, AuthorizationStatus::Limited);
  EXPECT_EQ(library.fetchAssets().size(), 1);
  EXPECT_TRUE(PhotoLibrary(folder.path("missing")).fetchAssets().isEmpty());

  // Set after the other checks; defaultFolder() is static, so it has to read the variable at the
  // call.
  const ScopedEnvironment chosen("PELLORA_PHOTO_LIBRARY", folder.dir.path().toUtf8());
  EXPECT_EQ(PhotoLibrary::defaultFolder(), folder.dir.path());
}

TEST_F(LibraryTest, ObserversHearOfNewFiles) {
  struct Observer : PhotoLibraryChangeObserver {
    int changes = 0;
    void photoLibraryDidChange() override { ++changes; }
  } observer;
  // Declared after the observer, so the library is destroyed first and can't outlive the object it
  // holds a pointer to.
  PhotoLibrary library(folder.dir.path());
  library.registerChangeObserver(&observer);
  folder.write("new.jpg", jpeg(solid(8, 8)), 0);
  // The test waits for at least one change and doesn't fix the number, so a single write may be
  // reported more than once.
  EXPECT_TRUE(processEventsUntil([&] { return observer.changes > 0; }));
  library.unregisterChangeObserver(&observer);
}

// ---- image manager ----------------------------------------------------------------------------

struct Delivery {
  int calls = 0;
  QImage image;
  QVariantMap info;
  bool onMain = false;
  // The returned handler captures this, so a Delivery must stay where it is and outlive the
  // requests it was handed to. A repeated call overwrites image, info and onMain, which is why
  // calls is counted apart.
  ImageManager::ResultHandler handler() {
    return [this](const QImage& i, const QVariantMap& inf) {
      ++calls;
      image = i;
      info = inf;
      onMain = QThread::currentThread() == qApp->thread();
    };
  }
};

TEST_F(LibraryTest, PicturesComeUprightAtTheAskedSizeOnceOnTheMainThread) {
  const QString wide = folder.write("wide.jpg", jpeg(solid(400, 300)), 1);
  // Stored 400x300 on its side: upright it is 300x400.
  const QString sideways = folder.write("side.jpg", withExifOrientation(jpeg(solid(400, 300)), 6), 2);
  struct Case {
    const char* what;
    QString path;
    QSize target;
    ImageContentMode mode;
    QSize expected;
  };
  // Fill takes the larger of the two scale factors and fit the smaller. For 400x300 into 100x100
  // these are 1/3 and 1/4, giving 133x100 and 100x75. For 1170x2532 the smaller factor is 2.925,
  // which is capped at 1. Sideways into 150x150, fit takes 150/400 of 300x400, or 112.5x150.
  const Case cases[] = {
      {"fill covers the target", wide, {100, 100}, ImageContentMode::AspectFill, {133, 100}},
      {"fit lies inside it", wide, {100, 100}, ImageContentMode::AspectFit, {100, 75}},
      {"never larger than the photo", wide, {1170, 2532}, ImageContentMode::AspectFit, {400, 300}},
      {"sideways, fill", sideways, {100, 100}, ImageContentMode::AspectFill, {100, 133}},
      {"sideways, fit", sideways, {150, 150}, ImageContentMode::AspectFit, {113, 150}},
  };
  QObject context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Delivery d;
    // The asset carries nothing but its path. Date and pixel size are left empty, so the manager
    // has to find the picture's size and orientation in the file itself.
    ImageManager::defaultManager().requestImage(PhotoAsset{c.path, {}, {}}, c.target, c.mode, &context, d.handler());
    EXPECT_EQ(d.calls, 0) << "never on the caller's stack";
    ASSERT_TRUE(processEventsUntil([&] { return d.calls > 0; }));
    // Runs what is still queued after the first delivery, so that a second one would show up in
    // the count.
    drainEvents();
    EXPECT_EQ(d.calls, 1);
    EXPECT_TRUE(d.onMain);
    // One pixel of tolerance, because sizes such as 133.3 and 112.5 may be rounded either way.
    EXPECT_NEAR(d.image.width(), c.expected.width(), 1);
    EXPECT_NEAR(d.image.height(), c.expected.height(), 1);
  }
}

// Two requests must stay silent and two must answer. Silence can't be waited for directly, so the
// answers of the later requests mark the point at which the counts are checked.
TEST_F(LibraryTest, CancelledRequestsAndGoneContextsNeverCallBackAndUnreadableFilesSayWhy) {
  const QString path = folder.write("p.jpg", jpeg(solid(64, 64)), 1);
  ImageManager& manager = ImageManager::defaultManager();
  QObject context;
  Delivery cancelled, orphaned, missing, control;
  // Cancels with the id that requestImage() returns, before the event loop has had a chance to
  // deliver anything.
  manager.cancelImageRequest(
      manager.requestImage(PhotoAsset{path, {}, {}}, {32, 32}, ImageContentMode::AspectFit, &context, cancelled.handler()));
  {
    // This context dies at the end of the block while its request is still pending. The Delivery
    // itself lives on, so a stray call would be counted and not touch a dead object.
    QObject shortLived;
    manager.requestImage(PhotoAsset{path, {}, {}}, {32, 32}, ImageContentMode::AspectFit, &shortLived,
                         orphaned.handler());
  }
  manager.requestImage(PhotoAsset{folder.path("gone.jpg"), {}, {}}, {32, 32}, ImageContentMode::AspectFit, &context,
                       missing.handler());
  manager.requestImage(PhotoAsset{path, {}, {}}, {32, 32}, ImageContentMode::AspectFit, &context, control.handler());
  // Waits for both expected answers, as nothing here relies on the order in which they arrive.
  ASSERT_TRUE(processEventsUntil([&] { return control.calls && missing.calls; }));
  drainEvents();
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(orphaned.calls, 0);
  // An unreadable file still gets its callback, with a null image and a text under "error", so a
  // caller isn't left waiting.
  EXPECT_TRUE(missing.image.isNull());
  EXPECT_FALSE(missing.info.value("error").toString().isEmpty());
  EXPECT_EQ(control.image.size(), QSize(32, 32));
}

TEST_F(LibraryTest, TheCachingManagerAnswersFromMemoryUntilToldToStop) {
  const QString path = folder.write("p.jpg", jpeg(solid(300, 300)), 1);
  const PhotoAsset asset{path, {}, {}};
  const QSize thumb(60, 60);
  CachingImageManager manager;
  manager.startCachingImages({asset}, thumb, ImageContentMode::AspectFill);
  // Caching runs in the background. The file may be deleted only after the picture has been
  // counted as cached, or there would be nothing left to read.
  ASSERT_TRUE(processEventsUntil([&] { return manager.cachedCount() == 1; }));
  // With the file gone, a picture in the next answer can only have come from memory.
  ASSERT_TRUE(QFile::remove(path));

  QObject context;
  Delivery fromCache;
  manager.requestImage(asset, thumb, ImageContentMode::AspectFill, &context, fromCache.handler());
  ASSERT_TRUE(processEventsUntil([&] { return fromCache.calls > 0; }));
  EXPECT_EQ(fromCache.image.size(), thumb);

  manager.setAllowsCachingHighQualityImages(false);
  EXPECT_FALSE(manager.allowsCachingHighQualityImages());
  // Uses the same asset, size and mode as startCachingImages(), so the entry it names is the one
  // made above.
  manager.stopCachingImages({asset}, thumb, ImageContentMode::AspectFill);
  EXPECT_EQ(manager.cachedCount(), 0);
  Delivery afterStop;
  manager.requestImage(asset, thumb, ImageContentMode::AspectFill, &context, afterStop.handler());
  ASSERT_TRUE(processEventsUntil([&] { return afterStop.calls > 0; }));
  // The file is still missing, so a null image shows that the cached copy was really dropped.
  EXPECT_TRUE(afterStop.image.isNull());
}

// ---- face detector ----------------------------------------------------------------------------

FaceDetection detectNow(FaceDetector& detector, const QImage& image, int* completions = nullptr) {
  // Turns the asynchronous detect() into a blocking call by running the event loop until the
  // verdict arrives. The callback refers to these locals; context is declared after them and so is
  // destroyed first, which drops a verdict that comes after the time limit.
  FaceDetection result;
  int calls = 0;
  QObject context;
  detector.detect(image, &context, [&](const FaceDetection& r) {
    result = r;
    ++calls;
  });
  // EXPECT and not ASSERT, because ASSERT returns without a value and wouldn't compile in a
  // function that returns a FaceDetection. On a timeout, the default result is returned.
  EXPECT_TRUE(processEventsUntil([&] { return calls > 0; }, 20000));
  drainEvents();
  if (completions) *completions = calls;
  EXPECT_EQ(calls, 1);
  return result;
}

QImage twoFaces() {
  // The new canvas has undefined pixels, so both halves have to be painted; two copies of the
  // picture side by side cover it exactly.
  const QImage face = fixture("astronaut.jpg");
  QImage pair(face.width() * 2, face.height(), QImage::Format_RGB32);
  QPainter p(&pair);
  p.drawImage(0, 0, face);
  p.drawImage(face.width(), 0, face);
  return pair;
}

bool openCvLoaded() {
  // Linux lists the files mapped into the process here, so the library's name appears once it has
  // been loaded. If the file can't be opened, the answer is false.
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libopencv_core");
}

TEST(FaceDetectorTest, FindsFacesInRealPicturesAndNotInTheCat) {
  // OpenCV comes with the first check, never with the program.
  EXPECT_FALSE(openCvLoaded());
  // Constructing the detector must not load the library either. These two checks need a process in
  // which no detection has run yet.
  CascadeFaceDetector detector;
  EXPECT_FALSE(openCvLoaded());
  struct Case {
    const char* what;
    QImage image;
    bool face;
  };
  // The same portrait is repeated in other pixel formats and at a larger size, so the detector has
  // to convert and scale its input. The cat guards against a detector that finds a face
  // everywhere.
  const Case cases[] = {
      {"astronaut", fixture("astronaut.jpg"), true},
      {"cat", fixture("chelsea.jpg"), false},
      {"two faces side by side", twoFaces(), true},
      {"astronaut as 24-bit RGB", fixture("astronaut.jpg").convertToFormat(QImage::Format_RGB888), true},
      {"astronaut as an indexed picture", fixture("astronaut.jpg").convertToFormat(QImage::Format_Indexed8), true},
      {"astronaut at 12 MP", fixture("astronaut.jpg").scaled(4000, 3000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FaceDetection r = detectNow(detector, c.image);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.hasFace(), c.face) << r.faces;
  }
  // hasFace() is already satisfied by one face, so the count is checked separately. It is a lower
  // bound, which leaves room for extra hits.
  EXPECT_GE(detectNow(detector, twoFaces()).faces, 2);
  EXPECT_TRUE(openCvLoaded());
}

TEST(FaceDetectorTest, ASidewaysPortraitIsFoundOnlyWhenReadUpright) {
  QTemporaryDir authDir;
  ScopedShared<MediaAuthorization, MediaAuthorization> auth(authDir.filePath("privacy.json"));
  auth.fake.setStatus(MediaKind::Photos, AuthorizationStatus::Authorized);
  LibraryFolder folder;
  // Stored turned a quarter to the left, tagged "turn right to show" (EXIF orientation 6).
  const QImage stored = fixture("astronaut.jpg").transformed(QTransform().rotate(-90));
  const QString path = folder.write("portrait.jpg", withExifOrientation(jpeg(stored), 6), 1);

  PhotoLibrary library(folder.dir.path());
  const QList<PhotoAsset> assets = library.fetchAssets();
  ASSERT_EQ(assets.size(), 1);
  QObject context;
  Delivery full;
  // The target is large and the mode is fit, so the picture arrives upright and is not enlarged
  // beyond its own size.
  ImageManager::defaultManager().requestImage(assets.first(), {1170, 2532}, ImageContentMode::AspectFit, &context,
                                              full.handler());
  ASSERT_TRUE(processEventsUntil([&] { return full.calls > 0; }));
  CascadeFaceDetector detector;
  EXPECT_TRUE(detectNow(detector, full.image).hasFace()) << "through the library's full-size request";

  QImageReader raw(path);
  // Makes the reader hand over the pixels as stored, lying on their side, without applying the
  // orientation tag.
  raw.setAutoTransform(false);
  EXPECT_FALSE(detectNow(detector, raw.read()).hasFace()) << "the same file with its orientation ignored";
}

TEST(FaceDetectorTest, AMissingCascadeOrNoPictureCompletesOnceWithAnError) {
  CascadeFaceDetector detector(QStringLiteral("/nonexistent/haarcascade.xml"));
  // The second round uses the same detector, so a failed load must be reported again and not leave
  // it silent or seemingly ready.
  for (int i = 0; i < 2; ++i) {
    int completions = 0;
    const FaceDetection r = detectNow(detector, fixture("astronaut.jpg"), &completions);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.hasFace());
  }
  CascadeFaceDetector working;
  // A null picture must also complete: detectNow() itself fails unless exactly one verdict
  // arrives.
  EXPECT_FALSE(detectNow(working, QImage()).hasFace());
}

TEST(FaceDetectorTest, AVerdictForAGoneContextIsDropped) {
  CascadeFaceDetector detector;
  int calls = 0;
  {
    // The context is destroyed before the event loop runs again, so the verdict has no receiver
    // left by the time it could be delivered.
    QObject context;
    detector.detect(fixture("astronaut.jpg"), &context, [&](const FaceDetection&) { ++calls; });
  }
  // A later detection on the same serial queue completes after the dropped one would have.
  detectNow(detector, fixture("chelsea.jpg"));
  EXPECT_EQ(calls, 0);
}

TEST(FaceDetectorTest, TheWorkingCopyIsSmallGreyAndKeepsTheAspect) {
  // 4000x3000 becomes 800x600, a fifth of each side. The 300x200 picture below keeps its size, so
  // small pictures are not enlarged.
  const QImage copy = CascadeFaceDetector::workingCopy(solid(4000, 3000));
  EXPECT_EQ(copy.size(), QSize(800, 600));
  EXPECT_EQ(copy.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(CascadeFaceDetector::workingCopy(solid(300, 200)).size(), QSize(300, 200));
}

// ---- camera -----------------------------------------------------------------------------------

struct PickerAnswers {
  int photos = 0, cancels = 0, failures = 0;
  QImage photo;
  // The handlers capture this, so the PickerAnswers must outlive the picker's use of them.
  CameraPickerHandlers handlers() {
    return {[this](const QImage& p) {
              ++photos;
              photo = p;
            },
            [this] { ++cancels; }, [this](const QString&) { ++failures; }};
  }
  // Compared with one of the three counts, this shows that an outcome arrived and that no other
  // kind came along with it.
  int total() const { return photos + cancels + failures; }
};

class CameraTest : public RootWindowTest {
 protected:
  // Handlers are set before the screen is presented, so a start that fails at once still has
  // someone to tell. The camera parameter hides the fixture's field, which lets a test pass a real
  // Camera as well as the shared fake.
  CameraPickerController* present(Camera& camera, PickerAnswers& answers) {
    CameraPickerController* picker = camera.makePickerController();
    picker->setHandlers(root, answers.handlers());
    root->present(picker, false);
    return picker;
  }
  ScopedShared<Camera, FakeCamera> camera;
};

TEST_F(CameraTest, TheShutterAnswersThatVeryStillOnceAndLaterTapsAreIgnored) {
  const QImage still = fixture("astronaut.jpg");
  camera.fake.setPhoto(still);
  PickerAnswers answers;
  CameraPickerController* picker = present(Camera::shared(), answers);
  drainMainQueue();
  // Equal cache keys mean that both images share the same data, which is stricter than equal
  // pixels: no copy or conversion took place on the way.
  EXPECT_EQ(picker->viewfinderFrame().cacheKey(), still.cacheKey()) << "the viewfinder shows the frames";
  QTest::mouseClick(picker->shutterButton(), Qt::LeftButton);
  picker->takePicture();  // a second tap while the still is taken
  drainMainQueue();
  // By now the still has been delivered. Neither another shot nor a cancel may add a second
  // answer.
  picker->takePicture();
  picker->cancel();
  drainMainQueue();
  EXPECT_EQ(answers.photos, 1);
  EXPECT_EQ(answers.total(), 1);
  EXPECT_EQ(answers.photo.cacheKey(), still.cacheKey());
  EXPECT_EQ(root->presentedViewController(), picker) << "the presenter dismisses it";
}

TEST_F(CameraTest, CancelAndAFailedStartEachAnswerOnce) {
  camera.fake.setPhoto(solid(64, 48));
  PickerAnswers cancelled;
  CameraPickerController* picker = present(Camera::shared(), cancelled);
  QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
  // Cancel has already answered, so this shot must not produce a photo, although the fake has one
  // ready.
  picker->takePicture();
  drainMainQueue();
  EXPECT_EQ(cancelled.cancels, 1);
  EXPECT_EQ(cancelled.total(), 1);
  // The first picker has to go before root can present the second.
  root->dismiss(false);
  drainEvents();

  camera.fake.setStartError("device busy");
  PickerAnswers failed;
  picker = present(Camera::shared(), failed);
  drainMainQueue();
  // A shot after the failed start must stay without an answer, leaving the failure as the single
  // outcome.
  picker->takePicture();
  drainMainQueue();
  EXPECT_EQ(failed.failures, 1);
  EXPECT_EQ(failed.total(), 1);
  EXPECT_EQ(camera.fake.pickerCount(), 2);
}

TEST_F(CameraTest, WithoutADeviceTheMachinesCameraIsUnavailableAndItsScreenFails) {
  // Needs a machine without a camera; with one, the expected failure would not come.
  if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this machine has a camera";
  // A Camera of its own, because Camera::shared() gives the fake in this fixture.
  Camera machine;
  EXPECT_FALSE(machine.isAvailable());
  PickerAnswers answers;
  present(machine, answers);
  ASSERT_TRUE(processEventsUntil([&] { return answers.total() > 0; }));
  EXPECT_EQ(answers.failures, 1);
}

TEST_F(CameraTest, AnAnswerForAGoneContextIsDropped) {
  camera.fake.setPhoto(solid(8, 8));
  PickerAnswers answers;
  CameraPickerController* picker = Camera::shared().makePickerController();
  // Held by pointer so that the context can be destroyed in mid-test, while the picker is still
  // presented.
  auto context = std::make_unique<QObject>();
  picker->setHandlers(context.get(), answers.handlers());
  root->present(picker, false);
  picker->takePicture();
  // The shot has been requested but the main queue hasn't run, so the answer is still on its way
  // when its context disappears.
  context.reset();
  drainMainQueue();
  EXPECT_EQ(answers.total(), 0);
}

}  // namespace
