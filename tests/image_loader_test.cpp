// Remote pictures: the flows' loader (memory, disk, network; what counts as a picture;
// file names), and the image facility behind the lists' image views (processor entries,
// the latest request winning, placeholders, shared downloads).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "Common/Extension/UIImageViewExtension.h"
#include "Common/Utils/UtilsImageLoader.h"
#include "Core/UtilsText.h"
#include "platform/media/WebImage.h"
#include "platform/ui/ImageView.h"
#include "platform/foundation/Scheduler.h"
#include "support/DrainEvents.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"

using localservice::Operation;
using localservice::Reply;
using platform::ImageView;
using platform::WebImageManager;

namespace {

// What one load reported, filled in by the callback. The other fields mean nothing until calls is
// above zero, and calls also shows a second answer or one that should never have come.
struct LoadOutcome {
  int calls = 0;
  bool onMain = true;
  QImage image;
  std::optional<platform::UrlError> error;
};

// Starts a load and returns at once with a record that may still be untouched. The callback holds
// its own reference to the record, so an answer that comes after the test has let go of it still
// writes to live memory.
std::shared_ptr<LoadOutcome> load(UtilsImageLoader& loader, const std::optional<QString>& url,
                                  const QObject* context = nullptr) {
  auto out = std::make_shared<LoadOutcome>();
  loader.loadImage(url, context, [out](const QImage& image, const std::optional<platform::UrlError>& error) {
    ++out->calls;
    // Once false it stays false, so a single answer off the main thread is not hidden by a later
    // one on it.
    out->onMain = out->onMain && QThread::currentThread() == qApp->thread();
    out->image = image;
    out->error = error;
  });
  return out;
}

// Runs the event loop until the first answer, or gives up after 15 seconds and returns false.
// Callers wrap it in ASSERT_TRUE, since reading the record after a timeout would only test its
// defaults.
bool waitFor(const std::shared_ptr<LoadOutcome>& out) {
  return QTest::qWaitFor([&] { return out->calls > 0; }, 15000);
}

// Makes a JPEG that really decodes. Sent with a 404 it shows that the status alone is enough to
// refuse a reply, whatever the body holds.
QByteArray jpegBytes(int w = 40, int h = 30) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(200, 60, 20));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// A folder that does not exist gives an empty list too, so an empty result means "nothing written"
// and not "the folder is there".
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files); }

// Each test gets its own service and temporary folder, so request counts start at zero and no
// cached file carries over from another test.
class ImageLoaderTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs against a service that
  // did not start.
  void SetUp() override { ASSERT_TRUE(h.started); }
  // A child of the temporary folder, not the folder itself, so that tests can delete it or put a
  // plain file in its place.
  QString dir() const { return temp.path() + "/img_cache"; }
  int pictureRequests() const { return int(h.service.requests(Operation::Picture).size()); }

  ServiceHarness h;
  QTemporaryDir temp;
};

TEST_F(ImageLoaderTest, MissDownloadsAndWritesThenMemoryAndDiskAnswerWithoutNetwork) {
  const QString url = h.url("/pictures/cover/101.jpg");
  {
    UtilsImageLoader loader(dir());
    auto miss = load(loader, url);
    EXPECT_EQ(miss->calls, 0);  // never on the caller's stack
    ASSERT_TRUE(waitFor(miss));
    EXPECT_TRUE(miss->onMain);
    EXPECT_FALSE(miss->error);
    EXPECT_EQ(miss->image.size(), QSize(300, 400));
    // The base for the later checks: the count must still be 1 after the memory hit and after the
    // disk hit.
    EXPECT_EQ(pictureRequests(), 1);
    // The file is named by the SHA-256 of the address and holds the bytes as served.
    EXPECT_EQ(filesIn(dir()), QStringList{sha256Hex(url)});
    QFile file(dir() + "/" + sha256Hex(url));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QImage::fromData(file.readAll()).size(), QSize(300, 400));
    EXPECT_EQ(loader.memCache().cacheList(), QList<QString>{url});

    // Memory: no request, still later and on the main queue; the entry is appended again.
    auto hit = load(loader, url);
    EXPECT_EQ(hit->calls, 0);
    ASSERT_TRUE(waitFor(hit));
    EXPECT_TRUE(hit->onMain);
    EXPECT_EQ(hit->image.size(), QSize(300, 400));
    EXPECT_EQ(loader.memCache().cacheList(), QList<QString>({url, url}));
  }
  // Disk: a fresh loader finds the file.
  UtilsImageLoader fresh(dir());
  // The first loader went out of scope with its memory cache, so only the file can answer without
  // a second request.
  auto disk = load(fresh, url);
  ASSERT_TRUE(waitFor(disk));
  EXPECT_EQ(disk->image.size(), QSize(300, 400));
  EXPECT_EQ(pictureRequests(), 1);
}

