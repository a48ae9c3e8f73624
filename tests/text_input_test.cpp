// The editable text controls: the delegate is asked before every change with the range
// and the replacement, a refused change is not made, a composition is reported apart, and
// the grapheme count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

#include "platform/ui/TextEditing.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using platform::TextRange;

namespace {

// Each of these strings is one character to the reader but several UTF-16 units: the family is
// four emoji and three joiners, 11 units; the flag and the skin tone are two surrogate pairs each,
// 4 units; the accented letter is 2.
const QString kFamily = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
const QString kFlag = QString::fromUtf8("\U0001F1EB\U0001F1F7");
const QString kSkinTone = QString::fromUtf8("\U0001F44D\U0001F3FD");
const QString kAccented = QString::fromUtf8("e\u0301");

struct Asked {
  TextRange range;
  QString replacement;
};

// Notes the question before answering it, so refused changes are recorded too. Tests flip allow
// halfway to compare both answers on the same control.
class RecordingFieldDelegate : public platform::TextFieldDelegate {
 public:
  bool shouldChangeCharactersIn(platform::TextField*, TextRange range, const QString& replacement) override {
    asked.append({range, replacement});
    return allow;
  }
  QList<Asked> asked;
  bool allow = true;
};

// Also counts the reported changes, which lets a test tell a question asked from a change made.
class RecordingViewDelegate : public platform::TextViewDelegate {
 public:
  bool shouldChangeTextIn(platform::TextView*, TextRange range, const QString& replacement) override {
    asked.append({range, replacement});
    return allow;
  }
  void textViewDidChange(platform::TextView*) override { ++changes; }
  QList<Asked> asked;
  bool allow = true;
  int changes = 0;
};

// Sends preedit text without a commit string, as an input method does while the user is still
// composing.
void compose(QWidget* w, const QString& preedit) {
  QInputMethodEvent e(preedit, {});
  QApplication::sendEvent(w, &e);
}

// The event has an empty preedit, so it ends the composition as well as delivering the text.
void commit(QWidget* w, const QString& text) {
  QInputMethodEvent e;
  e.setCommitString(text);
  QApplication::sendEvent(w, &e);
}

}  // namespace

// The mixed row shows the difference to size(): "a", family, flag, accented letter and "z" are 19
// UTF-16 units but count as 5.
TEST(GraphemeCountTest, UserPerceivedCharactersCountOnce) {
  const struct {
    QString text;
    int count;
  } cases[] = {{"", 0}, {"abc", 3}, {kFamily, 1}, {kFlag, 1}, {kSkinTone, 1}, {kAccented, 1},
               {"a" + kFamily + kFlag + kAccented + "z", 5},
               // Qt 6.4 alone splits a flag that follows an emoji.
               {kFamily + kFlag, 2}, {QString::fromUtf8("\U0001F600") + kFlag + kFlag, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(platform::graphemeCount(c.text), c.count);
  }
  // A range is a start and a length: {1, 3} takes "ell" out of "hello", and "h" + "ipp" + "o"
  // gives "hippo".
  EXPECT_EQ(platform::replacingCharacters("hello", {1, 3}, "ipp"), "hippo");
  // A range beyond the end is clamped: start 5 in a text of two appends.
  EXPECT_EQ(platform::replacingCharacters("hi", {5, 9}, "!"), "hi!");
}

TEST(TextFieldTest, EveryUserChangeIsAskedWithItsRangeAndARefusalChangesNothing) {
  platform::TextField field;
  RecordingFieldDelegate d;
  field.setDelegate(&d);
  field.setText("abc");
  field.setCursorPosition(1);

  QTest::keyClicks(&field, "X");
  EXPECT_EQ(field.text(), "aXbc");
  QGuiApplication::clipboard()->setText("PQ");
  // Selects "aX", so the paste is asked as one replacement of {0, 2} and not as a deletion
  // followed by an insertion.
  field.setSelection(0, 2);
  QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "PQbc");
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), "Pbc");
  field.setCursorPosition(0);
  QTest::keyClick(&field, Qt::Key_Delete);
  EXPECT_EQ(field.text(), "bc");
  // Four keys, four questions: setText(), setCursorPosition() and setSelection() are the program's
  // own doing and are not asked.
  ASSERT_EQ(d.asked.size(), 4);
  EXPECT_EQ(d.asked[0].range, (TextRange{1, 0}));
  EXPECT_EQ(d.asked[0].replacement, "X");
  EXPECT_EQ(d.asked[1].range, (TextRange{0, 2}));
  EXPECT_EQ(d.asked[1].replacement, "PQ");
  // Backspace names the character before the cursor: after "PQ" the cursor is at 2, so the range
  // is {1, 1}. Delete, at cursor 0, names the one after it, {0, 1}.
  EXPECT_EQ(d.asked[2].range, (TextRange{1, 1}));
  EXPECT_EQ(d.asked[2].replacement, "");
  EXPECT_EQ(d.asked[3].range, (TextRange{0, 1}));

  // Refused: typing, paste, deletion, undo and a commit leave the text as it was.
  d.allow = false;
  QTest::keyClicks(&field, "Z");
  QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(&field, Qt::Key_Delete);
  QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
  compose(&field, "ni");
  // The composition appears although changes are refused, because the delegate is only asked at
  // the commit. The refused commit must still clear it.
  EXPECT_EQ(field.markedText(), "ni");
  commit(&field, "你");
  EXPECT_EQ(field.text(), "bc");
  EXPECT_TRUE(field.markedText().isEmpty());

  // Undo is asked too, and the history survives the look-ahead.
  d.allow = true;
  d.asked.clear();
  // The refused Ctrl+Z above must not have used up a step: this one still takes back the last
  // deletion, "bc" to "Pbc".
  QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(d.asked.size(), 1);
  EXPECT_EQ(field.text(), "Pbc");
}

