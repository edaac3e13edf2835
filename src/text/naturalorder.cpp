#include "text/naturalorder.h"

#include <algorithm>

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Compares the digit runs a[i..ie) and b[j..je) by value without converting
// them: leading zeros dropped, then the longer run is the larger number,
// then digit by digit.
int compareRuns(const QString &a, qsizetype i, qsizetype ie, const QString &b, qsizetype j, qsizetype je)
{
    while (i < ie - 1 && a[i] == QLatin1Char('0'))
        ++i;
    while (j < je - 1 && b[j] == QLatin1Char('0'))
        ++j;
    if (ie - i != je - j)
        return ie - i < je - j ? -1 : 1;
    for (; i < ie; ++i, ++j) {
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
    }
    return 0;
}

} // namespace

namespace NaturalOrder {

int compare(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ie = i;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            qsizetype je = j;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            if (const int c = compareRuns(a, i, ie, b, j, je))
                return c;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

void sort(QStringList &texts)
{
    std::stable_sort(texts.begin(), texts.end(), less);
}

} // namespace NaturalOrder
