// The history and favourites stores: records round-trip exactly, the stores' own rules, and
// bad files that load what can be read and are kept aside, never overwritten.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "Common/Utils/FavoritesManager.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/ReferenceDate.h"
#include "Core/DebugLog.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "support/DrainEvents.h"
#include "support/FileBytes.h"
#include "support/ScopedShared.h"

namespace {

// A missing or unparsable file gives an empty array, so a failed write shows up as a wrong size
// and not as a crash.
QJsonArray storedList(const QString& path) {
  return QJsonDocument::fromJson(readFile(path)).object().value("list").toArray();
}

QStringList keysOf(const QJsonValue& record) {
  // Sorted, so the comparisons depend on which keys were written and not on their order in the
  // file.
  QStringList keys = record.toObject().keys();
  keys.sort();
  return keys;
}

QImage picture(QColor color, int w = 8, int h = 6) {
  // One flat colour, so a single pixel is enough to tell which picture a file or a cache entry
  // holds.
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// A folder of its own, a fixed wall clock and a quiet console for each test.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The store gets a folder inside the temporary one. Tests can then wipe it between rounds, and
    // there is a place just outside it to prove that a climbing name reaches nothing.
    QDir().mkpath(folder());
    // The clock stands 721,692,800.123 seconds after the reference date, so a record made now must
    // carry exactly that number as its date.
    time_.scheduler.setWallClockMs(ReferenceDate::kOffsetMs + 721'692'800'123LL);
    setDebugSinkForTesting([this](const QString& line) { console_ << line; });
  }
  // The sink writes into this fixture, so it is removed before the fixture is destroyed.
  void TearDown() override { setDebugSinkForTesting(nullptr); }

  QString folder() const { return dir_.path() + "/store"; }
  QString db() const { return folder() + "/db.json"; }
  QStringList files() const {
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // fail the exact comparisons.
    QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
  }

  QTemporaryDir dir_;
  platform::ScopedVirtualTime time_;
  QStringList console_;
};

// ---- History -------------------------------------------------------------------------

class HistoryStoreTest : public StoreTest {
 protected:
  // A picture with a template id and nothing else.
  static void add(ImageHistoryManager& history, QColor color, qint64 templateID,
                  const std::optional<QImage>& templateImage = std::nullopt) {
    history.addHistory(picture(color), templateID, templateImage, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt);
  }
  // The picture of record `i`, once delivered; `atOnce` tells whether it came before the call returned.
  static std::optional<QImage> load(ImageHistoryManager& history, int i, bool* atOnce = nullptr) {
    std::optional<QImage> got;
    bool called = false;
    history.loadImage(history.list[i], &history, [&](const std::optional<QImage>& image) {
      got = image;
      called = true;
    });
    // Read before any events are processed, so it is true just when the completion ran inside the
    // call, as it does for a picture already in memory.
    if (atOnce) *atOnce = called;
    // The completion writes to locals of this function, so the wait has to end before they go out
    // of scope.
    EXPECT_TRUE(processEventsUntil([&] { return called; }));
    return got;
  }
};

// Picture names are UUIDs in upper case without braces; QUuid's default text form has both lower
// case and braces and would not match.
const QRegularExpression kUpperUuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");

TEST_F(HistoryStoreTest, RecordsWithEveryFieldAndWithOnlyTheRequiredOnesRoundTrip) {
  {
    // The first manager lives in its own block, so what is checked afterwards comes from the file
    // and not from its memory. Opening a store that has no file creates none.
    ImageHistoryManager history(folder());
    EXPECT_TRUE(history.list.isEmpty());
    EXPECT_FALSE(QFile::exists(db()));
    history.addHistory(picture(Qt::red), 42, picture(Qt::blue), "https://c/1.jpg", "https://i/1.jpg",
                       SizeType::size_9_16, "cat-7", ResultType::aiBaby, "https://g/1.gif");
    time_.scheduler.advance(1500);
    history.addHistory(picture(Qt::green), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt);
  }
  const QJsonArray stored = storedList(db());
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(keysOf(stored[0]), QStringList({"categoryID", "cover_url", "date", "gif_url", "imageName", "image_url",
                                            "isSelected", "size", "templateID", "templateImageName", "type"}));
  // An optional value that is not set is left out of the record and not written as null. The
  // selection mark is the exception, since each save writes it as false.
  EXPECT_EQ(keysOf(stored[1]), QStringList({"date", "imageName", "isSelected"}));
  EXPECT_EQ(stored[0]["isSelected"], QJsonValue(false));
  // The size is stored as its number, 3 for 9:16, and the type by its name. Changing either would
  // make existing files unreadable or give their records another meaning.
  EXPECT_EQ(stored[0]["size"], QJsonValue(3));
  EXPECT_EQ(stored[0]["type"], QJsonValue("aiBaby"));
  // The raw text is compared because parsing would hide extra digits. The second record was made
  // 1500 ms later: 800.123 + 1.5 gives 801.623 in the last places.
  EXPECT_TRUE(readFile(db()).contains(R"("date":721692800.123)"));
  EXPECT_TRUE(readFile(db()).contains(R"("date":721692801.623)"));

  ImageHistoryManager reloaded(folder());
  ASSERT_EQ(reloaded.list.size(), 2);
  const ImageHistory& full = *reloaded.list[0];
  const ImageHistory& bare = *reloaded.list[1];
  EXPECT_EQ(full.date, 721692800.123);
  EXPECT_TRUE(kUpperUuid.match(full.imageName).hasMatch()) << qPrintable(full.imageName);
  ASSERT_TRUE(full.templateImageName);
  EXPECT_TRUE(kUpperUuid.match(*full.templateImageName).hasMatch());
  EXPECT_NE(full.imageName, *full.templateImageName);
  EXPECT_EQ(full.templateID, 42);
  EXPECT_EQ(full.size, SizeType::size_9_16);
  EXPECT_EQ(full.cover_url, "https://c/1.jpg");
  EXPECT_EQ(full.image_url, "https://i/1.jpg");
  EXPECT_EQ(full.isSelected, false);
  EXPECT_EQ(full.categoryID, "cat-7");
  EXPECT_EQ(full.type, ResultType::aiBaby);
  EXPECT_EQ(full.gif_url, "https://g/1.gif");
  EXPECT_EQ(bare.date, 721692801.623);
  EXPECT_TRUE(kUpperUuid.match(bare.imageName).hasMatch());
  EXPECT_FALSE(bare.templateID || bare.templateImageName || bare.size || bare.cover_url || bare.image_url ||
               bare.categoryID || bare.type || bare.gif_url);
  EXPECT_EQ(ReferenceDate::toDateTime(full.date).toMSecsSinceEpoch(), ReferenceDate::kOffsetMs + 721'692'800'123LL);

  // Three pictures: two for the first record, one for the second, each as it was given.
  QStringList expected{bare.imageName + ".png", full.imageName + ".png", *full.templateImageName + ".png",
                       "db.json"};
  expected.sort();
  EXPECT_EQ(files(), expected);
  // PNG loses nothing, so the colour must come back exactly. Different colours for the two
  // pictures show that they were not swapped.
  EXPECT_EQ(QImage(reloaded.picturePath(full.imageName)).pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(reloaded.templateImage(reloaded.list[0])->pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_FALSE(reloaded.templateImage(reloaded.list[1]));
}

TEST_F(HistoryStoreTest, DatesAndUnknownValuesSurviveALoadAndASave) {
  writeFile(db(), R"({"list":[{"date":7.123456789012345e8,"imageName":"A"},{"date":694224000,"imageName":"B"},)"
                  R"({"date":1e-7,"imageName":"C","size":0}]})");
  {
    ImageHistoryManager history(folder());
    ASSERT_EQ(history.list.size(), 3);
    // Nothing was changed in between, so any difference in the file comes from reading and writing
    // alone.
    history.saveStore();
  }
  const QByteArray saved = readFile(db());
  // The exponent form comes back as plain decimals with every digit kept, and a whole number gains
  // no fraction. The same double must result when the file is read again.
  EXPECT_TRUE(saved.contains(R"("date":712345678.9012345)")) << saved.constData();
  EXPECT_TRUE(saved.contains(R"("date":694224000)"));
  ImageHistoryManager again(folder());
  EXPECT_EQ(again.list[0]->date, 7.123456789012345e8);
  EXPECT_EQ(again.list[2]->date, 1e-7);
  // Zero is a real size, 1:1. Code that took zero for "not set" would lose it here.
  EXPECT_EQ(again.list[2]->size, SizeType::size_1_1);
}

TEST_F(HistoryStoreTest, SelectionMarksAreSharedAndEverySaveClearsThem) {
  writeFile(db(), R"({"list":[{"date":1,"imageName":"A","isSelected":true},{"date":2,"imageName":"B"}]})");
  ImageHistoryManager history(folder());
  ASSERT_EQ(history.list.size(), 2);
  EXPECT_EQ(history.list[0]->isSelected, true);
  // A record without the mark loads with none, which is different from false. The save then turns
  // both the missing mark and the true one into false.
  EXPECT_FALSE(history.list[1]->isSelected);
  // A holder's change shows in the list: they are one record.
  std::shared_ptr<ImageHistory> held = history.list[1];
  held->isSelected = true;
  EXPECT_EQ(history.list[1]->isSelected, true);
  history.saveStore();
  // The save clears the marks on the shared records, not on a copy, so a screen holding one sees
  // its selection disappear as well.
  EXPECT_EQ(held->isSelected, false);
  EXPECT_EQ(history.list[0]->isSelected, false);
  for (const QJsonValue& r : storedList(db())) EXPECT_EQ(r["isSelected"], QJsonValue(false));
}

TEST_F(HistoryStoreTest, ANullPictureStillAddsItsRecord) {
  ImageHistoryManager history(folder());
  // A null picture writes no file, but the record is still added, with names for both pictures.
  // Readers must therefore cope with a name that has no file behind it.
  history.addHistory(QImage(), 1, QImage(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt);
  ASSERT_EQ(history.list.size(), 1);
  EXPECT_TRUE(history.list[0]->templateImageName);
  EXPECT_EQ(files(), QStringList({"db.json"}));
  EXPECT_FALSE(load(history, 0));
}

TEST_F(HistoryStoreTest, PicturesComeFromTheCacheWhichDropsTheOneReadEarliest) {
  ImageHistoryManager history(folder());
  // Adding does not put a picture in the cache, which is why the first read of record 0 below has
  // to go to its file.
  for (int i = 0; i < 17; ++i) add(history, QColor::fromRgb(i, 0, 0), i);
  // The first read goes to the file, on another thread; a second is answered at once.
  bool atOnce = true;
  ASSERT_TRUE(load(history, 0, &atOnce));
  EXPECT_FALSE(atOnce);
  EXPECT_EQ(load(history, 0, &atOnce)->pixelColor(0, 0).red(), 0);
  EXPECT_TRUE(atOnce);
  // With record 0 this makes sixteen different pictures, one more than the cache keeps. Fifteen
  // are left, which the size check compares with kCacheCapacity. The order is that of reading from
  // the file, so showing record 0 again from memory did not save it.
  for (int i = 1; i < 16; ++i) ASSERT_TRUE(load(history, i));
  // Sixteen pictures read: the first one read has left although it was shown again.
  EXPECT_FALSE(history.cache().contains(history.list[0]->imageName));
  EXPECT_TRUE(history.cache().contains(history.list[1]->imageName));
  EXPECT_EQ(history.cache().cacheMap().size(), ImageHistoryManager::kCacheCapacity);
  EXPECT_EQ(load(history, 0, &atOnce)->pixelColor(0, 0).red(), 0);
  EXPECT_FALSE(atOnce);
  // The save of the history screens copies the pictures without touching the order.
  const QStringList order = history.cache().cacheList();
  EXPECT_EQ(history.cachedPictures().size(), ImageHistoryManager::kCacheCapacity);
  EXPECT_EQ(history.cache().cacheList(), order);
}

TEST_F(HistoryStoreTest, TwoReadsOfOneUncachedPictureBothReadIt) {
  ImageHistoryManager history(folder());
  add(history, Qt::red, 1);
  int calls = 0;
  // Counts just the completions that bring a picture, so two empty answers would not satisfy the
  // wait.
  history.loadImage(history.list[0], &history, [&](const std::optional<QImage>& image) { calls += bool(image); });
  history.loadImage(history.list[0], &history, [&](const std::optional<QImage>& image) { calls += bool(image); });
  ASSERT_TRUE(processEventsUntil([&] { return calls == 2; }));
  EXPECT_EQ(history.cache().cacheMap().size(), 1);
  // Neither read had finished when the other began, so both went to the file. The map holds the
  // name once but the order list holds it twice; code that drops the earliest entry must expect
  // such duplicates.
  EXPECT_EQ(history.cache().cacheList(), QStringList({history.list[0]->imageName, history.list[0]->imageName}));
}

TEST_F(HistoryStoreTest, AMissingPictureGivesNoneAndCachesNothing) {
  ImageHistoryManager history(folder());
  add(history, Qt::red, 1);
  history.deleteFiles(history.list[0]);
  history.deleteFiles(history.list[0]);  // already gone: no harm
  EXPECT_EQ(files(), QStringList({"db.json"}));
  EXPECT_FALSE(load(history, 0));
  history.loadImage(history.list[0], &history, nullptr);  // no completion: nothing to see
  // With no completion there is nothing to wait for, so a short real delay lets the background
  // read finish before the cache is checked.
  QTest::qWait(50);
  EXPECT_TRUE(history.cache().isEmpty());
}

TEST_F(HistoryStoreTest, AGoneAskerHearsNothingButThePictureIsCached) {
  ImageHistoryManager history(folder());
  add(history, Qt::red, 1);
  auto screen = std::make_unique<QObject>();
  bool called = false;
  history.loadImage(history.list[0], screen.get(), [&](const std::optional<QImage>&) { called = true; });
  // The asker goes before this thread has processed any events, so the result cannot have been
  // delivered yet. Its lifetime governs the completion, not the read or the caching.
  screen.reset();
  ASSERT_TRUE(processEventsUntil([&] { return !history.cache().isEmpty(); }));
  // The cache is already filled at this point, but a call to the completion might still be queued.
  // Draining gives it the chance to run, so a false flag means something.
  drainMainQueue();
  EXPECT_FALSE(called);
}

TEST_F(HistoryStoreTest, AThumbnailIsTheWholePictureScaledAsBeforeReadInOneGo) {
  // Stripes and a gradient, so a crop, a shift or a coarser scale would show.
  const auto detailed = [](int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 255) / w, (x / 3 % 2) * 200, (y * 7) % 256));
    return image;
  };
  ImageHistoryManager history(folder());
  struct Case {
    QSize picture;
    // The side is what the shorter edge becomes, so that the picture covers a square cell. For 300
    // by 200 and a side of 60 the scale is 60 / 200 = 0.3, which gives 90 by 60.
    int side;
    QSize expected;
  };
  const Case cases[] = {
      {{300, 200}, 60, {90, 60}},    // wide, scaled down
      {{200, 300}, 60, {60, 90}},    // tall
      {{40, 40}, 90, {90, 90}},      // smaller than its cell: scaled up, as the cell would
  };
  for (const Case& c : cases) {
    add(history, Qt::red, 1);
    const auto record = history.list.last();
    const QString path = history.picturePath(record->imageName);
    // The detailed picture overwrites the file of the red one just added. This works because
    // adding left nothing in the cache that would answer in its place.
    ASSERT_TRUE(detailed(c.picture.width(), c.picture.height()).save(path, "PNG"));
    // What the grid drew before: the full picture decoded, then scaled smoothly.
    const QImage before = QImage(path).scaled(c.side, c.side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    std::optional<QImage> got;
    bool called = false;
    history.loadThumbnail(record, c.side, &history, [&](const std::optional<QImage>& image) {
      got = image;
      called = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return called; }));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), c.expected);
    // Decoded and scaled row by row, it may round a level differently, no more.
    ASSERT_EQ(got->size(), before.size());
    // The largest difference found in any colour channel of any pixel. A shift by one column at a
    // stripe's edge would make it about 200, far above the 2 allowed.
    int most = 0;
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x) {
        const QRgb a = got->pixel(x, y), b = before.pixel(x, y);
        most = std::max({most, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
      }
    EXPECT_LE(most, 2) << c.picture.width() << "x" << c.picture.height();
  }
  // A format that decodes smaller still gives the size asked for, and the same picture.
  const QString jpeg = QDir(folder()).filePath("photo.jpg");
  ASSERT_TRUE(detailed(800, 600).save(jpeg, "JPEG", 95));
  const QImage small = ImageHistoryManager::readThumbnail(jpeg, 100);
  // The shorter edge of 800 by 600 becomes 100, so the width is 800 / 6 = 133.3, rounded to 133.
  EXPECT_EQ(small.size(), QSize(133, 100));
  const QImage reference = QImage(jpeg).scaled(133, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // JPEG data can be reduced while it is decoded, which gives slightly different values from
  // scaling the full picture. One pixel in the middle with a wide margin is therefore compared,
  // not the whole image.
  EXPECT_LT(qAbs(qRed(small.pixel(66, 50)) - qRed(reference.pixel(66, 50))), 16);
  EXPECT_TRUE(ImageHistoryManager::readThumbnail(QDir(folder()).filePath("missing.png"), 100).isNull());
  EXPECT_TRUE(ImageHistoryManager::readThumbnail(QString(), 100).isNull());

  // A picture held in memory is scaled from there: its file is not needed.
  add(history, Qt::blue, 2);
  ASSERT_TRUE(load(history, int(history.list.size()) - 1));
  // The file goes after the picture has been read into memory, so the thumbnail can come from the
  // cache and nowhere else.
  history.deleteFiles(history.list.last());
  std::optional<QImage> held;
  bool called = false;
  history.loadThumbnail(history.list.last(), 30, &history, [&](const std::optional<QImage>& image) {
    held = image;
    called = true;
  });
  ASSERT_TRUE(processEventsUntil([&] { return called; }));
  ASSERT_TRUE(held);
  // The picture is 8 by 6, so a shorter edge of 30 means a scale of 5 and a size of 40 by 30.
  EXPECT_EQ(held->size(), QSize(40, 30));
  EXPECT_EQ(held->pixelColor(20, 15), QColor(Qt::blue));
  // A picture neither on disk nor in memory gives none.
  add(history, Qt::green, 3);
  history.deleteFiles(history.list.last());
  // The flag is used again and has to be lowered, or the wait would end at once. The blue picture
  // is left in the other variable on purpose: it is empty at the end just if the completion really
  // delivered none.
  called = false;
  history.loadThumbnail(history.list.last(), 30, &history, [&](const std::optional<QImage>& image) {
    held = image;
    called = true;
  });
  ASSERT_TRUE(processEventsUntil([&] { return called; }));
  EXPECT_FALSE(held);
}

TEST_F(HistoryStoreTest, DeletingRemovesBothPicturesOnlyByTheirPlainNames) {
  ImageHistoryManager history(folder());
  add(history, Qt::red, 1, picture(Qt::blue));
  add(history, Qt::red, 2);
  // Two pictures for the first record, one for the second, and the list itself.
  ASSERT_EQ(files().size(), 4);
  history.deleteFiles(history.list[1]);
  EXPECT_EQ(files().size(), 3);
  history.deleteFilesInBackground(history.list[0]);
  // The deletion runs on another thread, so the folder is polled until just the list is left.
  ASSERT_TRUE(processEventsUntil([&] { return files() == QStringList({"db.json"}); }));
  EXPECT_EQ(history.list.size(), 2);  // the records stay until the caller removes them

  // A record made in memory with a name that climbs out of the folder touches nothing.
  writeFile(dir_.path() + "/victim.png", "keep me");
  // From the store's folder, "../victim" with the .png ending is exactly the file written above.
  // The other name, "..", is the parent folder itself. Loading refuses such names, but a record
  // built in memory skips that check, so deleting and reading have to check again.
  auto outside = std::make_shared<ImageHistory>(1, "../victim", std::nullopt, "..", std::nullopt, std::nullopt,
                                                std::nullopt, false, std::nullopt, std::nullopt, std::nullopt);
  history.deleteFiles(outside);
  EXPECT_TRUE(QFile::exists(dir_.path() + "/victim.png"));
  EXPECT_FALSE(history.templateImage(outside));
}

// ---- Favourites -----------------------------------------------------------------------

struct Event {
  QString key1, key2;
  QVariantMap params;
};

class FavoritesStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Records what would be reported as usage events, so tests can compare the events with the
    // changes that caused them.
    UtilsLog::setSinkForTesting([this](const QString& k1, const QString& k2, const QVariantMap& p) {
      events_.push_back({k1, k2, p});
    });
    platform::NotificationCenter::defaultCenter().addObserver(
        kFavoritesUpdate,
        [this](const platform::Notification& n) {
          EXPECT_EQ(n.object, nullptr);
          EXPECT_TRUE(n.userInfo.isEmpty());
          ++notifications_;
          // Posted last: the list and the file already hold the change.
          if (favorites_) {
            EXPECT_EQ(storedList(db()).size(), favorites_->list.size());
          }
        },
        &observer_);
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture and is removed before anything it writes to is
    // destroyed.
    UtilsLog::setSinkForTesting(nullptr);
    StoreTest::TearDown();
  }
  QList<qint64> ids() const {
    QList<qint64> out;
    for (const auto& f : favorites_->list) out << f->templateID;
    return out;
  }

