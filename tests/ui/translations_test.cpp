/*
 * Checks that InstallPlatformTranslations loads Qt's own translations for a locale, so the
 * standard dialog buttons change language, and that it returns nullptr when no translations exist
 * for the locale.
 */
#include "platform/ui/Translations.h"
#include "qt_printers.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The text that QMessageBox and QFileDialog put on their Cancel buttons.
QString cancelText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

TEST(TranslationsTest, StandardButtonsSpeakTheLocalesLanguage) {
  ASSERT_EQ(cancelText(), QStringLiteral("Cancel"));
  QTranslator* translator =
      InstallPlatformTranslations(*QCoreApplication::instance(), QLocale(QLocale::Portuguese, QLocale::Brazil));
  ASSERT_NE(translator, nullptr) << "Qt's translations (qt6-translations-l10n) are missing";
  EXPECT_EQ(translator->parent(), QCoreApplication::instance());
  EXPECT_EQ(cancelText(), QStringLiteral("Cancelar"));

  // Removing and deleting the translator puts the application back into English; the next test's
  // Cancel check depends on that.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

TEST(TranslationsTest, LocaleWithoutTranslationsKeepsEnglish) {
  EXPECT_EQ(InstallPlatformTranslations(*QCoreApplication::instance(), QLocale::c()), nullptr);
  EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

}  // namespace
