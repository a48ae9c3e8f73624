// Pictures of the history screens for a developer to look at: with PELLORA_SHOT_DIR set,
// the history (edit mode off and on) and a detail screen over a few stored records are
// grabbed into PNG files there. Without it the test has nothing to do.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "Common/View/Theme.h"
#include "Module/History/HistoryImageDetailViewController.h"
#include "platform/ui/AnimatedImageView.h"
#include "Module/History/HistoryPhotosViewController.h"
#include "Module/History/HistoryViewController.h"
#include "Module/History/View/HistoryPhotoCell.h"
#include "platform/ui/ImageView.h"
#include "support/HistoryFixture.h"

namespace {

class HistoryShots : public HistoryFixture {};

// The hue has to lie between 0 and 359, the range QColor::fromHsv takes. The two hues derived from
// it wrap with % 360, but the argument itself does not. The caller stays inside: i * 50 reaches
// 300 at most, where hue + 120 becomes 60.
QImage scene(int hue) {
  QImage img(600, 800, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 600, 800);
  g.setColorAt(0, QColor::fromHsv(hue, 150, 240));
  g.setColorAt(1, QColor::fromHsv((hue + 120) % 360, 200, 90));
  p.fillRect(img.rect(), g);
  p.setBrush(QColor::fromHsv((hue + 60) % 360, 80, 250));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(300, 330), 150, 190);
  return img;
}

TEST_F(HistoryShots, GrabsTheScreens) {
  const QString out = qEnvironmentVariable("PELLORA_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "PELLORA_SHOT_DIR not set";
  QDir().mkpath(out);
  Theme::registerFonts();
  const QDateTime now = QDateTime::currentDateTime();
  const ResultType kinds[] = {ResultType::faceSwap, ResultType::aiBaby, ResultType::ageChanger};
  QList<std::shared_ptr<ImageHistory>> records;
  for (int i = 0; i < 7; ++i) {
    // Dates go back a day after three records and ten minutes with each one. Record 4 is thus a
    // day and 40 minutes old, of the second kind and without a size, while the odd ones carry
    // size_3_4.
    const auto r = add(now.addDays(-(i / 3)).addSecs(-i * 600), kinds[i % 3], Qt::black,
                       i % 2 ? std::optional<SizeType>(SizeType::size_3_4) : std::nullopt);
    scene(i * 50).save(history_.fake.picturePath(r->imageName), "PNG");
    records << r;
  }
  auto* vc = new HistoryPhotosViewController;
  nav_->pushViewController(vc, false);
  vc->view();
  // One call spends 40 rounds of 50 ms, two seconds of virtual time, with runs of the event loop
  // between them, so timers on the fake clock and work queued in Qt both get their turn before a
  // grab.
  const auto settle = [this] {
    for (int i = 0; i < 40; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      time_.scheduler.advance(50);
    }
  };
  const bool ok = until([&] {
    for (auto* c : vc->viewControllers()[0]->collectionView()->findChildren<HistoryPhotoCell*>())
      if (c->isVisible() && c->thumbnailImageView()->image().isNull()) return false;
    return true;
  });
  EXPECT_TRUE(ok);
  settle();
  window_->grab().save(out + "/history.png");
  vc->onEdit();
  // The marks go straight onto the shared records, with no tap passing through the screen, so
  // checkEnable() is called by hand before the grab.
  records[0]->isSelected = true;
  records[3]->isSelected = true;
  vc->checkEnable();
  settle();
  window_->grab().save(out + "/history-edit.png");
  vc->onBack();
  auto* detail = new HistoryImageDetailViewController(records[1]);
  nav_->pushViewController(detail, false);
  detail->view();
  EXPECT_TRUE(until([&] { return !detail->imageView()->image().isNull(); }));
  settle();
  window_->grab().save(out + "/history-detail.png");
}

}  // namespace
