#pragma once
// A one-line text field that asks its delegate before every change the user makes: typed
// text, paste (keys, menu, middle click), drop, deletions, cut, undo and redo, and the
// commit of an input method's composition, each with the range it replaces and the
// replacement. A refused change is not made at all; a refused commit ends the composition
// and inserts nothing. The composition (marked text) is not part of text() until it is
// committed; it is reported apart, and editingChanged() follows every change of either.
//
// Editing begins when the field takes the keyboard and ends when it gives it up: Return
// (when the delegate agrees), a click elsewhere in the window, resignFirstResponder(), or
// the field leaving the screen. A composition is committed first, through the same check.
// The window losing activation (the user switching to another program) ends nothing.

#include <QLineEdit>

#include "platform/ui/TextEditing.h"
#include "platform/ui/WeakDelegate.h"

namespace platform {

class TextField;

class TextFieldDelegate : public DelegateTarget {
 public:
  virtual void textFieldDidBeginEditing(TextField*) {}
  // `range` of the present text() is to become `replacement`.
  virtual bool shouldChangeCharactersIn(TextField*, TextRange range, const QString& replacement) {
    Q_UNUSED(range);
    Q_UNUSED(replacement);
    return true;
  }
  // Return was pressed; the answer is whether the field does its default (nothing more).
  virtual bool textFieldShouldReturn(TextField*) { return true; }
  virtual void textFieldDidEndEditing(TextField*) {}
};

class TextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextField(QWidget* parent = nullptr);
  ~TextField() override;

  TextFieldDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

  // The composition of the input method, not yet in text().
  QString markedText() const { return marked_; }
  bool hasMarkedText() const { return !marked_.isEmpty(); }
  bool isEditing() const { return editing_; }

  // Takes the keyboard (begins editing).
  void becomeFirstResponder();
  // Commits a composition through the delegate's check, then gives up the keyboard and
  // ends editing. True when the field was editing.
  bool resignFirstResponder();

  // The user's changes, as the field makes them after asking (tests and the context menu
  // use the same paths as the keys).
  bool pasteText(const QString& text);
  bool insertTyped(const QString& text);

 signals:
  void editingChanged();
  void editingDidBegin();
  void editingDidEnd();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TextRange selectionRange() const;
  bool ask(TextRange range, const QString& replacement);
  // Replaces the selection (or inserts at the cursor) after asking.
  bool replaceSelection(const QString& replacement);
  // Deletes what the cursor movement `select` marks (or the selection), after asking.
  template <class Select>
  bool deleteSelecting(Select select);
  bool undoRedo(bool undo);
  void commitMarkedText();
  void beginEditing();
  void finishEditing();
  // A change made by a path not handled above: asked after the fact, undone when refused.
  template <class Op>
  void checked(Op op);

  WeakDelegate<TextFieldDelegate> delegate_;
  QString marked_;
  bool editing_ = false;
};

}  // namespace platform
