#include "Module/Index/IndexViewController.h"

#include <QLabel>
#include <QVBoxLayout>

void IndexViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  auto* layout = new QVBoxLayout(view());
  auto* title = new QLabel(QStringLiteral("Pellora"), view());
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("color: white; font-size: 28px; font-weight: bold;"));
  layout->addWidget(title);
}
