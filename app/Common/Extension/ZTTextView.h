#pragma once
// The multi-line input of the chat bar and the feedback pop-up: a plain text editor,
// kept as its own class so those inputs can be told apart and styled together.

#include <QPlainTextEdit>

class ZTTextView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit ZTTextView(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
};
