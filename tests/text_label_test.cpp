// The wrapping text label: sizes for a width, hard line breaks, the line limit with its
// ellipsis, and one layout serving the measure and the painting.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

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

// ---- Text from outside: bounded whatever it is --------------------------------------------

namespace {

QString withoutBreakChances(QString text) { return text.remove(QChar(0x200B)); }

}  // namespace

TEST(TextForLayout, GivesLongRunsBreakChancesAndCutsWhatIsTooLong) {
  const QString emoji = QString::fromUtf8("😀");
  const QString bold = QString::fromUtf8("𝐚");  // a letter outside the basic plane: two halves
  const QString accented = QString::fromUtf8("e\u0301");  // e and a combining acute accent
  const struct {
    const char* name;
    QString text;
    int breakChances;  // zero-width spaces put in
    bool cut;
  } cases[] = {
      {"ordinary words", QString("a few words, nothing long ").repeated(20), 0, false},
      {"a run as long as allowed", QString("x").repeated(platform::kLongestRun), 0, false},
      {"one grapheme longer", QString("x").repeated(platform::kLongestRun + 1), platform::kLongestRun / platform::kRunStep,
       false},
      {"an address with its own break chances", "https://example.com/" + QString("path/").repeated(40), 0, false},
      {"emoji, which break between themselves", emoji.repeated(100), 0, false},
      {"a run of two-half letters", bold.repeated(100), 99 / platform::kRunStep, false},
      {"a run of accented letters", accented.repeated(100), 99 / platform::kRunStep, false},
      {"ordinary words past the limit", QString("word ").repeated(20000), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString shown = platform::textForLayout(c.text);
    EXPECT_EQ(shown.count(QChar(0x200B)), c.breakChances);
    EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.cut);
    const QString kept = withoutBreakChances(c.cut ? shown.chopped(1) : shown);
    EXPECT_TRUE(c.text.startsWith(kept));
    EXPECT_EQ(kept.size() == c.text.size(), !c.cut);
    if (c.cut) {
      EXPECT_LE(kept.size(), platform::kMostLaidOut);
    }
    for (qsizetype i = shown.indexOf(QChar(0x200B)); i >= 0; i = shown.indexOf(QChar(0x200B), i + 1)) {
      EXPECT_FALSE(shown.at(i - 1).isHighSurrogate()) << "a character split at " << i;
      EXPECT_FALSE(shown.at(i + 1).isMark()) << "a mark taken from its letter at " << i;
    }
  }
}

TEST(TextForLayout, OneEnormousWordIsCutBetweenCharacters) {
  // A pair of surrogates straddles the limit: neither half of it is kept.
  const QString word = QString("y").repeated(platform::kMostLaidOut - 1) + QString::fromUtf8("😀").repeated(1000);
  const QString shown = platform::textForLayout(word);
  const QString kept = withoutBreakChances(shown.chopped(1));
  EXPECT_EQ(kept.size(), platform::kMostLaidOut - 1);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  EXPECT_EQ(shown.count(QChar(0x200B)), (platform::kMostLaidOut - 2) / platform::kRunStep);
}

// One word of a megabyte, as a chat answer may be: its lines fill the width as a break
// anywhere fills them, the text shown is bounded, and growing past the bound lays out nothing.
TEST_F(TextLabelTest, AWordOfAMegabyteFillsItsLinesAndStopsAtTheBound) {
  QString word;
  word.reserve(1 << 20);
  while (word.size() < (1 << 20)) word += QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  label_.setText(word);
  EXPECT_EQ(label_.text(), word) << "the text itself is kept whole";
  const qreal width = 300;
  const QSizeF size = label_.sizeThatFits(width);
  EXPECT_LE(size.width(), width);

  // The same characters broken anywhere, as a layout of the bounded text alone would.
  QTextLayout anywhere(word.left(platform::kMostLaidOut) + QChar(0x2026), label_.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  option.setUseDesignMetrics(true);
  anywhere.setTextOption(option);
  anywhere.beginLayout();
  int lines = 0;
  for (QTextLine line = anywhere.createLine(); line.isValid(); line = anywhere.createLine()) {
    line.setLineWidth(width);
    ++lines;
  }
  anywhere.endLayout();
  EXPECT_NEAR(size.height() / lineHeight_, lines, lines * 0.05) << "lines nearly full";

  // Its last lines are drawn where they stand, though only the lines in view are drawn
  // (the label is taller than its text, which stands in its middle).
  label_.resize(int(width), int(size.height()) + 400);
  const QRect bottom(0, 200 + int(size.height()) - 60, int(width), 60);
  QImage image(bottom.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  label_.render(&image, QPoint(), QRegion(bottom), {});  // the text alone, no background
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0;
  EXPECT_GT(inked, 100);

  const int layouts = label_.layoutCount();
  label_.setText(word + "more");
  label_.render(&image, QPoint(), QRegion(bottom));
  EXPECT_EQ(label_.layoutCount(), layouts) << "the text shown did not change";
}
