/*
 * Loads Qt's qtbase translation for a locale and installs it into the application. If loading or
 * installing fails, the unique_ptr deletes the translator.
 */
#include "platform/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

QTranslator* InstallPlatformTranslations(QCoreApplication& app, const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator.get()))
    return nullptr;
  // Parenting the translator to app hands ownership to app, so release does not leak it.
  translator->setParent(&app);
  return translator.release();
}