TEST_F(ImageLoaderTest, RepliesThatAreNotPicturesGiveNothingAndWriteNothing) {
  // The cases fail for different reasons: two have status 200 and a body that is no picture, one
  // has a good picture under a failing status, and one has neither.
  const struct {
    const char* name;
    Reply reply;
  } cases[] = {
      {"200 HTML", Reply::raw("<html><body>maintenance</body></html>", 200)},
      {"404 with a JPEG body", Reply::raw(jpegBytes(), 404)},
      {"200 empty", Reply::empty(200)},
      {"500 JSON", Reply::code(500).withStatus(500)},
  };
  UtilsImageLoader loader(dir());
  int expectedRequests = 0;
  for (const auto& c : cases) {
    // The script applies to the next picture request, so it has to be set before the load starts.
    h.service.scriptNext(Operation::Picture, c.reply);
    auto out = load(loader, h.url("/pictures/cover/102.jpg"));
    ASSERT_TRUE(waitFor(out)) << c.name;
    EXPECT_TRUE(out->image.isNull()) << c.name;
    EXPECT_FALSE(out->error) << c.name;
    // All four rounds ask for the same address and the count goes 1, 2, 3, 4: a refused reply is
    // not remembered, and the next load goes back to the network.
    EXPECT_EQ(pictureRequests(), ++expectedRequests) << c.name;
    EXPECT_TRUE(filesIn(dir()).isEmpty()) << c.name;
    EXPECT_TRUE(loader.memCache().isEmpty()) << c.name;
  }
  // A refused connection is a transport error.
  auto refused = load(loader, refusedBaseUrl() + "/pictures/cover/101.jpg");
  ASSERT_TRUE(waitFor(refused));
  EXPECT_TRUE(refused->image.isNull());
  // Must be fatal, because the next line reads through the optional.
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->code, platform::UrlError::CannotConnectToHost);
  EXPECT_TRUE(filesIn(dir()).isEmpty());
}

TEST_F(ImageLoaderTest, AddressesThatAreNotWebAddressesAnswerLaterWithNothing) {
  UtilsImageLoader loader(dir());
  // No value, empty text, text without a scheme, two schemes that are not web schemes, and a web
  // scheme without a host. None may reach the service or count as an error.
  const std::optional<QString> addresses[] = {std::nullopt, QString(""), QString("not a url"),
                                               QString("file:///x.png"), QString("http://"),
                                               QString("ftp://127.0.0.1/x.png")};
  for (const auto& url : addresses) {
    auto out = load(loader, url);
    EXPECT_EQ(out->calls, 0);
    ASSERT_TRUE(waitFor(out)) << url.value_or("(none)").toStdString();
    EXPECT_TRUE(out->onMain);
    EXPECT_TRUE(out->image.isNull());
    EXPECT_FALSE(out->error);
  }
  EXPECT_EQ(pictureRequests(), 0);
}

TEST_F(ImageLoaderTest, LongAddressesAndAddressesWhoseBase64HoldsASlashAreCachedOnDisk) {
  // Base64 turns 300 ASCII bytes into 400 characters, more than the 255 that common file systems
  // allow in a name, while a SHA-256 in hex has 64 characters at any length of address.
  QString longUrl = h.url("/pictures/cover/103.jpg?pad=");
  while (longUrl.size() < 300) longUrl += QLatin1Char('x');
  // A slash in a file name would be read as a folder separator. Of three question marks in a row
  // one must land on the third place of a group, so the limit of ten is ample.
  QString slashUrl = h.url("/pictures/cover/104.jpg?v=");
  // In ASCII text only a "?" at the third place of a three-byte group encodes as "/".
  for (int i = 0; !slashUrl.toUtf8().toBase64().contains('/') && i < 10; ++i) slashUrl += QStringLiteral("?");
  ASSERT_TRUE(slashUrl.toUtf8().toBase64().contains('/'));

  for (const QString& url : {longUrl, slashUrl}) {
    // Both rounds use one service, so each compares with the count at its own start.
    const int before = pictureRequests();
    {
      UtilsImageLoader loader(dir());
      auto first = load(loader, url);
      ASSERT_TRUE(waitFor(first));
      EXPECT_FALSE(first->image.isNull());
    }
    // A second loader has nothing in memory, so an unchanged count proves that the file was found
    // under its name.
    UtilsImageLoader fresh(dir());
    auto again = load(fresh, url);
    ASSERT_TRUE(waitFor(again));
    EXPECT_FALSE(again->image.isNull());
    EXPECT_EQ(pictureRequests(), before + 1) << url.size();
    EXPECT_TRUE(QFile::exists(dir() + "/" + sha256Hex(url)));
  }
  EXPECT_EQ(filesIn(dir()).size(), 2);
}

