/*
 * Routes edits of a multi-line QPlainTextEdit through ask() before they are made, mostly by way of
 * replaceSelection() and deleteMoving(). What did change is reported by changed(), reached from
 * the textChanged signal for the document and directly from inputMethodEvent() for the
 * composition, which lives in marked_ and markedAt_ outside the document. programmatic_ silences
 * the signal route while setText() or a trial undo step runs. editing_ goes with an
 * application-wide event filter, and losing focus commits the composition before editing ends.
 */
#include "platform/ui/TextView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextBlock>

#include <algorithm>
#include <functional>

namespace platform {

TextView::TextView(QWidget* parent) : QPlainTextEdit(parent) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!programmatic_) changed();
  });
}

// A view destroyed while editing only takes its filter off; the delegate gets no end notice.
TextView::~TextView() {
  if (editing_ && qApp) qApp->removeEventFilter(this);
}

void TextView::setText(const QString& text) {
  // The flag must surround setPlainText(), which emits textChanged before it returns.
  programmatic_ = true;
  setPlainText(text);
  programmatic_ = false;
  viewport()->update();
}

TextRange TextView::markedTextRange() const { return {markedAt_, int(marked_.size())}; }

// With "ab" committed and "xy" composed at 1 this gives "axyb". The position is clamped because
// the text may have become shorter since it was recorded.
QString TextView::fullText() const {
  QString t = text();
  if (!marked_.isEmpty()) t.insert(std::clamp(markedAt_, 0, int(t.size())), marked_);
  return t;
}

// An inactive window gets no focus-in event, so editing is begun here if setFocus() has not done
// so.
void TextView::becomeFirstResponder() {
  setFocus(Qt::OtherFocusReason);
  if (!editing_) beginEditing();
}

bool TextView::resignFirstResponder() {
  if (!editing_ && !hasFocus()) return false;
  const bool wasEditing = editing_;
  // The commit comes before the focus is cleared, so the focus-out handler finds no composition
  // left and the delegate is asked once. finishEditing() is then needed only if no focus-out event
  // came.
  commitMarkedText();
  clearFocus();
  finishEditing();
  return wasEditing;
}

