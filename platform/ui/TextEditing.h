#pragma once
// What the editable text controls share: the range of a change (in UTF-16 code units,
// as the phone counts them), the text a change would leave, the count of user-perceived
// characters, and ending the editing of whatever control inside a view has the keyboard.

#include <QString>
#include <Qt>

#include <functional>

class QMenu;
class QWidget;

namespace platform {

struct TextRange {
  int location = 0;
  int length = 0;
  int end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// `text` with `range` replaced by `replacement`; the range is clamped to the text.
QString replacingCharacters(const QString& text, TextRange range, const QString& replacement);

// The smallest change that turns `before` into `after`: the range of `before` it replaces
// and the replacement.
struct TextChange {
  TextRange range;
  QString replacement;
};
TextChange textChange(const QString& before, const QString& after);

// Whether a key's text is text to insert (no control characters; a key with Ctrl or Meta
// held is a command, not text).
bool isTypedText(const QString& text, Qt::KeyboardModifiers modifiers);

// User-perceived characters (extended grapheme clusters): a letter with its combining
// marks, a flag, an emoji with its skin tone or a family joined by zero-width joiners
// each count one.
int graphemeCount(const QString& text);

// Makes the standard context-menu action `name` ("edit-cut", "edit-paste"...) run `fn`
// instead of its own edit, so that the menu's edits are asked like the keys'.
void rewireMenuAction(QMenu* menu, const char* name, std::function<void()> fn);

// The text field or text view inside `root` that is being edited gives up the keyboard
// (committing a composition first, through its delegate's check). True when one did.
bool endEditing(QWidget* root);

}  // namespace platform
