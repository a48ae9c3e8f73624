#pragma once
// The page-dot row of the first-run guide: one dot a page, the current page a wide pill
// in the theme green, the others small translucent dots. Dots sit `space` apart from the
// left edge; the current one is twice `itemW` wide.

#include <QColor>
#include <QList>
#include <QWidget>

namespace platform {
class ImageView;
}

class CustomPageContorl : public QWidget {
  Q_OBJECT
 public:
  // Builds `count` dots with the first one current.
  explicit CustomPageContorl(QWidget* parent = nullptr);

  int count() const { return count_; }
  int space() const { return space_; }
  int itemW() const { return itemW_; }
  int itemH() const { return itemH_; }
  QColor curItemColor() const { return curItemColor_; }
  QColor otherItemColor() const { return otherItemColor_; }
  // The dots, in order.
  const QList<platform::ImageView*>& array() const { return array_; }

  // A new count builds the dots again (the current page kept); the other values restyle
  // the dots that are there.
  void setCount(int count);
  void setSpace(int space);
  void setItemW(int width);
  void setItemH(int height);
  void setCurItemColor(const QColor& color);
  void setOtherItemColor(const QColor& color);

  // Makes page `index` the current one and restyles every dot. An index that names no
  // page leaves every dot small and translucent.
  void setCurrentPage(int index);
  int currentPage() const { return currentPage_; }

  // Room for the whole row: the current dot wide, the others small.
  QSize sizeHint() const override;

 private:
  void buildDots();
  void layoutDots();

  int count_ = 3;
  int space_ = 8;
  int itemW_ = 8;
  int itemH_ = 8;
  QColor curItemColor_;
  QColor otherItemColor_;
  QList<platform::ImageView*> array_;
  int currentPage_ = 0;
};
