/*
 * Puts an edit to the delegate before QLineEdit carries it out: the key, menu, mouse, drop and
 * input method handlers work out a range and a replacement, pass them to ask(), and change the
 * text only on a yes. Keys without a branch of their own go through checked(), which lets the
 * change happen, takes it back and then asks. Two members tie the handlers together: marked_
 * follows the composition, and editing_ is switched along with an application-wide event filter.
 * Giving up focus commits the composition before editing ends, so the delegate gets that question
 * before the end notice.
 */
#include "platform/ui/TextField.h"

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

#include <algorithm>
#include <functional>

namespace platform {

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textEdited, this, &TextField::editingChanged);
}

// Only the filter is taken off here; finishEditing() is not called, so a field destroyed while
// editing sends no end notice.
TextField::~TextField() {
  if (editing_ && qApp) qApp->removeEventFilter(this);
}

// In an active window setFocus() leads to focusInEvent(), which begins editing. Without one no
// focus-in event comes, so editing begins here; the editing_ test keeps it from beginning twice.
void TextField::becomeFirstResponder() {
  setFocus(Qt::OtherFocusReason);
  if (!editing_) beginEditing();
}

bool TextField::resignFirstResponder() {
  if (!editing_ && !hasFocus()) return false;
  // Read before clearFocus(), because the focus-out event it causes runs finishEditing() and
  // resets editing_.
  const bool wasEditing = editing_;
  commitMarkedText();
  clearFocus();
  // Without an active window no focus-out event comes: end here.
  finishEditing();
  return wasEditing;
}

// With "bc" selected in "abcd" this gives {1, 2}; with no selection it is an empty range at the
// cursor.
TextRange TextField::selectionRange() const {
  if (hasSelectedText()) return {selectionStart(), int(selectionLength())};
  return {cursorPosition(), 0};
}

// A field without a delegate accepts every change.
bool TextField::ask(TextRange range, const QString& replacement) {
  TextFieldDelegate* d = delegate_.get();
  return !d || d->shouldChangeCharactersIn(const_cast<TextField*>(this), range, replacement);
}

// insert() replaces the selection as it stands when the delegate returns. A read-only field
// refuses without asking.
bool TextField::replaceSelection(const QString& replacement) {
  if (isReadOnly()) return false;
  if (!ask(selectionRange(), replacement)) return false;
  insert(replacement);
  return true;
}

bool TextField::pasteText(const QString& text) {
  // An empty paste matters only over a selection, which it deletes; otherwise nothing would change
  // and the delegate is not bothered.
  if (text.isEmpty() && !hasSelectedText()) return false;
  return replaceSelection(text);
}

bool TextField::insertTyped(const QString& text) { return replaceSelection(text); }

// The range is found by really selecting it: for Backspace at the end of "abc", select() marks {2,
// 1}, that range is asked with an empty replacement, and del() removes it. At the start of the
// text nothing gets selected, so it returns false without asking.
template <class Select>
bool TextField::deleteSelecting(Select select) {
  if (isReadOnly()) return false;
  const int cursor = cursorPosition();
  if (!hasSelectedText()) select();
  if (!hasSelectedText()) return false;
  if (!ask(selectionRange(), QString())) {
    // Setting the cursor also drops the selection that was made only to find the range.
    setCursorPosition(cursor);
    return false;
  }
  del();
  return true;
}

// A step that leaves the text as it was is taken without asking, since there is no range to
// report.
bool TextField::undoRedo(bool undoing) {
  if (isReadOnly() || !(undoing ? isUndoAvailable() : isRedoAvailable())) return false;
  const QString before = text();
  QString after;
  {
    // Look at what the step would give, then step back: the field's history stays whole.
    QSignalBlocker block(this);
    undoing ? undo() : redo();
    after = text();
    undoing ? redo() : undo();
  }
  if (after != before) {
    const TextChange change = textChange(before, after);
    if (!ask(change.range, change.replacement)) return false;
  }
  undoing ? undo() : redo();
  return true;
}

