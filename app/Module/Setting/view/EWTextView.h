#pragma once
// A text view that paints a placeholder while it holds no text: at (5, 7) in its content,
// in its font and the placeholder colour, wrapped to the view's width.

#include <QColor>
#include <QString>

#include "platform/ui/TextView.h"

class EWTextView : public platform::TextView {
  Q_OBJECT
 public:
  explicit EWTextView(QWidget* parent = nullptr);

  QString placeHolder() const { return placeHolder_; }
  void setPlaceHolder(const QString& text);
  QColor placeHolderColor() const { return placeHolderColor_; }
  void setPlaceHolderColor(const QColor& color);
  // Where the placeholder is painted, in the content's coordinates (empty while not shown).
  QRect placeHolderRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QString placeHolder_;
  QColor placeHolderColor_;
};