TEST(TextFieldTest, CompositionIsReportedApartAndCommittedThroughTheCheck) {
  QWidget window;
  auto* field = new platform::TextField(&window);
  // Exists only to take the focus away from the first field later.
  auto* other = new platform::TextField(&window);
  RecordingFieldDelegate d;
  field->setDelegate(&d);
  window.show();
  QApplication::setActiveWindow(&window);
  field->becomeFirstResponder();
  ASSERT_TRUE(field->isEditing());

  compose(field, "ka");
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->markedText(), "ka");
  EXPECT_TRUE(d.asked.isEmpty());

  // Switching to another program keeps editing and the composition.
  QWidget elsewhere;
  elsewhere.show();
  QApplication::setActiveWindow(&elsewhere);
  EXPECT_TRUE(field->isEditing());
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(field->isEditing());

  // Giving up the keyboard commits the composition, asked first.
  other->setFocus();
  EXPECT_FALSE(field->isEditing());
  ASSERT_EQ(d.asked.size(), 1);
  // The composition was never part of the text, so its commit is an insertion at 0 that replaces
  // nothing.
  EXPECT_EQ(d.asked[0].range, (TextRange{0, 0}));
  EXPECT_EQ(d.asked[0].replacement, "ka");
  EXPECT_EQ(field->text(), "ka");
  EXPECT_TRUE(field->markedText().isEmpty());
}

TEST(TextViewTest, ReturnPasteAndCommitsAreAskedAndTheCompositionIsNotText) {
  platform::TextView view;
  RecordingViewDelegate d;
  view.setDelegate(&d);
  view.setText("ab");
  EXPECT_EQ(d.changes, 0);  // the program's own text is not a change
  // Puts the cursor at the end, so Return is asked at {2, 0}.
  QTextCursor c = view.textCursor();
  c.setPosition(2);
  view.setTextCursor(c);

  QTest::keyClick(&view, Qt::Key_Return);
  ASSERT_EQ(d.asked.size(), 1);
  EXPECT_EQ(d.asked[0].range, (TextRange{2, 0}));
  EXPECT_EQ(d.asked[0].replacement, "\n");
  EXPECT_EQ(view.text(), "ab\n");

  QGuiApplication::clipboard()->setText("cd");
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(view.text(), "ab\ncd");
  // The line feed counts as one character, so the paste starts at 3.
  EXPECT_EQ(d.asked[1].range, (TextRange{3, 0}));

  compose(&view, "xy");
  EXPECT_EQ(view.text(), "ab\ncd");
  EXPECT_EQ(view.markedText(), "xy");
  EXPECT_EQ(view.fullText(), "ab\ncdxy");
  // The marked range is counted in fullText(): it starts after the five characters of "ab\ncd" and
  // covers the two being composed.
  EXPECT_EQ(view.markedTextRange(), (TextRange{5, 2}));

  d.allow = false;
  commit(&view, "XY");
  EXPECT_EQ(view.text(), "ab\ncd");
  EXPECT_TRUE(view.markedText().isEmpty());
  QTest::keyClick(&view, Qt::Key_Backspace);
  QTest::keyClicks(&view, "q");
  EXPECT_EQ(view.text(), "ab\ncd");
  // Return, paste, the commit, Backspace and "q". The last three were refused but still asked;
  // composing "xy" was not.
  EXPECT_EQ(d.asked.size(), 5);
  EXPECT_GE(d.changes, 4);
}
