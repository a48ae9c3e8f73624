// The pictures the generation flows look up by name are shipped, readable and not blank.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/ui/ImageAssets.h"

// Builds the list of picture names, loads each one and counts the pixels that are not fully
// transparent, so that a picture that is absent and one that is empty both fail under their own
// name.
TEST(FlowAssetsTest, EveryPictureTheFlowsNameIsShippedAndDrawsSomething) {
  QStringList names = {"user",          "addIcon",      "favorNormal",  "favorSelected",
                       "tip_wrong",     "tip_right",    "randomNormal", "randomSelected",
                       "BoyNormal",     "BoySelected",  "girlNormal",   "GirlSelected"};
  for (int n = 1; n <= 5; ++n)
    names << QStringLiteral("tip_%1_wrong").arg(n) << QStringLiteral("tip_%1_right").arg(n);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QImage image = platform::imageNamed(name);
    ASSERT_FALSE(image.isNull());
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
    // More than a twentieth of the area must be painted: a 40 by 40 picture needs at least 81 such
    // pixels.
    EXPECT_GT(painted, image.width() * image.height() / 20);
  }
}
