// One word of a megabyte, as the service may send for a chat answer, a tool name or a
// category, laid out by the text label at a chat bubble's text width: a step sets the word
// (one of two, so each step lays out afresh) and measures it. The floor, measured in the
// same run, lays out with QTextLayout as many characters of ordinary words as the label
// lays out of any text. The goal is a step within 2x of the floor: the word must cost what
// its lines cost. Laid out whole, the word took 2.9 s at 100 KB and 89 s at 1 MB.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextLayout>

#include "Common/View/Theme.h"
#include "platform/ui/TextLabel.h"
#include "support/FloorRatio.h"
#include "support/TemporaryHome.h"

namespace {

constexpr qreal kWidth = 390 - 2 * 20 - 2 * 15;  // the chat bubble's text

QString repeatedTo(const QString& unit, qsizetype size) {
  QString text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  text.truncate(size);
  return text;
}

void BM_Floor(benchmark::State& state) {
  const QFont font = Theme::font(Theme::kMedium, 18);
  const QString text = repeatedTo(QStringLiteral("ordinary words of a long answer, "), platform::kMostLaidOut);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  floorratio::timed(state, floorratio::kFloor, 0, [&] {
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(kWidth);
      line.setPosition({0, y});
      y += line.height();
    }
    layout.endLayout();
    benchmark::DoNotOptimize(y);
  });
}

void BM_Word(benchmark::State& state) {
  const QString words[] = {repeatedTo(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), 1000000),
                           repeatedTo(QStringLiteral("zyxwvutsrqponmlkjihgfedcba"), 1000000)};
  platform::TextLabel label;
  label.setFont(Theme::font(Theme::kMedium, 18));
  int turn = 0;
  floorratio::timed(state, "word", 0, [&] {
    label.setText(words[turn ^= 1]);
    benchmark::DoNotOptimize(label.sizeThatFits(kWidth));
  });
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Word)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TemporaryHome home;
  QApplication app(argc, argv);
  Theme::registerFonts();
  if (!floorratio::runBenchmarks(argc, argv)) return 1;
  floorratio::printRatio("A one-word text of 1 MB laid out by the label", "word",
                         "laying out as many characters of ordinary words", 2.0);
  return 0;
}
