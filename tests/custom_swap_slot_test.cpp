// The photo slot shared by the face-swap, baby-face and age screens: what it shows empty
// and with a photo, and where its parts sit.
#include <gtest/gtest.h>

#include <QLabel>

#include "Common/Extension/RoundedView.h"
#include "Module/Custom/View/CustomSwapSelectPhotoView.h"
#include "platform/ui/ImageView.h"

namespace {

QImage photo(const QColor& colour) {
  QImage img(120, 90, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

TEST(CustomSwapSlotTest, TheHintGivesWayToTheTickWhileAPhotoIsSetAndComesBackWithout) {
  CustomSwapSelectPhotoView slot(QStringLiteral("Tap to add"));
  slot.resize(353, 300);
  slot.show();
  EXPECT_EQ(slot.title(), QStringLiteral("Tap to add"));
  EXPECT_EQ(slot.tipLabel()->text(), QStringLiteral("Tap to add"));
  EXPECT_FALSE(slot.hasImage());
  EXPECT_TRUE(slot.tipLabel()->isVisible());
  EXPECT_FALSE(slot.doneImageView()->isVisible());

  slot.setImage(photo(Qt::red));
  ASSERT_TRUE(slot.hasImage());
  EXPECT_FALSE(slot.tipLabel()->isVisible());
  EXPECT_TRUE(slot.doneImageView()->isVisible());
  EXPECT_EQ(slot.faceImageView()->image().pixelColor(0, 0), QColor(Qt::red));

  // The last pick wins.
  slot.setImage(photo(Qt::blue));
  EXPECT_EQ(slot.image()->pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(slot.faceImageView()->image().pixelColor(0, 0), QColor(Qt::blue));

  // None, or a null picture, empties the slot.
  for (const std::optional<QImage>& empty : {std::optional<QImage>(), std::optional<QImage>(QImage())}) {
    slot.setImage(photo(Qt::green));
    slot.setImage(empty);
    EXPECT_FALSE(slot.hasImage());
    EXPECT_TRUE(slot.tipLabel()->isVisible());
    EXPECT_FALSE(slot.doneImageView()->isVisible());
    EXPECT_TRUE(slot.faceImageView()->image().isNull());
  }
}

TEST(CustomSwapSlotTest, PartsSitAroundTheBandAndThePhotoIsASquareAboveIt) {
  CustomSwapSelectPhotoView slot(QStringLiteral("A hint"));
  slot.resize(353, 300);
  slot.show();
  const QRect band = slot.bottomBgView()->geometry();
  EXPECT_EQ(band, QRect(0, 250, 353, 50));
  const QRect face = slot.faceImageView()->geometry();
  EXPECT_EQ(face.width(), face.height());
  EXPECT_EQ(face.top(), 15);
  EXPECT_EQ(face.bottom() + 1, band.top() - 15);
  EXPECT_NEAR(face.center().x(), 176, 1);
  EXPECT_EQ(slot.faceImageView()->contentMode(), platform::ImageView::ContentMode::ScaleAspectFill);
  EXPECT_TRUE(slot.faceImageView()->clipsToBounds());
  EXPECT_EQ(slot.faceImageView()->cornerRadius(), 16);
  // The plus 25 above the centre, "jpg/png" 15 under the plus, the tick and hint on the band.
  EXPECT_NEAR(slot.addImageView()->geometry().center().y(), 150 - 25, 1);
  EXPECT_EQ(slot.pngLabel()->geometry().top(), slot.addImageView()->geometry().bottom() + 1 + 15);
  EXPECT_NEAR(slot.doneImageView()->geometry().center().y(), band.center().y(), 1);
  EXPECT_NEAR(slot.tipLabel()->geometry().center().x(), band.center().x(), 1);
  EXPECT_GE(slot.tipLabel()->geometry().left(), 20);
  // The photo draws over the plus; the band, hint and tick over the photo.
  const QObjectList order = slot.children();
  EXPECT_LT(order.indexOf(slot.addImageView()), order.indexOf(slot.faceImageView()));
  EXPECT_LT(order.indexOf(slot.faceImageView()), order.indexOf(slot.bottomBgView()));
  EXPECT_LT(order.indexOf(slot.bottomBgView()), order.indexOf(slot.doneImageView()));

  // A slot too narrow for its hint keeps 20 on each side.
  CustomSwapSelectPhotoView narrow(QStringLiteral("A rather long hint that does not fit"));
  narrow.resize(120, 200);
  narrow.show();
  EXPECT_GE(narrow.tipLabel()->geometry().left(), 20);
  EXPECT_LE(narrow.tipLabel()->geometry().right() + 1, 100 + 1);
}

}  // namespace