// Without a selection both ends equal the cursor position, which gives a zero length there.
TextRange TextView::selectionRange() const {
  const QTextCursor c = textCursor();
  return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

bool TextView::ask(TextRange range, const QString& replacement) {
  TextViewDelegate* d = delegate_.get();
  return !d || d->shouldChangeTextIn(this, range, replacement);
}

void TextView::changed() {
  viewport()->update();
  if (TextViewDelegate* d = delegate_.get()) d->textViewDidChange(this);
}

bool TextView::replaceSelection(const QString& replacement) {
  if (isReadOnly() || !ask(selectionRange(), replacement)) return false;
  // textCursor() returns a copy, taken after the delegate has answered; the edit goes to the
  // document, and setTextCursor() then moves the view's own cursor behind the new text.
  QTextCursor c = textCursor();
  c.insertText(replacement);
  setTextCursor(c);
  return true;
}

bool TextView::insertTyped(const QString& text) { return replaceSelection(text); }

bool TextView::pasteText(const QString& text) {
  // Pasting nothing over no selection changes nothing, so it is not asked.
  if (text.isEmpty() && !textCursor().hasSelection()) return false;
  return replaceSelection(text);
}

// The range is marked on a copy of the cursor, so a refusal leaves the visible cursor and
// selection alone. An existing selection is deleted as it is, whatever op says.
bool TextView::deleteMoving(QTextCursor::MoveOperation op) {
  if (isReadOnly()) return false;
  QTextCursor c = textCursor();
  if (!c.hasSelection()) {
    c.movePosition(op, QTextCursor::KeepAnchor);
    // At the end of a line the line break goes.
    if (!c.hasSelection() && op == QTextCursor::EndOfLine) c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  }
  if (!c.hasSelection()) return false;
  if (!ask({c.selectionStart(), c.selectionEnd() - c.selectionStart()}, QString())) return false;
  c.removeSelectedText();
  setTextCursor(c);
  return true;
}

// Undo and redo carry no range, so the step is tried, the texts are compared, and the difference
// is what the delegate is asked about.
bool TextView::undoRedo(bool undoing) {
  QTextDocument* doc = document();
  if (isReadOnly() || !(undoing ? doc->isUndoAvailable() : doc->isRedoAvailable())) return false;
  const QString before = text();
  QString after;
  {
    // Look at what the step would give, then step back: the history stays whole.
    programmatic_ = true;
    undoing ? doc->undo() : doc->redo();
    after = doc->toPlainText();
    undoing ? doc->redo() : doc->undo();
    programmatic_ = false;
  }
  if (after != before) {
    const TextChange change = textChange(before, after);
    if (!ask(change.range, change.replacement)) return false;
  }
  // The accepted step runs with programmatic_ off, so textChanged reports it like any other edit.
  undoing ? undo() : redo();
  return true;
}

// Return inserts a line break with any modifiers, as it is tested before the shortcuts. Backspace
// with Ctrl or Alt is left to the branches below it.
void TextView::keyPressEvent(QKeyEvent* e) {
  if (isReadOnly()) {
    QPlainTextEdit::keyPressEvent(e);
    return;
  }
  e->accept();
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    replaceSelection(QStringLiteral("\n"));
  } else if (e->matches(QKeySequence::Paste)) {
    pasteText(QGuiApplication::clipboard()->text());
  } else if (e->matches(QKeySequence::Cut)) {
    if (textCursor().hasSelection() && ask(selectionRange(), QString())) cut();
  } else if (e->matches(QKeySequence::Undo)) {
    undoRedo(true);
  } else if (e->matches(QKeySequence::Redo)) {
    undoRedo(false);
  } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
    deleteMoving(QTextCursor::PreviousCharacter);
  } else if (e->matches(QKeySequence::Delete)) {
    deleteMoving(QTextCursor::NextCharacter);
  } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
    deleteMoving(QTextCursor::PreviousWord);
  } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
    deleteMoving(QTextCursor::EndOfWord);
  } else if (e->matches(QKeySequence::DeleteEndOfLine)) {
    deleteMoving(QTextCursor::EndOfLine);
  } else if (e->key() == Qt::Key_Tab && !tabChangesFocus() && !(e->modifiers() & ~Qt::KeypadModifier)) {
    // Tab is text only while tabChangesFocus() is off; otherwise the key is left to the branches
    // below.
    insertTyped(QStringLiteral("\t"));
  } else if (isTypedText(e->text(), e->modifiers())) {
    insertTyped(e->text());
  } else {
    // Moving, selecting, copying.
    const QString before = text();
    QPlainTextEdit::keyPressEvent(e);
    // Unlike the branches above, nothing is asked or taken back here; the warning tells that the
    // key pressed needs a branch of its own.
    if (text() != before) qWarning("text view: a key changed the text without asking");
  }
}

void TextView::inputMethodEvent(QInputMethodEvent* e) {
  if (isReadOnly()) {
    QPlainTextEdit::inputMethodEvent(e);
    return;
  }
  // An event with an empty commit string still edits when it has a replacement length, so it is
  // asked as a deletion.
  const bool commits = !e->commitString().isEmpty() || e->replacementLength() > 0;
  if (commits) {
    TextRange range = selectionRange();
    if (range.length == 0) {
      const int size = int(text().size());
      // The start counts from the cursor: with the cursor at 4 in a text of 6, a start of -6 is
      // clamped to 0, and the length can then be at most 6.
      const int start = std::clamp(textCursor().position() + e->replacementStart(), 0, size);
      range = {start, std::clamp(e->replacementLength(), 0, size - start)};
    }
    if (!ask(range, e->commitString())) {
      // Refused whole: the composition ends and nothing is inserted.
      QInputMethodEvent end;
      // An empty event removes the composition on display, and reset() drops the one the input
      // method holds.
      QPlainTextEdit::inputMethodEvent(&end);
      marked_.clear();
      if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
      changed();
      return;
    }
  } else if (marked_.isEmpty() && !e->preeditString().isEmpty() && textCursor().hasSelection()) {
    // A composition starting over a selection replaces it: that deletion is asked too.
    if (!ask(selectionRange(), QString())) {
      // Without a selection the composition starts at the cursor and the text that was selected
      // stays.
      QTextCursor c = textCursor();
      c.clearSelection();
      setTextCursor(c);
    }
  }
  QPlainTextEdit::inputMethodEvent(e);
  marked_ = e->preeditString();
  // The document does not contain the composition, so the cursor position is the place in text()
  // where it stands. It is read after the base class has applied any commit, which moves the
  // cursor.
  markedAt_ = textCursor().position();
  changed();
}

