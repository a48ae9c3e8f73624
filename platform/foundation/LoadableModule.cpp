#include "platform/foundation/LoadableModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace platform {

void* loadModuleEntry(const QString& builtPath, const char* entryPoint, QString* error) {
  QStringList why;
  const QString name = QFileInfo(builtPath).fileName();
  QStringList places{builtPath};
  if (QCoreApplication::instance()) places << QCoreApplication::applicationDirPath() + QStringLiteral("/") + name;
  places.removeDuplicates();  // the program may sit where the build put the module
  for (const QString& path : places) {
    if (!QFileInfo::exists(path)) continue;
    QLibrary library(path);
    // Resolving loads it; it is never unloaded (QLibrary's destructor leaves it loaded).
    if (void* entry = reinterpret_cast<void*>(library.resolve(entryPoint))) return entry;
    why << library.errorString();
  }
  if (error)
    *error = QStringLiteral("the module %1 cannot be loaded: %2")
                 .arg(name, why.isEmpty() ? QStringLiteral("not found at %1").arg(places.join(QStringLiteral(" or "))) : why.join(QStringLiteral("; ")));
  return nullptr;
}

}  // namespace platform
