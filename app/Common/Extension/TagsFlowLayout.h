#pragma once
// A flow layout for tag-like cells of varying widths: rows aligned left, centred or right
// instead of spread across the width. Rows are packed from the section inset's left edge
// with the minimum inter-item spacing; centring moves each row by half its spare room;
// right alignment is the left-aligned rows mirrored, by declaring the layout right-to-left
// in a left-to-right interface. Headers and footers keep the flow layout's frames.

#include <optional>

#include "platform/ui/CollectionViewFlowLayout.h"

class TagsFlowLayout : public platform::CollectionViewFlowLayout {
  Q_OBJECT
 public:
  enum class LayoutAlignment : int { left = 0, center = 1, right = 2 };
  // The alignment stored as `raw`, if there is one.
  static std::optional<LayoutAlignment> alignmentFromRawValue(int raw);

  explicit TagsFlowLayout(LayoutAlignment alignment, QObject* parent = nullptr);

  LayoutAlignment alignment() const { return alignment_; }
  void setAlignment(LayoutAlignment alignment);

  QList<platform::CollectionViewLayoutAttributes> layoutAttributesForElements(const QRectF& rect) const override;
  bool flipsHorizontallyInOppositeLayoutDirection() const override { return true; }
  Qt::LayoutDirection developmentLayoutDirection() const override;

 private:
  LayoutAlignment alignment_;
};
