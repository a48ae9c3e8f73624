/*
 * Offers the text controls stateless helpers for computing and comparing edits, judging key input,
 * counting characters, redirecting menu actions and ending editing. replacingCharacters() and
 * textChange() fit together: applying the change found to the earlier text gives the later one.
 * Their positions are QString indexes, while graphemeCount() steps by whole code points.
 */
#include "platform/ui/TextEditing.h"

#include <QAction>
#include <QMenu>
#include <QTextBoundaryFinder>
#include <QWidget>

#include <algorithm>

#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace platform {

QString replacingCharacters(const QString& text, TextRange range, const QString& replacement) {
  // For a text of 5 units, location 3 with length 10 becomes 3 and 2, and location 9 becomes 5 and
  // 0, which appends.
  const int start = std::clamp(range.location, 0, int(text.size()));
  const int length = std::clamp(range.length, 0, int(text.size()) - start);
  QString result = text;
  result.replace(start, length, replacement);
  return result;
}

TextChange textChange(const QString& before, const QString& after) {
  const int shorter = int(std::min(before.size(), after.size()));
  int prefix = 0;
  while (prefix < shorter && before.at(prefix) == after.at(prefix)) ++prefix;
  int suffix = 0;
  // The suffix may not overlap the prefix. From "aa" to "aaa" the prefix takes 2, leaving no
  // suffix, so the change inserts "a" at 2; without the limit the length would be -2.
  while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
    ++suffix;
  return {{prefix, int(before.size()) - prefix - suffix}, after.mid(prefix, after.size() - prefix - suffix)};
}

bool isTypedText(const QString& text, Qt::KeyboardModifiers modifiers) {
  if (text.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) return false;
  // Backspace, Return and Tab arrive as control characters and are refused here.
  for (const char32_t c : text.toUcs4())
    if (QChar::category(c) == QChar::Other_Control) return false;
  return true;
}

namespace {

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// The code point ending just before `pos` (a surrogate pair read whole).
char32_t codePointBefore(const QString& text, qsizetype pos, qsizetype* start) {
  // Needs pos to be at least 1. A low surrogate without its partner is returned as it stands.
  const QChar low = text.at(pos - 1);
  if (low.isLowSurrogate() && pos >= 2 && text.at(pos - 2).isHighSurrogate()) {
    *start = pos - 2;
    return QChar::surrogateToUcs4(text.at(pos - 2), low);
  }
  *start = pos - 1;
  return low.unicode();
}

char32_t codePointAt(const QString& text, qsizetype pos) {
  const QChar high = text.at(pos);
  if (high.isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate())
    return QChar::surrogateToUcs4(high, text.at(pos + 1));
  return high.unicode();
}

// Whether `pos`, between two regional indicators, is a boundary: flags pair indicators
// from the start of their run, so only after an even number of them.
bool isFlagBoundary(const QString& text, qsizetype pos) {
  // In a run of four indicators, the position after the second has 2 before it and is a boundary;
  // the one after the first has 1 and is not.
  int run = 0;
  for (qsizetype at = pos; at > 0;) {
    qsizetype start = 0;
    if (!isRegionalIndicator(codePointBefore(text, at, &start))) break;
    ++run;
    at = start;
  }
  return run % 2 == 0;
}

}  // namespace

int graphemeCount(const QString& text) {
  if (text.isEmpty()) return 0;
  // Qt 6.4 pairs regional indicators wrongly after an emoji (a flag there splits in two):
  // between two indicators the pairing decides, everywhere else Qt's boundaries hold.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  for (qsizetype at = 0; at < text.size();) {
    const char32_t c = codePointAt(text, at);
    const qsizetype next = at + (QChar::requiresSurrogates(c) ? 2 : 1);
    // The last code point always closes a cluster, so it counts without a boundary test.
    if (next >= text.size()) {
      ++count;
      break;
    }
    const bool between = isRegionalIndicator(c) && isRegionalIndicator(codePointAt(text, next));
    bool boundary = false;
    if (between) {
      boundary = isFlagBoundary(text, next);
    } else {
      finder.setPosition(next);
      boundary = finder.isAtBoundary();
    }
    if (boundary) ++count;
    at = next;
  }
  return count;
}

void rewireMenuAction(QMenu* menu, const char* name, std::function<void()> fn) {
  for (QAction* action : menu->actions()) {
    if (action->objectName() != QLatin1String(name)) continue;
    // Drops every receiver of the signal, the built-in edit included, so that fn alone runs. The
    // menu is the new connection's context, which ends it with the menu.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, menu, [fn] { fn(); });
  }
}

bool endEditing(QWidget* root) {
  if (!root) return false;
  QWidget* focus = root->window()->focusWidget();
  if (!focus || (focus != root && !root->isAncestorOf(focus))) return false;
  if (auto* field = qobject_cast<TextField*>(focus)) return field->resignFirstResponder();
  if (auto* view = qobject_cast<TextView*>(focus)) return view->resignFirstResponder();
  // Another kind of widget loses focus too, but the result is false because no text control was
  // being edited.
  focus->clearFocus();
  return false;
}

}  // namespace platform