TEST_F(ImageLoaderTest, AnswersForAGoneAskerAreDropped) {
  UtilsImageLoader loader(dir());
  auto asker = std::make_unique<QObject>();
  auto out = load(loader, h.url("/pictures/cover/105.jpg"), asker.get());
  // The event loop has not run since the load began, so the asker is gone before an answer can be
  // delivered.
  asker.reset();
  // No callback is expected, so the file on disk serves as the sign that the download went through
  // without its asker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(loader.diskPath(h.url("/pictures/cover/105.jpg"))); }, 15000));
  // Gives an answer queued just after the file was written the time to arrive and be counted.
  QTest::qWait(50);
  EXPECT_EQ(out->calls, 0);
}

TEST_F(ImageLoaderTest, DownloadSkipsMemoryAndReturnsTheFileOnlyWhenItWroteIt) {
  UtilsImageLoader loader(dir());
  const QUrl url(h.url("/pictures/cover/106.jpg"));
  struct Outcome {
    int calls = 0;
    std::optional<QString> file;
    QImage image;
    std::optional<platform::UrlError> error;
  };
  // Starts a download of the same address each time and waits for it, so the three calls below run
  // strictly one after another.
  const auto download = [&] {
    auto out = std::make_shared<Outcome>();
    loader.download(url, nullptr, [out](const std::optional<QString>& file, const QImage& image,
                                        const std::optional<platform::UrlError>& error) {
      ++out->calls;
      out->file = file;
      out->image = image;
      out->error = error;
    });
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns the
    // outcome.
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->calls > 0; }, 15000));
    return out;
  };
  auto first = download();
  ASSERT_TRUE(first->file);
  EXPECT_EQ(*first->file, loader.diskPath(url.toString()));
  EXPECT_EQ(first->image.size(), QSize(300, 400));
  auto second = download();
  EXPECT_FALSE(second->file);  // the file was there already
  EXPECT_EQ(second->image.size(), QSize(300, 400));
  EXPECT_EQ(pictureRequests(), 2);  // no cache look-up
  EXPECT_TRUE(loader.memCache().isEmpty());

  // A good file for this address is already on disk, yet the answer follows the reply just
  // received and the older picture does not stand in for it.
  h.service.scriptNext(Operation::Picture, Reply::raw("<html/>", 200));
  auto notPicture = download();
  EXPECT_FALSE(notPicture->file);
  EXPECT_TRUE(notPicture->image.isNull());
  EXPECT_FALSE(notPicture->error);
}

TEST_F(ImageLoaderTest, ACacheFolderThatWentAwayIsMadeAgainOrDoneWithout) {
  UtilsImageLoader loader(dir());
  // Cleared under the running application: the next picture makes it again.
  ASSERT_TRUE(QDir(dir()).removeRecursively());
  auto remade = load(loader, h.url("/pictures/cover/101.jpg"));
  ASSERT_TRUE(waitFor(remade));
  EXPECT_FALSE(remade->image.isNull());
  EXPECT_TRUE(QFile::exists(loader.diskPath(h.url("/pictures/cover/101.jpg"))));

  // A folder that cannot be made (a file stands in its place): the picture still comes,
  // without an error, and is only not kept on disk.
  ASSERT_TRUE(QDir(dir()).removeRecursively());
  // Opening for writing creates an empty file at the folder's own path, which keeps a folder from
  // being made there.
  QFile blocker(dir());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Built after the file is in place, so this loader meets the obstacle from its construction on.
  UtilsImageLoader homeless(dir());
  auto unkept = load(homeless, h.url("/pictures/cover/102.jpg"));
  ASSERT_TRUE(waitFor(unkept));
  EXPECT_FALSE(unkept->image.isNull());
  EXPECT_FALSE(unkept->error);
  // The file is still there, so the loader did not clear it away to make room for its folder.
  EXPECT_TRUE(QFileInfo(dir()).isFile());
}

