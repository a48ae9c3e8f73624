#pragma once
// A multi-line text view that asks its delegate before every change the user makes:
// typed text, Return (as the replacement "\n"), paste and drop (from any source), cut,
// deletions, undo and redo, and the commit of an input method's composition, each with the
// range it replaces and the replacement. A refused change is not made; a refused commit
// ends the composition and inserts nothing. The composition (marked text) is reported apart
// from the committed text(); textViewDidChange follows every change of either.
//
// Editing ends when the view gives up the keyboard: resignFirstResponder(), a click
// elsewhere in the window, or the view leaving the screen; a composition is committed
// first, through the same check. Switching to another program ends nothing.

#include <QPlainTextEdit>

#include "platform/ui/TextEditing.h"
#include "platform/ui/WeakDelegate.h"

namespace platform {

class TextView;

class TextViewDelegate : public DelegateTarget {
 public:
  virtual void textViewDidBeginEditing(TextView*) {}
  // `range` of the present text() is to become `replacement`.
  virtual bool shouldChangeTextIn(TextView*, TextRange range, const QString& replacement) {
    Q_UNUSED(range);
    Q_UNUSED(replacement);
    return true;
  }
  virtual void textViewDidChange(TextView*) {}
  virtual void textViewDidEndEditing(TextView*) {}
};

class TextView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TextView(QWidget* parent = nullptr);
  ~TextView() override;

  TextViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(TextViewDelegate* delegate) { delegate_ = delegate; }

  // The committed text (without the composition).
  QString text() const { return toPlainText(); }
  // Sets the text as the program (nobody is asked, nothing is reported).
  void setText(const QString& text);
  // The composition of the input method and where it stands in text().
  QString markedText() const { return marked_; }
  TextRange markedTextRange() const;
  bool hasMarkedText() const { return !marked_.isEmpty(); }
  // The text as shown: the committed text with the composition in its place.
  QString fullText() const;
  bool hasText() const { return !fullText().isEmpty(); }
  bool isEditing() const { return editing_; }
  // Room between the view's edges and its scrolled text, on each side.
  void setContentInset(const QMargins& inset) { setViewportMargins(inset); }

  void becomeFirstResponder();
  // Commits a composition through the delegate's check, then gives up the keyboard and
  // ends editing. True when the view was editing.
  bool resignFirstResponder();

  // The user's changes, through the same paths as the keys.
  bool insertTyped(const QString& text);
  bool pasteText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TextRange selectionRange() const;
  bool ask(TextRange range, const QString& replacement);
  bool replaceSelection(const QString& replacement);
  bool deleteMoving(QTextCursor::MoveOperation op);
  bool undoRedo(bool undo);
  void commitMarkedText();
  void beginEditing();
  void finishEditing();
  void changed();

  WeakDelegate<TextViewDelegate> delegate_;
  QString marked_;
  int markedAt_ = 0;
  bool editing_ = false;
  bool programmatic_ = false;
};

}  // namespace platform
