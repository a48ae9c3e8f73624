// The kit's two collection layouts: tag rows aligned left, centred or right, and the
// sideways waterfall of lanes.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <memory>

#include "Common/Extension/TagsFlowLayout.h"
#include "Common/Extension/WaterfallLayout.h"
#include "platform/ui/CollectionView.h"

#include "support/ConsoleCapture.h"
#include "support/QtPrinters.h"

using namespace platform;

namespace {

// ---- tags ------------------------------------------------------------------------------------------

// Chips of the given widths, 30 high, in sections with optional headers.
class Chips : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  QList<QList<qreal>> widths;
  int numberOfSections(CollectionView*) override { return int(widths.size()); }
  int numberOfItemsInSection(CollectionView*, int s) override { return int(widths[s].size()); }
  CollectionViewCell* cellForItemAt(CollectionView* cv, const IndexPath& ip) override {
    return cv->dequeueReusableCell("chip", ip);
  }
  CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView* cv, const QString& kind,
                                                            const IndexPath& ip) override {
    return cv->dequeueReusableSupplementaryView(kind, "header", ip);
  }
  std::optional<QSizeF> sizeForItemAt(CollectionView*, CollectionViewLayout*, const IndexPath& ip) override {
    return QSizeF(widths[ip.section][ip.item], 30);
  }
};

// A 375-wide view, insets of 20 at the sides, chips 10 apart.
struct TagsView {
  explicit TagsView(TagsFlowLayout::LayoutAlignment a, QList<QList<qreal>> widths, qreal header = 0) {
    layout = new TagsFlowLayout(a);
    layout->setSectionInset(QMarginsF(20, 0, 20, 0));
    layout->setHeaderReferenceSize({0, header});
    cv = std::make_unique<CollectionView>(layout);
    cv->registerCell<CollectionViewCell>("chip");
    cv->registerSupplementaryView<CollectionReusableView>(kElementKindSectionHeader, "header");
    cv->resize(375, 600);
    chips.widths = std::move(widths);
    cv->setDataSource(&chips);
    cv->setDelegate(&chips);
    cv->layoutIfNeeded();
  }
  // The layout's own answer (before any mirroring), cells and headers in order.
  QList<CollectionViewLayoutAttributes> attributes() const {
    return layout->layoutAttributesForElements(QRectF(0, 0, 375, 600));
  }
  QList<qreal> cellXs() const {
    QList<qreal> xs;
    for (const auto& a : attributes())
      if (a.isCell()) xs << a.frame.x();
    return xs;
  }
  // Where the cells are shown.
  QList<QRect> shownFrames() const {
    QList<QRect> frames;
    for (int s = 0; s < chips.widths.size(); ++s)
      for (int i = 0; i < chips.widths[s].size(); ++i) frames << cv->cellForItem({s, i})->geometry();
    return frames;
  }
  Chips chips;
  TagsFlowLayout* layout = nullptr;
  std::unique_ptr<CollectionView> cv;
};