// ---- the image facility ---------------------------------------------------------------

class WebImageTest : public ImageLoaderTest {
 protected:
  // The base class is built first, so temp already exists here. Tests load through UIImageView,
  // which is given no manager, and then look at the results in manager.fake.
  WebImageTest() : manager(temp.path() + "/web") {}
  ScopedShared<WebImageManager, WebImageManager> manager;
};

// Waits on the view itself, as UIImageView::loadImage is given no callback here. A placeholder
// does not end the wait: it is a child of the view and leaves image() null.
bool waitForImage(ImageView& view) {
  return QTest::qWaitFor([&] { return !view.image().isNull(); }, 15000);
}

// Returns null when the view has no placeholder. The view's own child is returned, so the pointer
// must not be kept beyond the view.
DefaultPlaceholder* placeholderOf(ImageView& view) {
  return view.findChild<DefaultPlaceholder*>(QString(), Qt::FindDirectChildrenOnly);
}

TEST_F(WebImageTest, CropThenRoundAndRoundOnlyAreTwoEntriesBesideTheOriginal) {
  const QString url = h.url("/pictures/template/201.jpg");
  ImageView cropped, rounded;
  UIImageView::loadImage(&cropped, url, SizeType::size_1_1, true, 21.0, QSizeF(124, 124));
  UIImageView::loadImage(&rounded, url, SizeType::size_1_1, true, 21.0);
  ASSERT_TRUE(waitForImage(cropped));
  ASSERT_TRUE(waitForImage(rounded));
  // The two views want different processing, but the original is fetched once and serves both.
  EXPECT_EQ(pictureRequests(), 1);

  // Built from the same arguments as the loads above, because the processor's identifier is part
  // of the key under which a result is cached. A different radius or size would look up another
  // entry.
  const auto cropOptions = UIImageView::loadImageOptions(SizeType::size_1_1, 21.0, QSizeF(124, 124), platform::AllCorners);
  const auto roundOptions = UIImageView::loadImageOptions(SizeType::size_1_1, 21.0, std::nullopt, platform::AllCorners);
  const QString cropId = cropOptions.processor->identifier(), roundId = roundOptions.processor->identifier();
  ASSERT_NE(cropId, roundId);
  EXPECT_TRUE(cropId.contains("CroppingImageProcessor((124.0, 124.0)_(0.5, 0.5)_size_1_1")) << cropId.toStdString();

  // Sizes are given in points and stored in pixels: at a scale of 2 the 124 point square holds 248
  // by 248 pixels.
  const qreal scale = cropOptions.scaleFactor;
  // Cropped to the square and resized to 124 points, then rounded.
  EXPECT_EQ(cropped.image().size(), QSize(qRound(124 * scale), qRound(124 * scale)));
  EXPECT_EQ(cropped.image().deviceIndependentSize(), QSizeF(124, 124));
  EXPECT_EQ(cropped.image().pixelColor(0, 0).alpha(), 0);  // a rounded corner
  // The outline is a rounded square: the middle of every edge keeps the picture.
  const QImage& c = cropped.image();
  // The picture is square, so w is the last index across and down. At scale 1 that gives w = 123
  // and half = 62, and the points (62,0), (123,62), (62,123) and (0,62).
  const int w = c.width() - 1, half = c.width() / 2;
  for (const QPoint& edge : {QPoint(half, 0), QPoint(w, half), QPoint(half, w), QPoint(0, half)})
    EXPECT_GT(c.pixelColor(edge).alpha(), 200) << edge.x() << "," << edge.y();
  EXPECT_EQ(rounded.image().size(), QSize(720, 960));     // rounded only, at its own size

  EXPECT_FALSE(manager.fake.memoryImage(QUrl(url), cropId).isNull());
  EXPECT_FALSE(manager.fake.memoryImage(QUrl(url), roundId).isNull());
  EXPECT_TRUE(QFile::exists(manager.fake.diskPath(QUrl(url), cropId)));
  EXPECT_TRUE(QFile::exists(manager.fake.diskPath(QUrl(url), roundId)));
  // The original is kept as its own bytes; processed pictures as PNG.
  QFile original(manager.fake.diskPath(QUrl(url)));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_TRUE(original.readAll().startsWith("\xFF\xD8"));
  QFile processed(manager.fake.diskPath(QUrl(url), cropId));
  ASSERT_TRUE(processed.open(QIODevice::ReadOnly));
  EXPECT_TRUE(processed.readAll().startsWith("\x89PNG"));
  // One original and two processed pictures, with no partial or temporary file left over.
  EXPECT_EQ(filesIn(manager.fake.diskFolder()).size(), 3);

  // Placeholders go once the picture is there.
  drainEvents();
  EXPECT_FALSE(placeholderOf(cropped));

  // A memory hit shows at once, without a fade; a fresh manager reads the disk without a
  // request, and fades the picture in.
  ImageView again;
  UIImageView::loadImage(&again, url, SizeType::size_1_1, true, 21.0, QSizeF(124, 124));
  EXPECT_FALSE(again.image().isNull());
  EXPECT_FALSE(again.isFading());
  EXPECT_FALSE(placeholderOf(again));

  platform::ScopedVirtualTime time;  // the fade stands still
  // Shares the folder but starts with empty memory, so the picture can only come from disk.
  WebImageManager fresh(manager.fake.diskFolder());
  ImageView fromDisk;
  std::optional<platform::ImageCacheType> type;
  // The same options as the cropped load, so the finished PNG is found and not just the original.
  fresh.setImage(&fromDisk, QUrl(url), nullptr, cropOptions, [&](const platform::WebImageResult& r) { type = r.cacheType; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return type.has_value(); }, 15000));
  EXPECT_EQ(type, platform::ImageCacheType::Disk);
  EXPECT_TRUE(fromDisk.isFading());
  time.scheduler.advance(300);
  EXPECT_FALSE(fromDisk.isFading());
  EXPECT_EQ(fromDisk.image().size(), cropped.image().size());
  EXPECT_EQ(pictureRequests(), 1);
}

