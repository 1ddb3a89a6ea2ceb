// Qt's own translations, so the standard dialogs and message boxes speak the
// user's language while the window's own texts stay as they are.
#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

// Installs Qt's base translations for locale into app and returns the
// translator, owned by app; null when there is none for that locale, which
// leaves Qt's English texts.
QTranslator* InstallPlatformTranslations(QCoreApplication& app, const QLocale& locale = QLocale());
