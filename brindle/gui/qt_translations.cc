/*
 * Loads one fixed catalogue into a translator that hangs on the app under a fixed object name, by
 * which a later call finds it.
 */
#include "brindle/gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "base/logging.h"

namespace {

const char kCatalogue[] = "qtbase_zh_CN";
const char kTranslatorName[] = "brindle.qt_translations";

}  // namespace

bool InstallQtTranslations(QCoreApplication* app) {
  if (!app) return false;
  if (QTranslator* installed = app->findChild<QTranslator*>(QLatin1String(kTranslatorName)))
    return !installed->isEmpty();
  QTranslator* translator = new QTranslator(app);
  translator->setObjectName(QLatin1String(kTranslatorName));
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QLatin1String(kCatalogue), folder)) {
    LOG(WARNING) << "Qt's translations (" << kCatalogue << ") not found in " << folder.toStdString()
                 << ": Qt's own texts stay English";
    // The empty translator stays a child of the app, so the next call finds it, sees isEmpty() and
    // answers false without loading or warning again.
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}