  QObject observer_;
  // Declared after the observer, so it is destroyed first and the observer is still there if that
  // posts anything.
  std::unique_ptr<FavoritesManager> favorites_;
  std::vector<Event> events_;
  int notifications_ = 0;
};

TEST_F(FavoritesStoreTest, RecordsWithEveryFieldAndWithOnlyTheRequiredOnesRoundTrip) {
  favorites_ = std::make_unique<FavoritesManager>(folder());
  EXPECT_TRUE(favorites_->list.isEmpty());
  // This id is 2^53 + 1, the first whole number a double cannot hold. If it went through a double
  // on its way to or from the file, it would come back as 9007199254740992.
  favorites_->add(9007199254740993LL, "https://c/1.jpg", "https://i/1.jpg", "cat-1");
  time_.scheduler.advance(250);
  favorites_->add(7, std::nullopt, std::nullopt, std::nullopt);
  const QJsonArray stored = storedList(db());
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(keysOf(stored[0]), QStringList({"categoryID", "cover_url", "date", "image_url", "templateID"}));
  EXPECT_EQ(keysOf(stored[1]), QStringList({"date", "templateID"}));
  EXPECT_TRUE(readFile(db()).contains(R"("templateID":9007199254740993)"));

  FavoritesManager reloaded(folder());
  ASSERT_EQ(reloaded.list.size(), 2);
  EXPECT_EQ(reloaded.list[0]->date, 721692800.123);
  EXPECT_EQ(reloaded.list[0]->templateID, 9007199254740993LL);
  EXPECT_EQ(reloaded.list[0]->cover_url, "https://c/1.jpg");
  EXPECT_EQ(reloaded.list[0]->image_url, "https://i/1.jpg");
  EXPECT_EQ(reloaded.list[0]->categoryID, "cat-1");
  EXPECT_EQ(reloaded.list[1]->date, 721692800.373);
  EXPECT_EQ(reloaded.list[1]->templateID, 7);
  EXPECT_FALSE(reloaded.list[1]->cover_url || reloaded.list[1]->image_url || reloaded.list[1]->categoryID);
  // Favourites keep addresses and no pictures, so the list is the store's one file.
  EXPECT_EQ(files(), QStringList({"db.json"}));
}