// Here the range is not known in advance, so op() runs first and textChange() derives it from the
// texts before and after. The old text is back in place when the delegate is asked, because the
// range refers to the present text().
template <class Op>
void TextField::checked(Op op) {
  const QString before = text();
  const int cursor = cursorPosition();
  op();
  const QString after = text();
  if (after == before) return;
  // Kept now, since putting the old text back moves the cursor.
  const int cursorAfter = cursorPosition();
  const TextChange change = textChange(before, after);
  {
    QSignalBlocker block(this);
    setText(before);
    setCursorPosition(cursor);
  }
  if (!ask(change.range, change.replacement)) return;
  {
    QSignalBlocker block(this);
    setText(after);
    setCursorPosition(cursorAfter);
  }
  // setText() does not emit textEdited, so an accepted change is announced by hand, which also
  // raises editingChanged().
  emit textEdited(after);
}

// The order of the branches matters: Return is handled before anything can insert it, and typed
// text is tried only after the editing shortcuts. Backspace is taken here with at most Shift or
// the keypad modifier, so Ctrl+Backspace falls through to the word deletion where the platform
// binds it so.
void TextField::keyPressEvent(QKeyEvent* e) {
  if (isReadOnly()) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  e->accept();
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (TextFieldDelegate* d = delegate_.get()) d->textFieldShouldReturn(this);
    return;
  }
  if (e->matches(QKeySequence::Paste)) {
    pasteText(QGuiApplication::clipboard()->text());
  } else if (e->matches(QKeySequence::Cut)) {
    if (hasSelectedText() && ask(selectionRange(), QString())) cut();
  } else if (e->matches(QKeySequence::Undo)) {
    undoRedo(true);
  } else if (e->matches(QKeySequence::Redo)) {
    undoRedo(false);
  } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
    deleteSelecting([this] { cursorBackward(true, 1); });
  } else if (e->matches(QKeySequence::Delete)) {
    deleteSelecting([this] { cursorForward(true, 1); });
  } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
    deleteSelecting([this] { cursorWordBackward(true); });
  } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
    deleteSelecting([this] { cursorWordForward(true); });
  } else if (e->matches(QKeySequence::DeleteEndOfLine)) {
    deleteSelecting([this] { end(true); });
  } else if (e->matches(QKeySequence::DeleteCompleteLine)) {
    deleteSelecting([this] { selectAll(); });
  } else if (isTypedText(e->text(), e->modifiers())) {
    insertTyped(e->text());
  } else {
    // Moving, selecting, copying; anything else that edits is asked after the fact.
    checked([&] { QLineEdit::keyPressEvent(e); });
  }
}

void TextField::inputMethodEvent(QInputMethodEvent* e) {
  if (isReadOnly()) {
    QLineEdit::inputMethodEvent(e);
    return;
  }
  // An event may delete through its replacement length while committing no text; that counts as a
  // change too.
  const bool commits = !e->commitString().isEmpty() || e->replacementLength() > 0;
  if (commits) {
    TextRange range = selectionRange();
    if (!hasSelectedText()) {
      // replacementStart() is relative to the cursor. With "hello" and the cursor at 5, a start of
      // -2 and a length of 2 give {3, 2}; a length of 10 is clamped to the same 2, so the delegate
      // never gets a range outside the text.
      const int start = std::clamp(cursorPosition() + e->replacementStart(), 0, int(text().size()));
      range = {start, std::clamp(e->replacementLength(), 0, int(text().size()) - start)};
    }
    if (!ask(range, e->commitString())) {
      // Refused whole: the composition ends and nothing is inserted.
      QInputMethodEvent end;
      // An empty event clears the composition that QLineEdit is showing; reset() then makes the
      // input method forget its own copy.
      QLineEdit::inputMethodEvent(&end);
      marked_.clear();
      if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
      emit editingChanged();
      return;
    }
  } else if (marked_.isEmpty() && !e->preeditString().isEmpty() && hasSelectedText()) {
    // A composition starting over a selection replaces it: that deletion is asked too.
    if (!ask(selectionRange(), QString())) setCursorPosition(cursorPosition());
  }
  QLineEdit::inputMethodEvent(e);
  marked_ = e->preeditString();
  // A composition is not part of text(), so a change to it alone emits no textEdited and has to be
  // announced here.
  emit editingChanged();
}

