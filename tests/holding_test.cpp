#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "platform/foundation/Bound.h"
#include "platform/ui/OwnedUntilParented.h"

namespace {

using platform::OwnedUntilParented;

// What becomes of the held widget when the holder goes, by what happened to it meanwhile.
TEST(OwnedUntilParented, DeletesOnlyWhatNeverGotAParent) {
  struct Case {
    const char* name;
    bool adopted;         // given a parent that outlives the holder
    bool deletedBefore;   // deleted elsewhere while held
    bool aliveAfter;
  };
  const Case cases[] = {
      {"never adopted", false, false, false},
      {"adopted by its parent", true, false, true},
      {"deleted elsewhere first", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget parent;
    QPointer<QWidget> watched;
    {
      OwnedUntilParented<QWidget> held(new QWidget);
      watched = held.get();
      if (c.adopted) held->setParent(&parent);
      if (c.deletedBefore) delete held.get();
      EXPECT_EQ(held.get() == nullptr, c.deletedBefore);
    }
    EXPECT_EQ(!watched.isNull(), c.aliveAfter);
  }
}

TEST(OwnedUntilParented, TakingAnotherLetsGoOfTheFirstAsTheHolderWould) {
  QWidget parent;
  OwnedUntilParented<QWidget> held;
  auto* loose = new QWidget;
  QPointer<QWidget> first(loose);
  held = loose;
  held = loose;  // the same again is not a replacement
  EXPECT_FALSE(first.isNull());
  held = new QWidget;
  EXPECT_TRUE(first.isNull());

  QPointer<QWidget> adopted(held.get());
  held->setParent(&parent);
  held = nullptr;
  EXPECT_FALSE(adopted.isNull());
}

// A kept closure bound to its context: runs with its arguments while the context lives,
// does nothing (and answers the default) after; no context binds to nothing.
TEST(Bound, AClosureKeptElsewhereStopsWithItsContext) {
  auto* context = new QObject;
  int calls = 0;
  std::function<void(int)> handler = platform::bound(context, [&calls](int n) { calls += n; });
  std::function<bool()> shouldBegin = platform::bound(context, [] { return true; });
  std::function<void()> free = platform::bound(nullptr, [&calls] { ++calls; });

  handler(2);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(shouldBegin());
  delete context;
  handler(5);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(shouldBegin());
  free();
  EXPECT_EQ(calls, 3);
}

}  // namespace