TEST_F(FavoritesStoreTest, EveryChangeWritesLogsAndAnnounces) {
  favorites_ = std::make_unique<FavoritesManager>(folder());
  // The steps build on each other with one manager, and each list is the state expected after its
  // step, so their order matters. Adding the same id twice is allowed and makes two entries;
  // removing takes out every entry with that id.
  const struct {
    const char* step;
    std::function<void(FavoritesManager&)> change;
    QList<qint64> list;
    const char* event;
    QString category;
  } steps[] = {
      {"add A", [](FavoritesManager& f) { f.add(1, std::nullopt, std::nullopt, "cat-a"); }, {1}, "template_tofav",
       "cat-a"},
      {"add A again", [](FavoritesManager& f) { f.add(1, std::nullopt, std::nullopt, "cat-a2"); }, {1, 1},
       "template_tofav", "cat-a2"},
      {"add B without a category", [](FavoritesManager& f) { f.add(2, std::nullopt, std::nullopt, std::nullopt); },
       {1, 1, 2}, "template_tofav", ""},
      {"add A, C", [](FavoritesManager& f) {
         // Two adds in one step make two events, and the checks below look at the last, which
         // belongs to C.
         f.add(1, std::nullopt, std::nullopt, std::nullopt);
         f.add(3, std::nullopt, std::nullopt, "cat-c");
       }, {1, 1, 2, 1, 3}, "template_tofav", "cat-c"},
      {"remove A: every one, named by the first", [](FavoritesManager& f) { f.remove(1); }, {2, 3},
       "template_cancelfav", "cat-a"},
      {"remove what is not there", [](FavoritesManager& f) { f.remove(99); }, {2, 3}, "template_cancelfav", ""},
      {"remove B, which has no category", [](FavoritesManager& f) { f.remove(2); }, {3}, "template_cancelfav", ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    QFile::remove(db());  // every change writes the file anew
    s.change(*favorites_);
    EXPECT_EQ(ids(), s.list);
    QList<qint64> stored;
    // The ids are read back from the file, which was removed just before the change. A change that
    // did not save would leave this list empty, and that includes removing an id that is not
    // there.
    for (const QJsonValue& r : storedList(db())) stored << r["templateID"].toInteger();
    EXPECT_EQ(stored, s.list);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().key1, s.event);
    EXPECT_EQ(events_.back().key2, "click");
    EXPECT_EQ(events_.back().params.value("category").toString(), s.category);
    // The id has to travel as a 64-bit number; as an int it would lose large ids, and as text it
    // would be a different kind of value to whoever receives the event.
    EXPECT_EQ(events_.back().params.value("template_id").metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(notifications_, int(events_.size()));  // one announcement per event
  }
  // Five adds and three removals. Removing the three entries of A counts once, and removing an
  // unknown id counts as well, with an empty category.
  EXPECT_EQ(events_.size(), 8u);  // one per add, one per remove
}

TEST_F(FavoritesStoreTest, ATemplateAddedAgainIsTheNewestWithANewDate) {
  favorites_ = std::make_unique<FavoritesManager>(folder());
  favorites_->add(1, std::nullopt, std::nullopt, std::nullopt);
  favorites_->add(2, std::nullopt, std::nullopt, std::nullopt);
  // Kept as a number, since the entry it comes from is removed below.
  const double first = favorites_->list[0]->date;
  time_.scheduler.advance(60'000);
  favorites_->remove(1);
  favorites_->add(1, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(ids(), QList<qint64>({2, 1}));
  EXPECT_EQ(favorites_->list[1]->date, first + 60);
}

// ---- Bad files, both stores ---------------------------------------------------------

struct Store {
  const char* name;
  // Loads the store in `folder` and names its records in order.
  std::function<QStringList(const QString& folder)> load;
  // The tests put a middle record between this one and the next, so they can see that a bad record
  // costs neither the one before it nor the one after.
  const char* first;   // a good record
  const char* last;    // another
  // Each pair is a label for the failure message and the text of one record. These break a rule of
  // the store: a required value missing, a wrong type, a value out of range, or a picture name
  // that is no plain file name.
  QList<QPair<const char*, const char*>> badMiddles;
  // These look unusual but must load: unknown keys are ignored, the order of keys is free, and
  // null stands for an optional value that is not set.
  QList<QPair<const char*, const char*>> goodMiddles;
};

QList<Store> stores() {
  return {
      {"history",
       [](const QString& folder) {
         // A new manager is made on each call, so every load reads the file from disk, just as a
         // start of the application would.
         ImageHistoryManager history(folder);
         QStringList names;
         for (const auto& r : history.list) names << r->imageName;
         return names;
       },
       R"({"date":700000000.25,"imageName":"R0","templateID":5,"size":2,"type":"ageChanger"})",
       R"({"date":700000002,"imageName":"R2","templateImageName":"T2"})",
       {
           {"without date", R"({"imageName":"R1"})"},
           {"date x", R"({"date":"x","imageName":"R1"})"},
           {"size 4", R"({"date":1,"imageName":"R1","size":4})"},
           {"type admin", R"({"date":1,"imageName":"R1","type":"admin"})"},
           {"templateID 1.5", R"({"date":1,"imageName":"R1","templateID":1.5})"},
           {"templateID \"7\"", R"({"date":1,"imageName":"R1","templateID":"7"})"},
           {"imageName ../x", R"({"date":1,"imageName":"../x"})"},
           {"imageName ..", R"({"date":1,"imageName":".."})"},
           {"imageName with a backslash", R"({"date":1,"imageName":"a\\b"})"},
           {"empty imageName", R"({"date":1,"imageName":""})"},
           {"templateImageName a/b", R"({"date":1,"imageName":"R1","templateImageName":"a/b"})"},
           {"isSelected 1", R"({"date":1,"imageName":"R1","isSelected":1})"},
           {"a string", R"("R1")"},
           {"null", "null"},
       },
       {
           {"unknown keys", R"({"date":1,"imageName":"R1","msg":{"a":[1,2]},"version":3})"},
           {"shuffled order", R"({"type":"faceSwap","imageName":"R1","size":0,"date":1.5})"},
           {"integer date", R"({"date":700000001,"imageName":"R1"})"},
           {"null optionals",
            R"({"date":1,"imageName":"R1","templateID":null,"templateImageName":null,"size":null,)"
            R"("cover_url":null,"image_url":null,"isSelected":null,"categoryID":null,"type":null,"gif_url":null})"},
       }},
      {"favourites",
       [](const QString& folder) {
         // The favourites loader has the same shape, so each bad-file test runs unchanged on both
         // stores.
         FavoritesManager favorites(folder);
         QStringList ids;
         for (const auto& f : favorites.list) ids << QString::number(f->templateID);
         return ids;
       },
       R"({"date":700000000.25,"templateID":100,"categoryID":"c"})",
       R"({"date":700000002,"templateID":102})",
       {
           {"without date", R"({"templateID":101})"},
           {"date x", R"({"date":"x","templateID":101})"},
           {"without templateID", R"({"date":1})"},
           {"templateID 1.5", R"({"date":1,"templateID":1.5})"},
           {"templateID \"7\"", R"({"date":1,"templateID":"7"})"},
           {"cover_url 3", R"({"date":1,"templateID":101,"cover_url":3})"},
           {"null", "null"},
       },
       {
           {"unknown keys", R"({"date":1,"templateID":101,"size":4,"type":"admin","imageName":"../x"})"},
           {"shuffled order", R"({"categoryID":"c","templateID":101,"date":1.5})"},
           {"integer date", R"({"date":700000001,"templateID":101})"},
           {"null optionals", R"({"date":1,"templateID":101,"cover_url":null,"image_url":null,"categoryID":null})"},
       }},
  };
}

QByteArray fileOf(const char* a, const char* b, const char* c) {
  return QByteArray(R"({"list":[)") + a + "," + b + "," + c + "]}";
}

using BadStoreFileTest = StoreTest;

TEST_F(BadStoreFileTest, AnUnreadableFileLoadsEmptyAndIsMovedAside) {
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  QRandomGenerator random(14);
  QByteArray noise(4096, Qt::Uninitialized);
  for (char& b : noise) b = char(random.bounded(256));
  for (const Store& store : stores()) {
    SCOPED_TRACE(store.name);
    const QByteArray valid = fileOf(store.first, store.last, store.last);
    QList<QPair<QString, QByteArray>> inputs{
        {"0 bytes", ""},
        {"{", "{"},
        {"random bytes", noise},
        {"UTF-16", QByteArray(reinterpret_cast<const char*>(QString::fromUtf8(valid).utf16()), valid.size() * 2)},
        {"[]", "[]"},
        {"{}", "{}"},
        {"list null", R"({"list":null})"},
        {"list an object", R"({"list":{}})"},
        {"100,000 [", QByteArray(100'000, '[')},
    };
    // Tries every length from one byte to one short of the whole, as a write broken off at any
    // point would leave it. None of them is valid JSON, because the closing brace is always
    // missing.
    for (qsizetype at = 1; at < valid.size(); ++at) inputs.append({QStringLiteral("cut at %1").arg(at), valid.left(at)});
    for (const auto& [what, bytes] : inputs) {
      SCOPED_TRACE(qPrintable(what));
      // Each input starts in an empty folder. A file kept from the input before would make the
      // next one take a numbered name, and the exact list of files would fail.
      QDir(folder()).removeRecursively();
      QDir().mkpath(folder());
      writeFile(db(), bytes);
      EXPECT_TRUE(store.load(folder()).isEmpty());
      // The bad file is moved and not copied, so its old name is free for the next save. Valid
      // JSON without a usable list, such as {} or a null list, is treated in the same way.
      EXPECT_EQ(files(), QStringList({"db.json.corrupt"}));
      EXPECT_EQ(readFile(db() + ".corrupt"), bytes);
    }
    // The valid file itself loads whole and nothing is kept aside.
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    writeFile(db(), valid);
    EXPECT_EQ(store.load(folder()).size(), 3);
    EXPECT_EQ(files(), QStringList({"db.json"}));
  }
}

TEST_F(BadStoreFileTest, AKeptFileIsNeverReplaced) {
  for (const Store& store : stores()) {
    SCOPED_TRACE(store.name);
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    console_.clear();
    // The folder is deliberately not cleared between these files. The first takes the plain name
    // and the later ones are numbered from 2, so an earlier copy, perhaps the one with the user's
    // data, is never written over.
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second"), QByteArray("third")}) {
      writeFile(db(), bytes);
      EXPECT_TRUE(store.load(folder()).isEmpty());
    }
    EXPECT_EQ(readFile(db() + ".corrupt"), "first");
    EXPECT_EQ(readFile(folder() + "/db.json.2.corrupt"), "second");
    EXPECT_EQ(readFile(folder() + "/db.json.3.corrupt"), "third");
    EXPECT_EQ(console_.filter("db.json").size(), 3);  // one line each
  }
}

TEST_F(BadStoreFileTest, ABadRecordIsSkippedAndTheFileCopiedAsideBeforeTheRewrite) {
  for (const Store& store : stores()) {
    for (const auto& [what, middle] : store.badMiddles) {
      SCOPED_TRACE(std::string(store.name) + ": " + what);
      QDir(folder()).removeRecursively();
      QDir().mkpath(folder());
      const QByteArray original = fileOf(store.first, middle, store.last);
      writeFile(db(), original);
      console_.clear();
      const QStringList loaded = store.load(folder());
      EXPECT_EQ(loaded.size(), 2);
      // Here the file is copied, not moved, because the good records stay in use. The copy has to
      // hold the original bytes, since the rewritten file no longer contains the record that was
      // skipped.
      EXPECT_EQ(files(), QStringList({"db.json", "db.json.corrupt"}));
      EXPECT_EQ(readFile(db() + ".corrupt"), original);
      EXPECT_EQ(console_.size(), 1) << qPrintable(console_.join('\n'));
      // Rewritten at once with what loaded: the next start reads it whole and keeps nothing.
      EXPECT_EQ(store.load(folder()), loaded);
      EXPECT_EQ(files(), QStringList({"db.json", "db.json.corrupt"}));
    }
  }
}

TEST_F(BadStoreFileTest, UnusualButValidRecordsAllLoadAndTheFileIsLeftAlone) {
  for (const Store& store : stores()) {
    for (const auto& [what, middle] : store.goodMiddles) {
      SCOPED_TRACE(std::string(store.name) + ": " + what);
      QDir(folder()).removeRecursively();
      QDir().mkpath(folder());
      // The unknown "version" beside the list tests the top level as well: extra keys there must
      // not make the file count as bad.
      const QByteArray original = QByteArray(R"({"version":2,"list":[)") + store.first + "," + middle + "," +
                                  store.last + "]}";
      writeFile(db(), original);
      EXPECT_EQ(store.load(folder()).size(), 3);
      EXPECT_EQ(files(), QStringList({"db.json"}));
      // Loading alone must not write. The bytes stay the same, including keys the store does not
      // know and the original order.
      EXPECT_EQ(readFile(db()), original);
    }
  }
}

}  // namespace