// The base class is not called: replaceSelection() does the inserting, and it also turns away a
// read-only view.
void TextView::insertFromMimeData(const QMimeData* source) {
  // Paste from the keys, the menu or the middle button, and drops, all come here with the
  // cursor where the text goes.
  if (!source || !source->hasText()) return;
  replaceSelection(source->text());
}

// Goes through inputMethodEvent() so that the delegate may refuse the text. A read-only view
// returns there early, and marked_ is cleared here instead.
void TextView::commitMarkedText() {
  if (marked_.isEmpty()) return;
  QInputMethodEvent commit;
  commit.setCommitString(marked_);
  inputMethodEvent(&commit);
  marked_.clear();
  if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
}

void TextView::focusInEvent(QFocusEvent* e) {
  QPlainTextEdit::focusInEvent(e);
  if (!editing_) beginEditing();
}

// Losing focus to another window or a popup keeps both the composition and editing; any other
// reason commits first and then ends editing.
void TextView::focusOutEvent(QFocusEvent* e) {
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
    QPlainTextEdit::focusOutEvent(e);
    return;
  }
  commitMarkedText();
  QPlainTextEdit::focusOutEvent(e);
  finishEditing();
}

void TextView::hideEvent(QHideEvent* e) {
  QPlainTextEdit::hideEvent(e);
  // Minimising the window hides the view spontaneously and does not end editing.
  if (!e->spontaneous() && editing_) resignFirstResponder();
}

// The filter is installed on the application because a click elsewhere goes to another widget,
// which this view would not see. The flag is set before the delegate can call back in.
void TextView::beginEditing() {
  editing_ = true;
  qApp->installEventFilter(this);
  if (TextViewDelegate* d = delegate_.get()) d->textViewDidBeginEditing(this);
}

// Safe to call again: after the first call the cleared flag makes it return, so the delegate hears
// of one end.
void TextView::finishEditing() {
  if (!editing_) return;
  editing_ = false;
  qApp->removeEventFilter(this);
  if (TextViewDelegate* d = delegate_.get()) d->textViewDidEndEditing(this);
}

bool TextView::eventFilter(QObject* watched, QEvent* e) {
  if (editing_ && e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // Clicks on the viewport or scroll bars are inside the view and are let through, as are clicks
    // in other windows.
    if (w != this && !isAncestorOf(w) && w->window() == window()) resignFirstResponder();
  }
  return QPlainTextEdit::eventFilter(watched, e);
}

// Paste is not rewired, because the standard action ends in insertFromMimeData(), which asks. The
// other editing actions would reach the document directly.
void TextView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu(e->pos());
  rewireMenuAction(menu, "edit-undo", [this] { undoRedo(true); });
  rewireMenuAction(menu, "edit-redo", [this] { undoRedo(false); });
  rewireMenuAction(menu, "edit-cut", [this] {
    if (textCursor().hasSelection() && ask(selectionRange(), QString())) cut();
  });
  rewireMenuAction(menu, "edit-delete", [this] {
    if (textCursor().hasSelection()) replaceSelection(QString());
  });
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

void TextView::dropEvent(QDropEvent* e) {
  // Moving a selection inside the view would remove it unasked: only copies come in.
  if (e->source() == this || e->source() == viewport()) {
    e->ignore();
    return;
  }
  // A copy leaves the source's text in place. The base class then puts the cursor at the drop
  // point and calls insertFromMimeData(), where the delegate is asked.
  e->setDropAction(Qt::CopyAction);
  QPlainTextEdit::dropEvent(e);
}

}  // namespace platform