TEST(TagsFlowLayout, RowsAreAlignedLeftOrCentred) {
  using A = TagsFlowLayout::LayoutAlignment;
  const struct {
    const char* name;
    A alignment;
    QList<qreal> widths;
    QList<qreal> xs;
  } cases[] = {
      // 20 + (375 - 20 - 100 - 20) / 2
      {"one centred chip", A::center, {100}, {137.5}},
      {"left", A::left, {100, 120, 90}, {20, 130, 260}},
      // Row width 330 of the 335 available: 2.5 either side.
      {"centred row", A::center, {100, 120, 90}, {22.5, 132.5, 262.5}},
      // 200 + 10 + 200 does not fit: two rows, each from the inset or centred on its own.
      {"wrapping left", A::left, {200, 200, 60}, {20, 20, 230}},
      {"wrapping centred", A::center, {200, 200, 60}, {87.5, 52.5, 262.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TagsView view(c.alignment, {c.widths});
    EXPECT_EQ(view.cellXs(), c.xs);
  }
}

TEST(TagsFlowLayout, RightAlignmentIsTheMirrorOfLeft) {
  const QList<QList<qreal>> widths{{100, 120, 90, 200, 150}};
  TagsView left(TagsFlowLayout::LayoutAlignment::left, widths);
  TagsView right(TagsFlowLayout::LayoutAlignment::right, widths);
  const QList<QRect> l = left.shownFrames(), r = right.shownFrames();
  ASSERT_EQ(l.size(), r.size());
  for (int i = 0; i < l.size(); ++i) {
    EXPECT_EQ(r[i].x(), 375 - l[i].x() - l[i].width()) << i;
    EXPECT_EQ(r[i].y(), l[i].y()) << i;
    EXPECT_EQ(r[i].size(), l[i].size()) << i;
  }
  EXPECT_EQ(r[0], QRect(255, 0, 100, 30));  // the first chip at the right edge, inside the inset
}

TEST(TagsFlowLayout, HeadersKeepTheirFramesAndStartNoRow) {
  using A = TagsFlowLayout::LayoutAlignment;
  // Two sections under 40-point headers; the second section's row is narrower.
  for (const A a : {A::left, A::center}) {
    TagsView view(a, {{100, 120}, {60}}, 40);
    QList<QRectF> headers;
    QList<qreal> xs;
    for (const auto& attr : view.attributes()) {
      if (attr.isCell())
        xs << attr.frame.x();
      else
        headers << attr.frame;
    }
    EXPECT_EQ(headers, (QList<QRectF>{{0, 0, 375, 40}, {0, 70, 375, 40}}));
    if (a == A::left)
      EXPECT_EQ(xs, (QList<qreal>{20, 130, 20}));
    else  // rows of 230 and 60: each centred by its own width
      EXPECT_EQ(xs, (QList<qreal>{72.5, 182.5, 157.5}));
  }
}

TEST(TagsFlowLayout, AlignmentFromItsStoredValue) {
  EXPECT_EQ(TagsFlowLayout::alignmentFromRawValue(0), TagsFlowLayout::LayoutAlignment::left);
  EXPECT_EQ(TagsFlowLayout::alignmentFromRawValue(1), TagsFlowLayout::LayoutAlignment::center);
  EXPECT_EQ(TagsFlowLayout::alignmentFromRawValue(2), TagsFlowLayout::LayoutAlignment::right);
  EXPECT_EQ(TagsFlowLayout::alignmentFromRawValue(3), std::nullopt);
  EXPECT_EQ(TagsFlowLayout::alignmentFromRawValue(-1), std::nullopt);
}

// ---- waterfall ---------------------------------------------------------------------------------------

class Lengths : public CollectionViewDataSource, public WaterfallLayoutDataSource {
 public:
  QList<qreal> lengths;
  int lanes = 3;
  int numberOfItemsInSection(CollectionView*, int) override { return int(lengths.size()); }
  CollectionViewCell* cellForItemAt(CollectionView* cv, const IndexPath& ip) override {
    return cv->dequeueReusableCell("cell", ip);
  }
  qreal waterfallLayout(WaterfallLayout*, const IndexPath& ip) override { return lengths[ip.item]; }
  int numberOfColsInWaterfallLayout(WaterfallLayout*) override { return lanes; }
};

// A 390x300 view; section insets 10 above and below; lanes 10 apart, items 5 apart along them.
// Lanes are (300 - 10 - 10 - 2 * 10) / 3 = 86.67 thick.
struct WaterfallView {
  WaterfallView() {
    layout = new WaterfallLayout;
    layout->setScrollDirection(CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setSectionInset(QMarginsF(0, 10, 0, 10));
    layout->setMinimumInteritemSpacing(10);
    layout->setMinimumLineSpacing(5);
    layout->setDataSource(&source);
    cv = std::make_unique<CollectionView>(layout);
    cv->registerCell<CollectionViewCell>("cell");
    cv->resize(390, 300);
    cv->setDataSource(&source);
  }
  void show(QList<qreal> lengths) {
    source.lengths = std::move(lengths);
    cv->reloadData();
    cv->layoutIfNeeded();
  }
  QRectF frame(int item) const { return layout->attrsArray().at(item).frame; }
  Lengths source;
  WaterfallLayout* layout = nullptr;
  std::unique_ptr<CollectionView> cv;
};

constexpr qreal kLane = 260.0 / 3;

TEST(WaterfallLayout, EachItemGoesToTheLaneThatEndsFirst) {
  WaterfallView view;
  view.show({100, 50, 80, 40});
  const QList<QRectF> expected{
      {0, 10, 100, kLane},                    // lane 0
      {0, 10 + (kLane + 10), 50, kLane},      // lane 1
      {0, 10 + 2 * (kLane + 10), 80, kLane},  // lane 2
      {55, 10 + (kLane + 10), 40, kLane},     // lane 1 again: it ends first, at 50 + 5
  };
  ASSERT_EQ(view.layout->attrsArray().size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(view.frame(i), expected[i]) << i;
  EXPECT_EQ(view.layout->colHeights(), (QList<qreal>{105, 100, 85}));
  EXPECT_EQ(view.layout->maxH(), 105);
  EXPECT_EQ(view.layout->startIndex(), 4);
  EXPECT_EQ(view.cv->contentSize(), QSizeF(100, 0));  // the last item's spacing is not content
  // The cells stand at those frames.
  EXPECT_EQ(view.cv->cellForItem({0, 3})->geometry(), QRect(55, 107, 40, 86));
}

TEST(WaterfallLayout, GrowingKeepsEarlierFramesAndShrinkingStartsAgain) {
  WaterfallView view;
  view.show({100, 50, 80, 40});
  const QList<CollectionViewLayoutAttributes> before = view.layout->attrsArray();

  // Earlier items are not asked again: changed lengths show only in new items.
  view.show({999, 999, 999, 999, 30, 20});
  ASSERT_EQ(view.layout->attrsArray().size(), 6);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(view.frame(i), before[i].frame) << i;
  EXPECT_EQ(view.frame(4), QRectF(85, 10 + 2 * (kLane + 10), 30, kLane));  // lane 2 ended first
  EXPECT_EQ(view.frame(5), QRectF(100, 10 + (kLane + 10), 20, kLane));     // then lane 1

  // Fewer items than laid out: everything again from the first item.
  view.show({60, 70});
  ASSERT_EQ(view.layout->attrsArray().size(), 2);
  EXPECT_EQ(view.frame(0), QRectF(0, 10, 60, kLane));
  EXPECT_EQ(view.frame(1), QRectF(0, 10 + (kLane + 10), 70, kLane));
  EXPECT_EQ(view.layout->colHeights(), (QList<qreal>{65, 75, 0}));
  EXPECT_EQ(view.layout->startIndex(), 2);
  EXPECT_EQ(view.cv->cellForItem({0, 2}), nullptr);

  view.show({});
  EXPECT_TRUE(view.layout->attrsArray().isEmpty());
  EXPECT_EQ(view.layout->maxH(), 0);
}

TEST(WaterfallLayout, OnlyTheLiveAreaOfALongWaterfallIsShown) {
  WaterfallView view;
  QList<qreal> lengths;
  for (int i = 0; i < 600; ++i) lengths << 60 + (i * 37) % 90;
  view.show(lengths);
  view.cv->setContentOffset({3000, 0});
  const QRectF live = view.cv->liveRect();
  int shown = 0;
  for (auto* c : view.cv->contentView()->findChildren<CollectionViewCell*>()) {
    if (c->isHidden()) continue;
    ++shown;
    EXPECT_TRUE(QRectF(c->geometry()).intersects(live));
  }
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 40);  // 3 lanes over about 490 points of items at least 60 long
  for (const IndexPath& ip : view.cv->indexPathsForVisibleItems())
    EXPECT_EQ(view.cv->cellForItem(ip)->pos(),
              QPoint(qRound(view.frame(ip.item).x()), qRound(view.frame(ip.item).y())));
}

TEST(WaterfallLayout, WithoutADataSourceNothingIsLaidOut) {
#ifndef QT_NO_DEBUG
  GTEST_SKIP() << "a missing data source asserts in debug builds";
#endif
  WaterfallView view;
  view.layout->setDataSource(nullptr);
  ConsoleCapture console;
  view.show({100, 50});
  EXPECT_TRUE(view.layout->attrsArray().isEmpty());
  EXPECT_EQ(view.layout->startIndex(), 0);
  EXPECT_TRUE(ConsoleCapture::lines().contains(QStringLiteral("请设置数据源,并且实现对应的数据源方法")));
  EXPECT_EQ(view.cv->cellForItem({0, 0}), nullptr);

  // Lanes must be at least one: none is refused the same way, without a crash.
  view.layout->setDataSource(&view.source);
  view.source.lanes = 0;
  view.cv->reloadData();
  view.cv->layoutIfNeeded();
  EXPECT_TRUE(view.layout->attrsArray().isEmpty());
}

}  // namespace
