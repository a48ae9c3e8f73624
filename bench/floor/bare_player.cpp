// A floor of the main-screen benchmark: a bare phone-sized window with one player of ours
// playing the main screen's first banner clip over and over, muted, in a view of the
// banner's size, and nothing else. It says "playing" on standard output once the first
// frame has been painted, then "rest-begin" after `--settle-ms`, and "rest-end <gap> <cpu>"
// after `--rest-ms` more: the longest gap of a 1 ms timer on the main thread during the
// rest and the most main-thread CPU inside one gap, in milliseconds. It runs until killed.

#include <QApplication>
#include <QCommandLineParser>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "platform/media/VideoPlayer.h"
#include "support/MainThreadProbe.h"
#include "support/TourLines.h"

int main(int argc, char** argv) {
  platform::selectMediaBackend();
  QApplication app(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption settle(QStringLiteral("settle-ms"), QString(), QStringLiteral("ms"), QStringLiteral("2000"));
  const QCommandLineOption rest(QStringLiteral("rest-ms"), QString(), QStringLiteral("ms"), QStringLiteral("20000"));
  parser.addOptions({settle, rest});
  parser.process(app);

  QWidget window;
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::black);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.resize(390, 844);
  // As the main screen's header: the clips' 1178:1374 aspect across the screen's width.
  auto* view = new platform::VideoPlayerView(&window);
  view->setGeometry(0, 0, 390, 390 * 1374 / 1178);
  std::unique_ptr<platform::VideoPlayer> player = platform::VideoPlayer::make(QStringLiteral(":/videos/index_banner1.mp4"));
  player->setMuted(true);
  QObject::connect(player.get(), &platform::VideoPlayer::playedToEnd, player.get(), [&player] {
    player->seek(0);
    player->play();
  });
  view->setPlayer(player.get());
  window.show();
  player->play();

  std::unique_ptr<MainThreadProbe> probe;
  QObject::connect(player.get(), &platform::VideoPlayer::frameChanged, &window, [&] {
    static bool told = false;
    if (told) return;
    told = true;
    // Once the frame has been painted.
    QTimer::singleShot(0, &window, [&] {
      tour::say("playing");
      QTimer::singleShot(parser.value(settle).toInt(), &window, [&] {
        tour::say("rest-begin");
        probe = std::make_unique<MainThreadProbe>();
        QTimer::singleShot(parser.value(rest).toInt(), &window, [&] {
          probe->stop();
          tour::sayProbe("rest-end", *probe);
        });
      });
    });
  });
  return app.exec();
}
