// The interface kit: colour parsing and blending, button looks and their states, image
// and title placement, gradient decorations, closure actions, attributed text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "Common/Extension/GradientLayerView.h"
#include "Common/Extension/NSAttributedStringExtension.h"
#include "Common/Extension/RoundedView.h"
#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIColorExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Commercial/guide/GuidePageVC.h"
#include "Commercial/guide/View/Guide1View.h"
#include "Commercial/guide/View/Guide2View.h"
#include "Core/UtilsStore.h"
#include "Core/DebugLog.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "support/ConsoleCapture.h"

using platform::Button;

namespace {

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 2) {
  // Both colours are converted first, so a colour built from fractions and one built from 8-bit
  // numbers are compared on the same 0 to 255 scale.
  const QColor a = actual.toRgb(), e = expected.toRgb();
  // The tolerance is inclusive and applies to each channel on its own, alpha included: with the
  // default, four channels each off by 2 pass, while a single channel off by 3 fails.
  if (qAbs(a.red() - e.red()) <= tolerance && qAbs(a.green() - e.green()) <= tolerance &&
      qAbs(a.blue() - e.blue()) <= tolerance && qAbs(a.alpha() - e.alpha()) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << a.name(QColor::HexArgb).toStdString() << ", expected "
                                       << e.name(QColor::HexArgb).toStdString();
}

// Console lines written while `fn` runs.
template <typename Fn>
QStringList consoleOf(Fn fn) {
  QStringList lines;
  // The sink holds `lines` by reference, so it may stay installed only while this call is running.
  setDebugSinkForTesting([&](const QString& l) { lines << l; });
  fn();
  // The sink is replaced before the local list goes away; a line logged later would otherwise be
  // written to a list that no longer exists.
  setDebugSinkForTesting({});
  return lines;
}

// These texts are compared with the captured console lines as whole strings, so a changed word or
// punctuation mark in the parser's messages fails the table below.
const QString kScanError = "UIColorExtension - Scan hex error";
const QString kLengthError =
    "UIColorExtension - Invalid RGB string, number of characters after '#' should be either 3, 4, 6 or 8";

TEST(ColourParser, Table) {
  struct Case {
    QString text;
    // Left empty, the alpha comes from the text's own digits, or is opaque if it has none. A given
    // value wins over the digits: "#11223380" has alpha 0x80 by itself and 255 with 1.0.
    std::optional<qreal> alpha;
    QColor expected;
    // An empty message means the parser must stay silent for this text.
    QString message;
  };
  // Short forms double each digit, so "#F80" is FF 88 00, or 255, 136, 0, and a fourth digit 8 is
  // 0x88 of 0xFF, the same as 8/15. "12345z" counts as six digits but scans as 0x012345, hence 01
  // 23 45. Rejected text gives black that still carries the requested alpha. The empty text
  // reports the scan error, not the length error, so the scan is judged first.
  const Case cases[] = {
      {"#FFF", {}, QColor(255, 255, 255), {}},
      {"FFF", {}, QColor(255, 255, 255), {}},
      {"#FFFF", {}, QColor(255, 255, 255), {}},
      {"#FFFFFFFF", {}, QColor(255, 255, 255), {}},
      {"#FFF8", {}, QColor::fromRgbF(1, 1, 1, 8.0f / 15), {}},
      {"#FFF8", 0.5, QColor::fromRgbF(1, 1, 1, 0.5f), {}},
      {"#F80", {}, QColor(255, 136, 0), {}},
      {"#B8F75A", {}, QColor(0xB8, 0xF7, 0x5A), {}},
      {"b8f75a", 0.25, QColor(0xB8, 0xF7, 0x5A, 64), {}},
      // Red-green-blue then alpha: not QColor's alpha-first order.
      {"#11223380", {}, QColor(0x11, 0x22, 0x33, 0x80), {}},
      {"#11223380", 1.0, QColor(0x11, 0x22, 0x33), {}},
      // The length is the whole text's: the scan stops at "z".
      {"12345z", {}, QColor(0x01, 0x23, 0x45), {}},
      {"#12", {}, QColor(0, 0, 0), kLengthError},
      {"#1234567", 0.5, QColor::fromRgbF(0, 0, 0, 0.5f), kLengthError},
      {"#GGG", {}, QColor(0, 0, 0), kScanError},
      {"", 0.3, QColor::fromRgbF(0, 0, 0, 0.3f), kScanError},
  };
  for (const Case& c : cases) {
    QColor got;
    // The colour leaves the closure by reference, so one call to the parser yields both the result
    // and what it logged.
    const QStringList console = consoleOf([&] { got = UIColor::fromHex(c.text, c.alpha); });
    EXPECT_TRUE(near(got, c.expected, 1)) << c.text.toStdString();
    // The whole list is compared, so good text must log nothing and bad text exactly one line.
    EXPECT_EQ(console, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.text.toStdString();
  }
}

// Rounded views of one look share its drawing; each still shows its own fill, corners and
// border, and a change of any of them is seen at the next paint.
TEST(RoundedViewLook, EachViewShowsItsOwnLookThroughTheSharedDrawings) {
  // Only DrawChildren is passed, which leaves out the widget's window background. Where the view
  // paints nothing, the black fill stays visible and can be told from the view's own pixels.
  const auto shot = [](RoundedView& v) {
    QImage image(v.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    v.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  // Fill and radius are the same on purpose: this is the case in which the two views use one
  // drawing, so a change to one could leak into the other.
  RoundedView a(Qt::red, 20), b(Qt::red, 20);
  a.resize(120, 100);
  b.resize(120, 100);
  QImage shotA = shot(a);
  EXPECT_EQ(shotA.pixel(60, 50), qRgb(255, 0, 0));
  EXPECT_EQ(shotA.pixel(1, 1), qRgb(0, 0, 0));  // outside the rounded corner
  EXPECT_EQ(shot(b), shotA);

  // The cases run in order on the same view and their changes add up. The second expects green at
  // the corner because the first made the fill green, so reordering them breaks the expected
  // colours.
  struct Case {
    const char* what;
    std::function<void(RoundedView&)> change;
    // Each point is chosen to show its own change: (60, 1) lies inside a border 4 wide, and (150,
    // 140) exists only once the view has grown from 120 by 100 to 200 by 150.
    QPoint at;
    QRgb seen;
  } cases[] = {
      {"fill", [](RoundedView& v) { v.setFillColor(Qt::green); }, {60, 50}, qRgb(0, 255, 0)},
      {"square top left", [](RoundedView& v) { v.setCornerRadius(20, RoundedView::BottomRight); }, {1, 1},
       qRgb(0, 255, 0)},
      {"border", [](RoundedView& v) { v.setBorder(Qt::blue, 4); }, {60, 1}, qRgb(0, 0, 255)},
      {"size", [](RoundedView& v) { v.resize(200, 150); }, {150, 140}, qRgb(0, 255, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only `b` is changed, after it has already been drawn once, so a stale drawing would show
    // here as the old colour.
    c.change(b);
    EXPECT_EQ(shot(b).pixel(c.at), c.seen);
  }
  EXPECT_EQ(shot(a), shotA);  // the first view's look is as it was
}

TEST(ColourBlend, ComponentsMoveAlphaStays) {
  // The two alphas differ, so the result tells whose is kept: the first colour's 0.5, not the
  // second's 1 or a mix of both.
  const QColor red = QColor::fromRgbF(1, 0, 0, 0.5f);
  const QColor blue = QColor::fromRgbF(0, 0, 1, 1);
  // At 0.25 each component goes a quarter of the way: red from 1 to 0.75, blue from 0 to 0.25.
  const QColor b = UIColor::blended(red, blue, 0.25);
  EXPECT_NEAR(b.redF(), 0.75, 1e-4);
  EXPECT_NEAR(b.greenF(), 0, 1e-4);
  EXPECT_NEAR(b.blueF(), 0.25, 1e-4);
  EXPECT_NEAR(b.alphaF(), 0.5, 1e-4);
  // Toward a transparent black: the other colour's alpha plays no part.
  const QColor dark = UIColor::blended(QColor(200, 100, 40), QColor::fromRgbF(0, 0, 0, 0.1f), 0.25);
  // Three quarters of 200, 100 and 40 are 150, 75 and 30, and the alpha stays opaque like the
  // first colour's.
  EXPECT_TRUE(near(dark, QColor(150, 75, 30), 1));
}

// ---- buttons --------------------------------------------------------------------

class ButtonLooks : public ::testing::Test {
 protected:
  // The current profile is shared by the whole process, so the scale is fixed at 3 before each
  // test to keep picture sizes independent of the machine.
  void SetUp() override {
    platform::DeviceProfile p;
    p.scale = 3;
    platform::DeviceProfile::setCurrentForTesting(p);
  }
  // Without the reset, the scale of 3 would carry over into tests that run later in the same
  // process.
  void TearDown() override { platform::DeviceProfile::resetForTesting(); }

  // The image starts transparent and the window background is left out, so alpha 0 in the result
  // means that the button painted nothing there.
  static QImage render(Button& b) {
    QImage img(b.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    b.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
  }
  // The button is painted afresh on each call, so a state set between two calls shows in the
  // second.
  static QColor pixel(Button& b, QPoint at) { return render(b).pixelColor(at); }
};

TEST_F(ButtonLooks, SolidStyleStatesOnScreen) {
  Button b;
  b.resize(120, 50);
  const QColor colour(0x40, 0x80, 0xC0);
  UIButton::setSolidStyle(&b, colour, 12);
  const QPoint centre(60, 25);

  EXPECT_TRUE(near(pixel(b, centre), colour));
  EXPECT_EQ(pixel(b, QPoint(0, 0)).alpha(), 0) << "rounded corner";
  // setDown() puts the button in its pressed state directly, without a mouse event.
  b.setDown(true);
  // Three quarters of 0x40, 0x80 and 0xC0 are 0x30, 0x60 and 0x90. A second darkening on top of
  // the style's own would fall well outside the tolerance.
  EXPECT_TRUE(near(pixel(b, centre), QColor(0x30, 0x60, 0x90))) << "a quarter toward black, not darkened again";
  b.setDown(false);
  b.setEnabled(false);
  // The disabled fill is a fixed dark grey that does not depend on the style's colour.
  EXPECT_TRUE(near(pixel(b, centre), QColor(0x33, 0x33, 0x33)));
  EXPECT_TRUE(near(b.currentTitleColor(), QColor::fromRgbF(1, 1, 1, 0.3f), 1));
}

TEST_F(ButtonLooks, SolidStyleWithoutColourKeepsOnlyTheDisabledLook) {
  Button b;
  b.resize(60, 30);
  // A colour is set first so that the next call has pictures to clear; on a fresh button the null
  // checks would prove nothing.
  UIButton::setSolidStyle(&b, QColor(Qt::red), 4);
  UIButton::setSolidStyle(&b, std::nullopt, 4);
  EXPECT_TRUE(b.backgroundImage(Button::Normal).isNull());
  EXPECT_TRUE(b.backgroundImage(Button::Highlighted).isNull());
  EXPECT_FALSE(b.backgroundImage(Button::Disabled).isNull());
}

TEST_F(ButtonLooks, BackgroundColourPictureIsSmallAndStretchable) {
  Button b;
  // A radius of 0 still gives a picture 3 points wide, not an empty one. The caps of 1.5 on each
  // side meet in the middle.
  UIButton::setBackgroundColor(&b, QColor(Qt::green), 0, Button::Normal);
  const platform::StretchableImage img = b.backgroundImage(Button::Normal);
  EXPECT_EQ(img.pointSize(), QSizeF(3, 3));
  EXPECT_EQ(img.capInsets, QMarginsF(1.5, 1.5, 1.5, 1.5));
  EXPECT_FALSE(b.adjustsImageWhenHighlighted());

  UIButton::setBackgroundColor(&b, QColor(Qt::green), 16, Button::Normal);
  // With rounded corners the side is twice the radius: 2 × 16 = 32, just enough for the four
  // corners.
  EXPECT_EQ(b.backgroundImage(Button::Normal).pointSize(), QSizeF(32, 32));
  // Passing no colour removes the picture for that state, whatever radius comes with it.
  UIButton::setBackgroundColor(&b, std::nullopt, 16, Button::Normal);
  EXPECT_TRUE(b.backgroundImage(Button::Normal).isNull());
}

TEST_F(ButtonLooks, GradientStyleStatesOnScreen) {
  Button b;
  b.resize(200, 65);
  const QColor first(0xFC, 0xAD, 0x94), last(0xB8, 0xF9, 0x5B);
  // The two points are fractions of the rectangle: from (0, 0.5) to (1, 0.5) runs level from the
  // left edge to the right.
  UIButton::setGradientStyle(&b, QList<QColor>{first, last}, QRectF(0, 0, 200, 65), 16, {0, 0.5}, {1, 0.5});

  const QImage normal = render(b);
  // The samples sit just inside the ends and at half height, clear of the rounded corners. The
  // wider tolerance allows for the small step the gradient has already taken there.
  EXPECT_TRUE(near(normal.pixelColor(1, 32), first, 6));
  EXPECT_TRUE(near(normal.pixelColor(198, 32), last, 6));

  // The first colour a quarter toward the last, then a quarter toward black.
  const QColor mid = UIColor::blended(first, last, 0.25);
  // Adding 0.5 makes the integer cast round instead of cutting off. Red goes from 252 a quarter
  // toward 184, giving 235, then 176.25, so 176; green goes from 173 to 192, then 144.
  const QColor expected(int(mid.red() * 0.75 + 0.5), int(mid.green() * 0.75 + 0.5), int(mid.blue() * 0.75 + 0.5));
  b.setDown(true);
  // At x = 100 the normal gradient is an even mix of both colours, so the quarter mix expected
  // here also shows that the pressed state has a picture of its own.
  EXPECT_TRUE(near(pixel(b, QPoint(100, 32)), expected));
  b.setDown(false);
  b.setEnabled(false);
  EXPECT_TRUE(near(pixel(b, QPoint(100, 32)), QColor(0x33, 0x33, 0x33)));
}

TEST_F(ButtonLooks, GradientStyleEdgeCases) {
  Button b;  // zero size, no rectangle given
  // With no rectangle given the button's own size is used, and an empty size yields no gradient
  // picture. The pressed picture does not depend on that size and is still made.
  b.resize(0, 0);
  UIButton::setGradientStyle(&b, QList<QColor>{Qt::red, Qt::blue}, std::nullopt, 8);
  EXPECT_TRUE(b.ownBackgroundImage(Button::Normal).isNull());
  EXPECT_FALSE(b.ownBackgroundImage(Button::Highlighted).isNull());

  Button c;
  // The size has to be set before the style, because the gradient picture takes the size the
  // button has: 100 by 40.
  c.resize(100, 40);
  UIButton::setGradientStyle(&c, QList<QColor>{Qt::red, Qt::blue}, std::nullopt, 8);
  EXPECT_EQ(c.ownBackgroundImage(Button::Normal).pointSize(), QSizeF(100, 40));
  // No colours clears the normal and pressed pictures left by the call before, while the disabled
  // one remains.
  UIButton::setGradientStyle(&c, std::nullopt, std::nullopt, 8);
  EXPECT_TRUE(c.ownBackgroundImage(Button::Normal).isNull());
  EXPECT_TRUE(c.ownBackgroundImage(Button::Highlighted).isNull());
  EXPECT_FALSE(c.ownBackgroundImage(Button::Disabled).isNull());
}

TEST_F(ButtonLooks, TextButtonTitleColourInBothStates) {
  QFont font;
  font.setPixelSize(21);
  // The button is made without a parent, so the test owns it and the smart pointer deletes it.
  std::unique_ptr<Button> b(makeTextButton("Continue", font, Qt::black));
  EXPECT_EQ(b->title(Button::Normal), "Continue");
  EXPECT_EQ(b->titleColor(Button::Normal), QColor(Qt::black));
  // The pressed state has the same colour as the normal one, so the title does not change while
  // the button is held.
  EXPECT_EQ(b->titleColor(Button::Highlighted), QColor(Qt::black));
  EXPECT_EQ(b->titleFont().pixelSize(), 21);
}

TEST(ButtonImageTitle, PositionsPlaceTheImageAroundTheTitle) {
  Button b;
  b.resize(300, 200);
  QImage icon(20, 10, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::red);
  b.setImage(icon);
  b.setTitle("All");
  const qreal s = 15;
  const QSizeF title = b.titleIntrinsicSize();
  // A title of no width would let the placement checks below pass or fail without saying anything
  // about the layout.
  ASSERT_GT(title.width(), 0);

  // The four layouts are applied to the same button in turn, so each must replace the offsets of
  // the one before rather than add to them.
  UIButton::layoutImageTitle(&b, ButtonImagePosition::right, s);
  EXPECT_DOUBLE_EQ(b.imageRect().left() - b.titleRect().right(), s) << "image right of the title";
  EXPECT_DOUBLE_EQ(b.imageRect().center().y(), b.titleRect().center().y());

  UIButton::layoutImageTitle(&b, ButtonImagePosition::top, s);
  EXPECT_LT(b.imageRect().bottom(), b.titleRect().top()) << "image above the title";
  // 150 is half the button's width of 300: stacked image and title are each centred, whatever
  // their own widths.
  EXPECT_DOUBLE_EQ(b.imageRect().center().x(), 150);
  EXPECT_DOUBLE_EQ(b.titleRect().center().x(), 150);

  UIButton::layoutImageTitle(&b, ButtonImagePosition::bottom, s);
  EXPECT_GT(b.imageRect().top(), b.titleRect().bottom()) << "image below the title";

  UIButton::layoutImageTitle(&b, ButtonImagePosition::left, s);
  EXPECT_LT(b.imageRect().right(), b.titleRect().left()) << "image left of the title";
}

// ---- closure actions -------------------------------------------------------------

TEST(ClosureActions, ButtonRunsOnlyTheLastTouchUpInsideClosureOnce) {
  Button b;
  b.resize(80, 40);
  int first = 0, second = 0, other = 0;
  // Closures are stored by event, so the second one for the same event takes the place of the
  // first instead of joining it.
  UIButton::custom_button_addWithAction(&b, [&] { ++first; }, platform::TouchUpInside);
  UIButton::custom_button_addWithAction(&b, [&] { ++second; }, platform::TouchUpInside);
  UIButton::custom_button_addWithAction(&b, [&] { ++other; }, platform::TouchDown);
  // A click is a press and a release, so the touch-down moment does occur here, yet its closure
  // must not run.
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(other, 0) << "closures of other events are stored only";
  const auto dic = UIButton::actionDic(&b);
  ASSERT_TRUE(dic);
  // The keys are the event values written as decimal text. Three closures were added but two keys
  // remain, because two of them shared an event.
  EXPECT_EQ(QSet<QString>(dic->keyBegin(), dic->keyEnd()), (QSet<QString>{"64", "1"}));
}

TEST(ClosureActions, ViewRunsOnlyTheLastTapClosureOncePerTap) {
  QWidget view;
  view.resize(100, 100);
  auto* label = new QLabel("tap me", &view);  // taps on a child reach the view
  label->setGeometry(10, 10, 80, 20);
  // Set beforehand to show that adding a closure turns it off again; with it on, the view would
  // get no mouse events.
  view.setAttribute(Qt::WA_TransparentForMouseEvents);
  view.show();
  int first = 0, second = 0;
  UIView::ztDIY_view_addWithAction(&view, [&] { ++first; }, platform::TouchUpInside);
  UIView::ztDIY_view_addWithAction(&view, [&] { ++second; }, platform::TouchUpInside);
  EXPECT_FALSE(view.testAttribute(Qt::WA_TransparentForMouseEvents)) << "takes touches";
  // The point (50, 70) is below the label, so this tap lands on the view itself; the next one
  // starts on the label and is passed up to its parent.
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 70));
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(first, 0);
  // One run for each of the two taps. If the first call's handler were still attached beside the
  // second's, the count would be higher.
  EXPECT_EQ(second, 2);
  EXPECT_FALSE(UIView::zt_gestureDic(&view));
  UIView::longPress(&view);  // nothing stored: nothing runs
}

// ---- gradient decorations ----------------------------------------------------------

TEST(GradientDecorations, SecondBorderReplacesTheFirst) {
  QWidget view;
  view.resize(200, 65);
  auto* child = new QLabel("x", &view);
  UIView::setGradientBorder(&view, QList<QColor>{Qt::red, Qt::blue}, std::nullopt, std::nullopt, std::nullopt, 1, 16);
  // Each argument differs from the first call's, so the checks below can tell which of the two
  // borders survived.
  UIView::setGradientBorder(&view, QList<QColor>{Qt::white, Qt::white}, std::nullopt, QRectF(0, 0, 100, 30), 0.5, 2,
                            8);
  // The border is found by its object name, which is also what keeps it apart from a gradient
  // background on the same view.
  const auto borders = view.findChildren<GradientLayerView*>(UIView::kGradientBorderName);
  ASSERT_EQ(borders.size(), 1);
  EXPECT_EQ(borders.first()->lineWidth, 2);
  EXPECT_EQ(borders.first()->geometry(), QRect(0, 0, 100, 30));
  // Qt paints siblings in the order of the children list, so the last one is on top.
  EXPECT_EQ(view.children().last(), borders.first()) << "drawn over the content";
  // The border lies over the content, so it has to let mouse events through or the widgets beneath
  // could not be clicked.
  EXPECT_TRUE(borders.first()->testAttribute(Qt::WA_TransparentForMouseEvents));
  Q_UNUSED(child);
}

TEST(GradientDecorations, BackgroundSitsUnderChildrenAndIsRemovedWithoutColours) {
  QWidget view;
  view.resize(120, 40);
  auto* child = new QLabel("x", &view);
  UIView::setGradientBackground(&view, QList<QColor>{Qt::red, Qt::blue});
  UIView::setGradientBackground(&view, QList<QColor>{Qt::green, Qt::blue});
  auto backgrounds = view.findChildren<GradientLayerView*>(UIView::kGradientBackgroundName);
  ASSERT_EQ(backgrounds.size(), 1);
  // First in the list is painted first. The label was there before the background, so the
  // background must have been moved below it.
  EXPECT_EQ(view.children().first(), backgrounds.first()) << "under every child";
  EXPECT_EQ(backgrounds.first()->geometry(), view.rect());

  QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  view.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  // The left edge shows the second call's green, not the first call's red. The label has no fill
  // of its own and does not cover it.
  EXPECT_TRUE(near(img.pixelColor(0, 20), QColor(Qt::green), 8));

  UIView::setGradientBackground(&view, std::nullopt);
  // The layer must be gone as soon as the call returns; one merely queued for later deletion would
  // still be found among the children.
  EXPECT_TRUE(view.findChildren<GradientLayerView*>(UIView::kGradientBackgroundName).isEmpty());
  Q_UNUSED(child);
}

TEST(AddSubviews, StackCellOrPlainView) {
  QWidget stack;
  // The three parents stand for the three routes: a widget with a layout gets the child in that
  // layout, one with a child named "contentView" passes it on to that child, and a plain one
  // becomes the parent itself.
  auto* box = new QVBoxLayout(&stack);
  QWidget cell;
  auto* content = new QWidget(&cell);
  content->setObjectName("contentView");
  QWidget plain;
  auto* a = new QWidget;
  auto* b = new QWidget;
  auto* c = new QWidget;
  auto* hidden = new QWidget;
  // An explicit hide() before adding must survive the change of parent, while a widget that was
  // not hidden must come out ready to show.
  hidden->hide();
  EXPECT_EQ(UIView::addSubviews(&stack, {a}), &stack);
  UIView::addSubviews(&cell, {b});
  UIView::addSubviews(&plain, {c, hidden});
  EXPECT_EQ(box->indexOf(a), 0);
  EXPECT_EQ(b->parentWidget(), content);
  EXPECT_EQ(c->parentWidget(), &plain);
  // isHidden() is asked rather than isVisible(), because the parents are never shown and
  // isVisible() would be false for both widgets.
  EXPECT_FALSE(c->isHidden());
  EXPECT_TRUE(hidden->isHidden());
}

// ---- attributed text ----------------------------------------------------------------

TEST(WithLineSpacing, StylesTheWholeTextAndKeepsTheParagraph) {
  const platform::AttributedString empty =
      NSAttributedString::withLineSpacing(platform::AttributedString(), QFont(), Qt::white);
  // Empty text stays without runs: no style is attached to nothing, so callers that loop over the
  // runs simply do nothing.
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_TRUE(empty.runs().isEmpty());

  QFont font;
  font.setPixelSize(18);
  platform::ParagraphStyle centred;
  centred.alignment = Qt::AlignHCenter;
  // This run has a colour and a paragraph style but no font, so the styling has to fill in one
  // attribute, overwrite another and keep the alignment.
  platform::AttributedString text("Hello ", {std::nullopt, QColor(Qt::red), centred});
  text.append("<b>world</b>");
  const auto styled = NSAttributedString::withLineSpacing(text, font, Qt::white);
  ASSERT_EQ(styled.runs().size(), 2);
  for (const auto& run : styled.runs()) {
    EXPECT_EQ(run.attributes.font->pixelSize(), 18);
    EXPECT_EQ(*run.attributes.color, QColor(Qt::white));
    // The spacing follows the font size: 18 pixels give 3.6, a fifth of it.
    EXPECT_NEAR(run.attributes.paragraphStyle->lineSpacing, 3.6, 1e-9);
    EXPECT_EQ(run.attributes.paragraphStyle->alignment, Qt::Alignment(Qt::AlignHCenter)) << "kept when none given";
  }
  const auto right = NSAttributedString::withLineSpacing(text, font, Qt::white, Qt::AlignRight);
  // "Hello " takes up indexes 0 to 5, so index 8 falls in the appended part and shows that the
  // given alignment reaches beyond the first run.
  EXPECT_EQ(right.attributesAt(8).paragraphStyle->alignment, Qt::Alignment(Qt::AlignRight));
  // Text is never markup.
  EXPECT_TRUE(styled.toHtml().contains("&lt;b&gt;world&lt;/b&gt;"));
}

// ---- theme ----------------------------------------------------------------------------

TEST(Theme, FontsByTheirNamesAreTheRobotoFaces) {
  const struct {
    QString name;
    int weight;
  } faces[] = {{Theme::kRegular, QFont::Normal},
               {Theme::kMedium, QFont::Medium},
               {Theme::kBold, QFont::Bold},
               {Theme::kBlack, QFont::Black}};
  for (const auto& face : faces) {
    SCOPED_TRACE(face.name.toStdString());
    const QFont font = Theme::font(face.name, 24);
    // QFontInfo describes the font that was really matched, not the one asked for, so a Roboto
    // face that failed to load shows up here as another family or weight.
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), "Roboto");
    EXPECT_EQ(info.weight(), face.weight);
    EXPECT_EQ(info.pixelSize(), 24);
  }
  // The capture begins after the Roboto faces have been requested, so it holds only what the
  // unknown name causes.
  ConsoleCapture console;
  EXPECT_EQ(QFontInfo(Theme::font("Helvetica-Oblique", 12)).weight(), QFont::Normal);
  // Any other name: DejaVu Sans, and a line that names it.
  EXPECT_EQ(QFontInfo(Theme::font("Helvetica-Oblique", 12)).family(), "DejaVu Sans");
  // The unknown name was requested twice and gives two lines, so the message is repeated for each
  // request.
  ASSERT_EQ(console.lines().size(), 2);
  EXPECT_TRUE(console.lines().first().contains("Helvetica-Oblique"));
}

// Chat answers and what the user types hold emoji: they show in colour, where DejaVu Sans
// would give its black-and-white ones (and Roboto none); the rest of the text stays Roboto.
TEST(Theme, EmojiComeFromTheColourFont) {
  if (!QFontDatabase::families().contains("Noto Color Emoji"))
    GTEST_SKIP() << "no colour emoji font: scripts/setup installs fonts-noto-color-emoji";
  // Positions count UTF-16 units: "ok " is 0 to 2, the first emoji is a surrogate pair at 3 and 4,
  // the heart is at 6 with its variation selector at 7, and "12" fills the last two.
  const QString text = QString::fromUtf8("ok \xF0\x9F\x98\x80 \xE2\x9D\xA4\xEF\xB8\x8F 12");  // U+1F600, U+2764 U+FE0F
  QTextLayout layout(text, Theme::font(Theme::kMedium, 18));
  // Glyph runs exist only after a line has been laid out, so one line is created although nothing
  // is drawn.
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const auto familyAt = [&](int from, int length) {
    const QList<QGlyphRun> runs = layout.glyphRuns(from, length);
    // A range split over several fonts returns a count such as "2 runs", which matches no family
    // name and makes the failure readable.
    return runs.size() == 1 ? runs[0].rawFont().familyName() : QStringLiteral("%1 runs").arg(runs.size());
  };
  EXPECT_EQ(familyAt(0, 2), "Roboto");
  EXPECT_EQ(familyAt(3, 2), "Noto Color Emoji");
  // Only the heart itself is asked for; the variation selector after it is left out of the range.
  EXPECT_EQ(familyAt(6, 1), "Noto Color Emoji");
  EXPECT_EQ(familyAt(text.size() - 2, 2), "Roboto");
}

// A label placed inside a button (a check-box row, a title button) draws in its own colour,
// not in the button's text colour.
TEST(Theme, ALabelKeepsItsColourInsideAButton) {
  platform::Button row;
  row.resize(200, 40);
  // U+2588 is a full block, so the text gives wide solid areas of the label's colour instead of
  // thin, mostly blended strokes.
  QLabel* label = Theme::makeLabel(QStringLiteral("\u2588\u2588\u2588\u2588"), Theme::font(Theme::kBold, 30), &row);
  label->setGeometry(0, 0, 200, 40);
  const QImage shot = row.grab().toImage();
  int white = 0;
  // One row of pixels at half the height is enough, since the blocks cross it.
  for (int x = 0; x < shot.width(); ++x)
    if (near(shot.pixelColor(x, 20), Theme::textColor())) ++white;
  // The limit is a loose minimum because the width of the blocks depends on the font that supplies
  // them.
  EXPECT_GT(white, 20);
}

TEST(Theme, AScreenDrawsInTheThemeColours) {
  // Clips without posters: the corner looked at is the screen's own colour, not a clip's.
  platform::ScopedFakeVideoPlayers players;
  auto* guide = new GuidePageVC();
  QWidget* view = guide->view();
  view->resize(390, 844);
  view->show();
  // The carousel's continue button, visible from the start.
  guide->contentView1->hide();
  guide->contentView2->show();
  platform::Button* button = guide->contentView2->button();
  ASSERT_NE(button, nullptr);
  // Pending layout and show events are handled first; the button's geometry and the shot would
  // otherwise be taken before the screen has settled.
  QApplication::processEvents();
  const QImage shot = view->grab().toImage();
  EXPECT_TRUE(near(shot.pixelColor(5, 5), Theme::background()));
  // The gradient ends in the theme's green at the button's right.
  const QPoint buttonRight = button->geometry().center() + QPoint(button->width() / 2 - 3, 0);
  // geometry() is relative to the button's parent, so the point fits the shot only while that
  // parent starts at the view's top left corner. It lies 3 pixels in from the right edge at half
  // height, away from the rounded corners.
  EXPECT_TRUE(near(shot.pixelColor(buttonRight), Theme::themeGradient().last()))
      << shot.pixelColor(buttonRight).name().toStdString() << " at " << buttonRight.x() << "," << buttonRight.y();
  EXPECT_EQ(Theme::themeGreen(), UtilsStore::themeGreenColor());
  EXPECT_EQ(button->titleFont().weight(), QFont::Bold);
  // The guide is deleted while `players` is still in scope, so the fake players are in place for
  // as long as the guide lives.
  delete guide;
}

}  // namespace
