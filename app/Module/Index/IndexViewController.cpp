#include "Module/Index/IndexViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Common/View/Theme.h"

void IndexViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  auto* layout = new QVBoxLayout(view());
  layout->addWidget(Theme::makeLabel(QStringLiteral("Pellora"), Theme::font(Theme::kBold, 28), view()));
}
