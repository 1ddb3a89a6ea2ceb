#include "platform/ui/DateTimeText.h"

#include <QRegularExpression>

#include <utility>

namespace {

std::function<QDateTime()>& testClock() {
  static std::function<QDateTime()> clock;
  return clock;
}

// The zone field with what only belongs to it: "HH:mm:ss t", "h:mm:ss AP, t",
// "HH:mm:ss (t)", "APh:mm:ss [t]", "t HH:mm:ss"; and milliseconds ".zzz".
QString stripZoneAndMilliseconds(const QString& unquoted) {
  static const QRegularExpression zone(QStringLiteral(R"(\s*[,(\[]?\s*t+\s*[)\]]?\s*)"));
  static const QRegularExpression millis(QStringLiteral(R"([.,]?z+)"));
  QString part = unquoted;
  part.replace(zone, QStringLiteral(" "));
  part.replace(millis, QString());
  return part;
}

}  // namespace

QString LongTimeFormat(const QLocale& locale) {
  // Quoted literals ('kl', 'h') pass untouched; the rest is cleaned.
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString result;
  QString unquoted;
  bool inQuote = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) {
      if (!inQuote) {
        result += stripZoneAndMilliseconds(unquoted);
        unquoted.clear();
      }
      result += c;
      inQuote = !inQuote;  // '' inside a quote toggles twice: an escaped quote
    } else if (inQuote) {
      result += c;
    } else {
      unquoted += c;
    }
  }
  result += stripZoneAndMilliseconds(unquoted);
  return result.trimmed();
}

QString DateTimeToText(const QDateTime& t, const QLocale& locale) {
  if (!t.isValid()) return {};
  QString text = locale.toString(t.date(), QLocale::ShortFormat);
  const QTime time = t.time();
  if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
    text += QLatin1Char(' ') + locale.toString(time, LongTimeFormat(locale));
  return text;
}

QDateTime Now() {
  if (const auto& clock = testClock()) return clock();
  return QDateTime::currentDateTime();
}

void SetClockForTesting(std::function<QDateTime()> clock) { testClock() = std::move(clock); }
