#pragma once
// The locale settings the suite formats and reads dates, times and numbers with, in place of the
// platform's locale variables. One object holds them; `Locale::current()` is the one in force: the
// system's, or the one a test installs with `ScopedLocale`.
//
// Patterns use the suite's notation, case-insensitive:
//   d dd ddd dddd   day, two-digit day, short day name, long day name
//   m mm mmm mmmm   month, two-digit month, short month name, long month name (m right after h: minutes)
//   yy yyyy         two-digit and four-digit year
//   h hh n nn s ss  hour, minute, second (one letter: no leading zero); z zzz milliseconds
//   am/pm a/p ampm  12-hour clock with "am"/"pm" as written, "a"/"p", or the locale's AM and PM texts
//   c               short date, then a blank and the long time unless the time is midnight
//   t tt            short time, long time
//   /  :            the date separator, the time separator
//   "text" 'text'   literal text; any other character stands for itself

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

class Locale {
public:
    QChar decimalSeparator;
    QChar thousandSeparator;
    QChar dateSeparator;
    QChar timeSeparator;
    QString shortDateFormat;   // e.g. "d/m/yyyy"
    QString shortTimeFormat;   // e.g. "hh:nn", or "h:nn AMPM" for a 12-hour clock
    QString longTimeFormat;    // e.g. "hh:nn:ss"
    QString amText;
    QString pmText;
    QStringList shortMonthNames;  // 12 names, January first
    QStringList longMonthNames;
    QStringList shortDayNames;    // 7 names, Sunday first
    QStringList longDayNames;

    // English names, '.' decimal and ',' thousand separators, day-first dates "d/m/yyyy" (so that a test
    // reading 13/1/2000 cannot silently swap day and month), 24-hour times "hh:nn" and "hh:nn:ss".
    static Locale fixedForTests();
    // The desktop's settings, through Qt's system locale.
    static Locale fromSystem();
    // The settings of a Qt locale, its patterns turned into the notation above.
    static Locale fromQLocale(const QLocale& locale);
    // The locale in force: the one a test installed, else the system's as read at first use.
    static const Locale& current();

    QString format(const QString& pattern, const QDateTime& moment) const;
    QString shortDate(const QDate& date) const;
    QString shortTime(const QTime& time) const;
    QString longTime(const QTime& time) const;
    QString dateTime(const QDateTime& moment) const;  // pattern "c"
    QString ddMmmYy(const QDateTime& moment) const;   // "dd mmm yy", e.g. "05 Mar 24"
    QString hhNnSs(const QDateTime& moment) const;    // "hh:nn:ss", e.g. "07:04:09"

    // A date typed in the order of the short date format, leniently: any punctuation or blanks between
    // the parts, a month name in place of the month number, no year for the current year, a four-digit
    // first number for an ISO date, and a one- or two-digit year taken in the hundred years from 50 before
    // the current year to 49 after it. No value when it is no date.
    std::optional<QDate> readShortDate(const QString& text) const;
    // A time "h", "h:n" or "h:n:s" with any separator, with an optional AM or PM text.
    std::optional<QTime> readTime(const QString& text) const;
};

// Installs a locale for the life of the object and restores the previous one after.
class ScopedLocale {
public:
    explicit ScopedLocale(const Locale& locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    const Locale* previous_;
    Locale locale_;
};

} // namespace platform