// Sends the composition through inputMethodEvent() as a commit, so the delegate can still refuse
// it. The later clear() matters for a read-only field, where that handler returns without touching
// marked_.
void TextField::commitMarkedText() {
  if (marked_.isEmpty()) return;
  QInputMethodEvent commit;
  commit.setCommitString(marked_);
  inputMethodEvent(&commit);
  marked_.clear();
  if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
}

// Focus also comes back after a menu closes or the window is activated again; editing never
// stopped then, so it must not begin anew.
void TextField::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (!editing_) beginEditing();
}

void TextField::focusOutEvent(QFocusEvent* e) {
  // Switching to another program or opening a menu is not the end of editing.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
    QLineEdit::focusOutEvent(e);
    return;
  }
  commitMarkedText();
  QLineEdit::focusOutEvent(e);
  finishEditing();
}

void TextField::hideEvent(QHideEvent* e) {
  QLineEdit::hideEvent(e);
  // A spontaneous hide comes from the window system, such as minimising the window, and leaves
  // editing on.
  if (!e->spontaneous() && editing_) resignFirstResponder();
}

// The flag is set before the delegate is told, so a becomeFirstResponder() call from inside that
// notice does not begin a second time.
void TextField::beginEditing() {
  editing_ = true;
  qApp->installEventFilter(this);
  if (TextFieldDelegate* d = delegate_.get()) d->textFieldDidBeginEditing(this);
  emit editingDidBegin();
}

// Both resignFirstResponder() and the focus-out event it causes end up here; the first one through
// clears the flag, so the end is reported once.
void TextField::finishEditing() {
  if (!editing_) return;
  editing_ = false;
  qApp->removeEventFilter(this);
  if (TextFieldDelegate* d = delegate_.get()) d->textFieldDidEndEditing(this);
  emit editingDidEnd();
}

bool TextField::eventFilter(QObject* watched, QEvent* e) {
  // A click elsewhere in the field's window ends editing.
  if (editing_ && e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // Children of the field and widgets in other windows, such as its popup menu, do not count as
    // elsewhere. The press itself is not consumed and still reaches its widget.
    if (w != this && !isAncestorOf(w) && w->window() == window()) resignFirstResponder();
  }
  return QLineEdit::eventFilter(watched, e);
}

// The standard actions would edit without asking, so the editing ones are given the handlers the
// keys use. Delete passes an empty select(), so it removes an existing selection only.
void TextField::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  rewireMenuAction(menu, "edit-undo", [this] { undoRedo(true); });
  rewireMenuAction(menu, "edit-redo", [this] { undoRedo(false); });
  rewireMenuAction(menu, "edit-cut", [this] {
    if (hasSelectedText() && ask(selectionRange(), QString())) cut();
  });
  rewireMenuAction(menu, "edit-paste", [this] { pasteText(QGuiApplication::clipboard()->text()); });
  rewireMenuAction(menu, "edit-delete", [this] { deleteSelecting([] {}); });
  // popup() returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

// The middle press is swallowed and the paste waits for the release, so the text goes in at the
// present cursor, not where the mouse is.
void TextField::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) {
    e->accept();
    return;
  }
  QLineEdit::mousePressEvent(e);
}

void TextField::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!isReadOnly() && clipboard->supportsSelection()) pasteText(clipboard->text(QClipboard::Selection));
    e->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(e);
}

void TextField::dropEvent(QDropEvent* e) {
  const QMimeData* data = e->mimeData();
  if (isReadOnly() || !data->hasText() || e->source() == this) {
    e->ignore();
    return;
  }
  // A drop inserts at the mouse position and replaces nothing, hence the zero length and the
  // deselect() before insert(), which would otherwise overwrite the selection.
  const int position = cursorPositionAt(e->position().toPoint());
  if (!ask({position, 0}, data->text())) {
    e->ignore();
    return;
  }
  deselect();
  setCursorPosition(position);
  insert(data->text());
  // Reporting a copy keeps the source from deleting its own text as it would after a move.
  e->setDropAction(Qt::CopyAction);
  e->accept();
  setFocus(Qt::MouseFocusReason);
}

}  // namespace platform
