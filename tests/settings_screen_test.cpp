// The settings screen: its section headers, the profile card (gender and occupation), the
// rows and the footer.
#include <gtest/gtest.h>

#include <QLabel>

#include "Common/View/Theme.h"
#include "Module/Setting/view/SettingsHeaderReusableView.h"

TEST(SettingsHeaderTest, TitleSitsAboveTheBottomMarginAsPlainText) {
  SettingsHeaderReusableView header;
  header.resize(390, 71);
  header.show();
  QLabel* title = header.tvTitle();
  EXPECT_TRUE(title->text().isEmpty());
  EXPECT_EQ(title->textFormat(), Qt::PlainText);
  EXPECT_EQ(title->font().pixelSize(), 18);
  EXPECT_EQ(title->font().weight(), QFont::Bold);
  EXPECT_EQ(title->palette().color(QPalette::WindowText), Theme::textColor(0.5));
  EXPECT_EQ(title->x(), 25);
  EXPECT_EQ(title->geometry().bottom() + 1, 71 - 20);

  // A taller header keeps the title on its bottom margin.
  header.resize(390, 120);
  EXPECT_EQ(title->geometry().bottom() + 1, 120 - 20);

  title->setText(QStringLiteral("<b>12/01/2026</b>"));
  EXPECT_EQ(title->text(), QStringLiteral("<b>12/01/2026</b>"));
  header.prepareForReuse();
  EXPECT_TRUE(title->text().isEmpty());
}

