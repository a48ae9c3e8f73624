// The output size as stored (its raw value through the strict decoder) and the small
// memory cache of the image loader and the history store.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonObject>

#include "Common/Utils/LRUCache.h"
#include "Common/Utils/SizeType.h"

namespace {

// The smallest record with a size in it. decodeJSON calls its static decode(), and the returned
// bool decides whether the whole record is accepted.
struct Holder {
  SizeType size = SizeType::size_1_1;
  static bool decode(platform::JSONKeyedContainer& c, Holder& out) {
    return c.decode(QLatin1StringView("size"), out.size);
  }
};

TEST(SizeTypeTest, CasesRoundTripThroughTheirRawValue) {
  const struct {
    SizeType size;
    int raw;
    const char* name;
    double aspect;
  } cases[] = {
      {SizeType::size_1_1, 0, "size_1_1", 1.0},
      {SizeType::size_3_4, 1, "size_3_4", 0.75},
      {SizeType::size_4_5, 2, "size_4_5", 0.8},
      {SizeType::size_9_16, 3, "size_9_16", 0.5625},
  };
  // Raw values are what is stored, so they must keep their numbers. Each one is taken through both
  // directions and through a real decode. The aspect is width over height: 9 / 16 = 0.5625.
  for (const auto& c : cases) {
    EXPECT_EQ(rawValue(c.size), c.raw);
    EXPECT_EQ(name(c.size), c.name);
    EXPECT_DOUBLE_EQ(aspect(c.size), c.aspect);
    EXPECT_EQ(sizeTypeFromRawValue(c.raw), c.size);
    const QJsonObject stored{{"size", toJSONValue(c.size)}};
    // The fallback of -1 is no valid raw value, so a number stored as text would be noticed.
    EXPECT_EQ(stored.value("size").toInteger(-1), c.raw);
    const auto decoded = platform::decodeJSON<Holder>(QByteArray("{\"size\":") + QByteArray::number(c.raw) + "}");
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(decoded->size, c.size);
  }
  // The neighbours of the valid range 0 to 3 give no value instead of the nearest size.
  EXPECT_FALSE(sizeTypeFromRawValue(-1));
  EXPECT_FALSE(sizeTypeFromRawValue(4));
}

TEST(SizeTypeTest, AnyOtherStoredValueFailsTheRecord) {
  // A missing key and a null fail just like a wrong type. The record is refused and no default
  // size is put in its place.
  for (const char* json : {R"({"size":4})", R"({"size":-1})", R"({"size":"1"})", R"({"size":1.5})",
                           R"({"size":true})", R"({"size":null})", R"({})"}) {
    QString error;
    EXPECT_FALSE(platform::decodeJSON<Holder>(QByteArrayView(json), &error)) << json;
    EXPECT_FALSE(error.isEmpty()) << json;
  }
  QString error;
  ASSERT_FALSE(platform::decodeJSON<Holder>(QByteArrayView(R"({"size":4})"), &error));
  EXPECT_EQ(error, "dataCorrupted at size: Cannot initialize SizeType from invalid Int value 4");
  // The platform's decoder reads 1.0 as the integer 1.
  const auto whole = platform::decodeJSON<Holder>(QByteArrayView(R"({"size":1.0})"));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size, SizeType::size_3_4);
}

// The number becomes the red channel, so a test can tell which picture it got back. It has to stay
// within 0 to 255.
QImage picture(int n) {
  QImage image(1, 1, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(n, 0, 0));
  return image;
}

TEST(LRUCacheTest, TheFiftyFirstPictureEvictsTheFirstEvenWhenItWasRead) {
  LRUCache<QImage> cache(50);
  EXPECT_TRUE(cache.isEmpty());
  for (int i = 0; i < 50; ++i) cache.insert(picture(i), QString::number(i));
  ASSERT_EQ(cache.cacheMap().size(), 50);
  // A read does not refresh the first picture's place.
  ASSERT_TRUE(cache.value("0"));
  EXPECT_EQ(cache.value("0")->pixelColor(0, 0).red(), 0);
  EXPECT_EQ(cache.cacheList().first(), "0");

  // This makes 51 entries for a limit of 50, so the first in the list leaves. Order of insertion
  // decides, not the last use.
  cache.insert(picture(50), "50");
  EXPECT_FALSE(cache.value("0"));
  EXPECT_FALSE(cache.contains("0"));
  EXPECT_TRUE(cache.value("1"));
  EXPECT_TRUE(cache.value("50"));
  EXPECT_EQ(cache.cacheMap().size(), 50);
  EXPECT_EQ(cache.cacheList().size(), 50);
  EXPECT_EQ(cache.cacheList().first(), "1");
}

TEST(LRUCacheTest, APictureDeliveredTwiceLeavesWhenItsOlderEntryIsTrimmed) {
  LRUCache<QImage> cache(3);
  cache.insert(picture(1), "a");
  cache.insert(picture(2), "b");
  cache.insert(picture(3), "a");  // two entries for "a", the newer value kept
  EXPECT_EQ(cache.cacheList(), QList<QString>({"a", "b", "a"}));
  EXPECT_EQ(cache.value("a")->pixelColor(0, 0).red(), 3);

  // The limit counts list entries: a, b, a, c is one too many. Trimming the first "a" removes the
  // picture stored under that key, though the later "a" stays in the list without one. Two
  // pictures remain for three entries.
  cache.insert(picture(4), "c");  // trims the older "a": its picture goes
  EXPECT_EQ(cache.cacheList(), QList<QString>({"b", "a", "c"}));
  EXPECT_FALSE(cache.value("a"));
  EXPECT_EQ(cache.cacheMap().size(), 2);

  // The list goes from b, a, c to a, c, d and then to c, d, e. Trimming the leftover "a" finds no
  // picture to remove, and list and map agree again.
  cache.insert(picture(5), "d");
  cache.insert(picture(6), "e");  // the list's "a" goes too; nothing else was "a"
  EXPECT_EQ(cache.cacheList(), QList<QString>({"c", "d", "e"}));
  EXPECT_EQ(cache.cacheMap().size(), 3);
  EXPECT_TRUE(cache.value("c") && cache.value("d") && cache.value("e"));
}

}  // namespace
