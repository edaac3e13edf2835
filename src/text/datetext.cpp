/*
 * Reads and writes dates in the fixed yyyy-MM-dd form, with the strict reader tryToDateTime under
 * the throwing toDateTime and toDate. Two-digit years are widened against today(). A test can pin
 * today() through setToday, and the pinned date lives in one file-wide variable.
 */
#include "text/datetext.h"

#include "text/texterror.h"

#include <QRegularExpression>

namespace {
QDate g_today;

// Places a one- or two-digit year in the hundred years that start kTwoDigitYearWindow before
// today. With today in 2024 the base is 1954: 30 first becomes 1930, which is below the base, so
// it turns into 2030, while 60 stays 1960. Three or four digits stand as written.
int expandYear(int year, int digits)
{
    if (digits > 2)
        return year;
    const int base = DateText::today().year() - DateText::kTwoDigitYearWindow;
    int full = (base / 100) * 100 + year;
    if (full < base)
        full += 100;
    return full;
}
} // namespace

namespace DateText {

QString fromDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString fromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    if (dt.time() == QTime(0, 0))
        return fromDate(dt.date());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool tryToDateTime(const QString &text, QDateTime *out)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QString y = m.captured(1);
    const int year = expandYear(y.toInt(), int(y.size()));
    const QDate d(year, m.captured(2).toInt(), m.captured(3).toInt());
    // QDate rejects impossible days such as 2024-02-30, so the pattern only has to check the
    // shape.
    if (!d.isValid())
        return false;
    QTime t(0, 0);
    if (m.capturedLength(4) > 0) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                  m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
        if (!t.isValid())
            return false;
    }
    if (out)
        *out = QDateTime(d, t);
    return true;
}

QDateTime toDateTime(const QString &text)
{
    QDateTime dt;
    if (!tryToDateTime(text, &dt))
        throw TextError(QStringLiteral("“%1”不是有效的日期").arg(text));
    return dt;
}

QDate toDate(const QString &text)
{
    return toDateTime(text).date();
}

QString monthText(const QString &year, const QString &month, MonthDigits digits)
{
    bool ok = false;
    const int m = month.trimmed().toInt(&ok);
    const int width = digits == MonthDigits::Two ? 2 : 0;
    const QString shown = ok && m >= 1 && m <= 12 ? QStringLiteral("%1").arg(m, width, 10, QLatin1Char('0')) : month;
    return year + QStringLiteral("年") + shown + QStringLiteral("月");
}

QDate today()
{
    // An invalid g_today falls back to the real clock; that is the state before setToday is
    // called, or after it is called with an invalid date.
    return g_today.isValid() ? g_today : QDate::currentDate();
}

void setToday(const QDate &date)
{
    g_today = date;
}

} // namespace DateText
