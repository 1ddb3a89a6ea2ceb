// The date-time text of log lines, and the clock that the window reads.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>

// The locale's short date; then, unless the time is 00:00:00 to the second,
// one blank and the locale's long time format with its time-zone field and
// any milliseconds left out (so "14:07:09" in pt_BR, "2:07:09 PM" in en_US).
// An invalid date-time gives empty text.
QString DateTimeToText(const QDateTime& t, const QLocale& locale = QLocale());

// The locale's long time format, as a QLocale format string, without its
// time-zone field ("t") and milliseconds ("z") or the separators and
// brackets that belonged to them.
QString LongTimeFormat(const QLocale& locale = QLocale());

// The current local date and time, or whatever the clock set for a test says.
QDateTime Now();
// Makes Now() call clock; an empty function restores the real clock.
void SetClockForTesting(std::function<QDateTime()> clock);
