// One streamed piece on the loaded chat: a plain block adding 20 characters to the
// 1,000-character answer that ends a 500-message conversation, with that answer's row in
// view. A step is the piece through the stream handler, the view model's chunk step and the
// screen's refresh of the last row, to a settled layout; nothing is painted. The floor,
// measured in the same run, lays out the answer's text alone (the same 1,020 characters)
// at the bubble's text width with QTextLayout. The goal is a step within 2x of the floor:
// laying out the conversation again per piece fails it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextLayout>

#include <cstdio>
#include <memory>

#include "Common/View/Theme.h"
#include "Core/DebugLog.h"
#include "Module/ChatBot/ChatBotViewController.h"
#include "Module/ChatBot/View/ChatBotMessageCells.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ChatStreams.h"
#include "support/FloorRatio.h"
#include "support/TemporaryHome.h"

namespace {

constexpr int kMessages = 500;
constexpr int kAnswer = 1000;
// Two pieces of 20 characters taken in turn, so that every step shows a text the label has
// not laid out just before.
const QByteArray kPieces[] = {"{\"data\":\"twenty characters...\"}\n\n", "{\"data\":\" and twenty more ...\"}\n\n"};

QString answerText() {
  QString text;
  while (text.size() < kAnswer) text += QStringLiteral("the answer goes on, ");
  return text.left(kAnswer);
}

struct LoadedChat {
  std::unique_ptr<platform::Window> window;
  ChatBotViewController* chat = nullptr;
  ChatStreams streams;
  std::shared_ptr<ChatBotMessageModel> answer;

  LoadedChat() {
    {
      // The stored conversation, its last two messages to come from the question below.
      ChatBotViewModel stored;
      stored.messageList.clear();
      for (int i = 0; i < kMessages - 2; ++i)
        stored.messageList << ChatBotMessageModel::make(i % 2 ? MessageType::bot : MessageType::user,
                                                        QStringLiteral("message %1, ").arg(i).repeated(i % 5 + 1));
      stored.saveStore();
    }
    window = std::make_unique<platform::Window>();
    auto* root = new platform::ViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    chat = new ChatBotViewController;
    root->present(chat, false);
    QCoreApplication::processEvents();
    chat->editViewDidSend(QStringLiteral("Tell me everything"));
    streams.piece("{\"data\":\"" + answerText().toUtf8() + "\"}\n\n");
    chat->tableView()->layoutIfNeeded();
    answer = chat->viewModel()->currentModel;
  }
  int rows() { return chat->tableView()->numberOfItemsInSection(0); }
  bool answerInView() {
    return chat->tableView()->indexPathsForVisibleItems().contains(platform::IndexPath{0, rows() - 1});
  }
};

LoadedChat& loaded() {
  static LoadedChat* chat = new LoadedChat;  // lives to the end of the run
  return *chat;
}

void BM_Floor(benchmark::State& state) {
  ChatBotReciveMessageTableViewCell cell;
  const QFont font = cell.messageLabel()->font();
  const qreal width = 390 - 2 * 20 - 2 * 15;
  const QString text = answerText() + QStringLiteral("twenty characters...");
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  floorratio::timed(state, floorratio::kFloor, 0, [&] {
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition({0, y});
      y += line.height();
    }
    layout.endLayout();
    benchmark::DoNotOptimize(y);
  });
}

void BM_Piece(benchmark::State& state) {
  LoadedChat& chat = loaded();
  if (chat.rows() != kMessages || !chat.answer || !chat.answerInView()) {
    state.SkipWithError("the chat did not load with its answer in view");
    return;
  }
  const QString base = answerText();
  int turn = 0;
  floorratio::timed(state, "piece", 0, [&] {
    chat.answer->message = base;  // the same answer each time: 1,000 characters, then 1,020
    // The piece as the session hands it over, and the main-queue calls it makes; the
    // window's paint requests stay pending (nothing is painted).
    ChatStreams::Sent& sent = chat.streams.sent.last();
    sent.handler->didReceiveData(sent.stream, kPieces[turn ^= 1]);
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    chat.chat->tableView()->layoutIfNeeded();
  });
  if (chat.answer->message.size() != kAnswer + 20 || !chat.answerInView())
    state.SkipWithError("the piece did not land in the answer on screen");
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Piece)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  TemporaryHome home;
  QApplication app(argc, argv);
  Theme::registerFonts();
  setDebugSinkForTesting([](const QString&) {});
  if (!floorratio::runBenchmarks(argc, argv)) return 1;
  floorratio::printRatio("One 20-character piece on a 1,000-character answer of 500 messages", "piece",
                         "laying out the answer's text alone", 2.0);
  return 0;
}
