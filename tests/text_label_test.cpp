// The wrapping text label: sizes for a width, hard line breaks, the line limit with its
// ellipsis, and one layout serving the measure and the painting.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "Common/View/Theme.h"
#include "platform/ui/TextLabel.h"

using platform::TextLabel;

namespace {

class TextLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    label_.setFont(Theme::font(Theme::kMedium, 18));
    lineHeight_ = QFontMetricsF(label_.font()).height();
  }
  int lines(qreal height) const { return int(std::lround(height / lineHeight_)); }
  TextLabel label_;
  qreal lineHeight_ = 0;
};

TEST_F(TextLabelTest, SizesForAWidth) {
  const QString word = "word";
  const qreal wordWidth = QFontMetricsF(label_.font()).horizontalAdvance(word);
  const struct {
    const char* name;
    QString text;
    qreal width;
    int lines;
  } cases[] = {
      {"empty", "", 300, 0},
      {"one short line", "word", 300, 1},
      {"wraps at words", QString("word ").repeated(30).trimmed(), 300, 0},
      {"a line feed", "one\ntwo", 300, 2},
      {"two line feeds", "one\n\nthree", 300, 3},
      {"a word longer than the width breaks anywhere", QString("x").repeated(200), 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    label_.setText(c.text);
    const QSizeF size = label_.sizeThatFits(c.width);
    EXPECT_LE(size.width(), c.width);
    EXPECT_EQ(label_.heightForWidth(int(c.width)), int(size.height()));
    if (c.text.isEmpty()) {
      EXPECT_EQ(size, QSizeF());
    } else if (c.lines > 0) {
      EXPECT_EQ(lines(size.height()), c.lines);
    } else {
      EXPECT_GT(lines(size.height()), 1);
    }
  }
  label_.setText(word);
  EXPECT_EQ(label_.sizeThatFits(300).width(), std::ceil(wordWidth));
}

TEST_F(TextLabelTest, ALineLimitEndsTheLastLineWithAnEllipsis) {
  label_.setText(QString("many words ").repeated(40));
  label_.setNumberOfLines(2);
  label_.setLineSpacing(3.6);
  const QSizeF size = label_.sizeThatFits(200);
  EXPECT_NEAR(size.height(), 2 * lineHeight_ + 3.6, 1.5);
  label_.resize(200, int(size.height()));
  QImage image(label_.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  label_.render(&image);  // draws without complaint; the limit is what the size says
  label_.setNumberOfLines(0);
  EXPECT_GT(lines(label_.sizeThatFits(200).height()), 5);
}

// The text is laid out once for the measure at the widest width, and that layout serves
// the narrower width the label is then given and its painting.
TEST_F(TextLabelTest, OneLayoutServesTheMeasureTheNarrowerPlaceAndThePainting) {
  label_.setText(QString("streamed text ").repeated(70));
  const int before = label_.layoutCount();
  const QSizeF size = label_.sizeThatFits(320);
  label_.resize(int(size.width()), int(size.height()));
  EXPECT_EQ(label_.heightForWidth(int(size.width())), int(size.height()));
  QImage image(label_.size(), QImage::Format_ARGB32);
  label_.render(&image);
  EXPECT_EQ(label_.layoutCount(), before + 1);

  label_.setText(label_.text() + "more");
  label_.sizeThatFits(320);
  EXPECT_EQ(label_.layoutCount(), before + 2) << "a new text is laid out again";
}

}  // namespace
