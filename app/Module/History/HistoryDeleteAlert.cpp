/*
 * Builds a two-choice alert whose delete action looks at the presenter again when it runs, so a
 * callback that uses the presenter isn't called after its destruction. A null presenter means no
 * alert, and `onDelete` is dropped.
 */
#include "Module/History/HistoryDeleteAlert.h"

#include <QPointer>

#include "Core/Localized.h"
#include "platform/ui/AlertController.h"

void presentHistoryDeleteAlert(platform::ViewController* presenter, std::function<void()> onDelete) {
  if (!presenter) return;
  auto* alert = new platform::AlertController(localized(QStringLiteral("confirmation")),
                                              localized(QStringLiteral("are_you_sure_you_want_to_delete")));
  alert->addAction({localized(QStringLiteral("cancel")), platform::AlertActionStyle::Cancel, {}});
  QPointer<platform::ViewController> guard(presenter);
  alert->addAction({localized(QStringLiteral("delete")), platform::AlertActionStyle::Default,
                    [guard, onDelete = std::move(onDelete)] {
                      if (guard && onDelete) onDelete();
                    }});
  presenter->present(alert, true);
}