TEST_F(WebImageTest, OfTwoRequestsOnOneViewOnlyTheSecondShows) {
  // Only the first request is held back, which makes the replies arrive in the opposite order to
  // the requests.
  h.service.scriptNext(Operation::Picture, Reply::standard().delayed(400));
  ImageView view;
  int firstCalls = 0, secondCalls = 0;
  platform::WebImageOptions options;
  manager.fake.setImage(&view, QUrl(h.url("/pictures/template/202.jpg")), nullptr, options,
                        [&](const platform::WebImageResult&) { ++firstCalls; });
  manager.fake.setImage(&view, QUrl(h.url("/pictures/cover/202.jpg")), nullptr, options,
                        [&](const platform::WebImageResult&) { ++secondCalls; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return secondCalls > 0; }, 15000));
  // The size tells the two apart: covers are 300 by 400, template pictures 720 by 960.
  EXPECT_EQ(view.image().size(), QSize(300, 400));  // the cover
  // The first, slower reply arrives later and is cached, but not shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.fake.pendingCount() == 0; }, 15000));
  drainEvents();
  EXPECT_EQ(view.image().size(), QSize(300, 400));
  EXPECT_EQ(firstCalls, 0);
  EXPECT_FALSE(manager.fake.memoryImage(QUrl(h.url("/pictures/template/202.jpg"))).isNull());
}

TEST_F(WebImageTest, AnAddressWithoutAPictureKeepsThePlaceholder) {
  // The script stays unused through the first three addresses, which make no request, and is taken
  // by the last one.
  h.service.scriptNext(Operation::Picture, Reply::raw("<html/>", 200));
  const std::optional<QString> addresses[] = {std::nullopt, QString("not a url"), QString("file:///x.png"),
                                               h.url("/pictures/cover/203.jpg")};
  for (const auto& url : addresses) {
    ImageView view;
    UIImageView::loadImage(&view, url, SizeType::size_1_1, true, 21.0, QSizeF(124, 124));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.fake.pendingCount() == 0; }, 15000));
    drainEvents();
    EXPECT_TRUE(view.image().isNull());
    // Fatal, because the next line calls through the pointer. The radius given for the picture
    // must also reach its placeholder.
    ASSERT_TRUE(placeholderOf(view));
    EXPECT_EQ(placeholderOf(view)->cornerRadius(), 21.0);
  }
  EXPECT_EQ(pictureRequests(), 1);
  EXPECT_TRUE(filesIn(manager.fake.diskFolder()).isEmpty());
}

TEST_F(WebImageTest, FiveViewsOfOneAddressMakeOneDownload) {
  // The delay keeps the download open while all five views ask, so the later ones have to join it
  // and cannot be answered from a cache.
  h.service.scriptNext(Operation::Picture, Reply::standard().delayed(200));
  std::vector<std::unique_ptr<ImageView>> views;
  for (int i = 0; i < 5; ++i) {
    views.push_back(std::make_unique<ImageView>());
    UIImageView::loadImage(views.back().get(), h.url("/pictures/cover/204.jpg"), SizeType::size_1_1, true, 21.0,
                           QSizeF(124, 124));
  }
  for (auto& v : views) ASSERT_TRUE(waitForImage(*v));
  EXPECT_EQ(pictureRequests(), 1);
}

TEST_F(WebImageTest, ACacheFolderThatWentAwayIsMadeAgain) {
  ASSERT_TRUE(QDir(manager.fake.diskFolder()).removeRecursively());
  const QString url = h.url("/pictures/cover/204.jpg");
  ImageView view;
  UIImageView::loadImage(&view, url, SizeType::size_1_1, true, 21.0, QSizeF(124, 124));
  ASSERT_TRUE(waitForImage(view));
  // The file is looked for only when nothing is pending, so the check does not depend on whether
  // the picture is shown before or after it is written.
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.fake.pendingCount() == 0; }, 15000));
  EXPECT_TRUE(QFile::exists(manager.fake.diskPath(QUrl(url))));
}

TEST_F(WebImageTest, AViewDestroyedWhileItsPictureLoadsIsLeftAlone) {
  auto view = std::make_unique<ImageView>();
  int calls = 0;
  // The callback counts into a local variable, and the count must stay at zero: a view that is
  // gone gets no completion either.
  manager.fake.setImage(view.get(), QUrl(h.url("/pictures/cover/205.jpg")), new DefaultPlaceholder, {},
                        [&](const platform::WebImageResult&) { ++calls; });
  view.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.fake.pendingCount() == 0; }, 15000));
  drainEvents();
  EXPECT_EQ(calls, 0);
}

}  // namespace

// The rounded outline runs clockwise round the picture: every rounded corner is cut and
// nothing else, whatever the corners asked for.
TEST(RoundCornerImageProcessor, CutsTheCornersAskedForAndKeepsTheEdges) {
  // Every pixel starts opaque, so an alpha below 255 in the result can only come from the cut.
  QImage solid(300, 200, QImage::Format_ARGB32_Premultiplied);
  solid.fill(Qt::red);
  // Corners are bit flags. The single-corner cases catch an outline that cuts its neighbours as
  // well, which the case with all corners cannot show.
  const struct {
    unsigned corners;
    const char* name;
  } cases[] = {{platform::AllCorners, "all"}, {platform::TopLeft, "top left"}, {platform::BottomRight, "bottom right"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage out = platform::RoundCornerImageProcessor(20, std::nullopt, c.corners).process(solid, {});
    ASSERT_EQ(out.size(), solid.size());
    // Each probe lies one pixel in from its corner; the last pixel is (299,199), hence (298,198).
    // With a radius of 20 the arc's centre is (20,20), and the middle of pixel (1,1) is about 26
    // away, well outside the arc.
    const struct {
      QPoint at;
      unsigned corner;
    } corners[] = {{{1, 1}, platform::TopLeft}, {{298, 1}, platform::TopRight}, {{1, 198}, platform::BottomLeft},
                   {{298, 198}, platform::BottomRight}};
    for (const auto& k : corners)
      EXPECT_EQ(out.pixelColor(k.at).alpha(), (c.corners & k.corner) ? 0 : 255) << k.at.x() << "," << k.at.y();
    // The middle of each side and of the picture, far from any arc, must stay fully opaque; an
    // outline drawn the wrong way round would cut into these.
    for (const QPoint edge : {QPoint(150, 0), QPoint(150, 199), QPoint(0, 100), QPoint(299, 100), QPoint(150, 100)})
      EXPECT_EQ(out.pixelColor(edge).alpha(), 255) << edge.x() << "," << edge.y();
  }
}
