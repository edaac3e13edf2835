#include "data/receiptcalc.h"

#include "common/apperror.h"
#include "data/receiptfieldtable.h"
#include "text/capital.h"
#include "text/numtext.h"
#include "text/rounding.h"
#include "text/textlimits.h"

#include <cmath>

namespace ReceiptCalc {

double usageWithLoss(double thisMonth, double lastMonth, double loss)
{
    return (thisMonth - lastMonth) + loss;
}

double roundToTenth(double value)
{
    return RoundToPlaces(1, value);
}

double amountOf(double price, double usage)
{
    return price * usage;
}

double totalOf(double electricity, double water, double other, double rent)
{
    return ((electricity + water) + other) + rent;
}

namespace {

// The text of an input read as a number; the message names the field
// that shows the column, as the screen names it.
double read(const QString &text, const char *column)
{
    if (text.isEmpty())
        return 0;   // an empty field is filled with "0" before it is read
    double v = 0;
    if (TryTextToFloat(text, &v))
        return v;
    throw AppError(ReceiptFieldTable::captionOf(QLatin1String(column)) + QStringLiteral("：")
                   + QStringLiteral("“%1”不是有效的数值").arg(ElidedForMessage(text)));
}

QString caption(const char *column)
{
    return ReceiptFieldTable::captionOf(QLatin1String(column));
}

// A value as a field holds it: written as its text and read back.
double asShown(double value, const QString &caption)
{
    if (!std::isfinite(value))
        throw AppError(caption + QStringLiteral("：计算结果超出数值范围，请检查输入的数"));
    return TextToFloat(FloatToText(value));
}

// The total field rewrites itself with two decimals until its text stays.
QString moneyShown(double total)
{
    QString text = FormatMoney(total);
    for (QString next = FormatMoney(TextToFloat(text)); next != text; next = FormatMoney(TextToFloat(text)))
        text = next;
    return text;
}

} // namespace

Amounts compute(const Inputs &in)
{
    const double e = read(in.bccjd, "bccjd"), e0 = read(in.sccjd, "sccjd"), el = read(in.shsld, "shsld");
    const double p = read(in.dj, "dj");
    const double w = read(in.bccjds, "bccjds"), w0 = read(in.sccjds, "sccjds"), wl = read(in.shsls, "shsls");
    const double pw = read(in.djs, "djs");
    const double other = read(in.qtfy, "qtfy"), rent = read(in.fzfy, "fzfy");
    const QString usageE = caption("cjdl"), usageW = caption("cjdls");
    const QString amountE = caption("jed"), amountW = caption("jes");
    const QString total = caption("cost");

    Amounts a;
    a.cjdl = asShown(roundToTenth(asShown(usageWithLoss(e, e0, el), usageE)), usageE);
    a.cjdls = asShown(roundToTenth(asShown(usageWithLoss(w, w0, wl), usageW)), usageW);
    a.jed = asShown(roundToTenth(asShown(amountOf(p, a.cjdl), amountE)), amountE);
    a.jes = asShown(roundToTenth(asShown(amountOf(pw, a.cjdls), amountW)), amountW);
    a.costText = moneyShown(asShown(totalOf(a.jed, a.jes, other, rent), total));

    // The two amounts are then shown with two decimals; each rewrite
    // recomputes the total from the amounts as they now read.
    a.jedText = FormatMoney(a.jed);
    a.jed = TextToFloat(a.jedText);
    a.costText = moneyShown(asShown(totalOf(a.jed, a.jes, other, rent), total));
    a.jesText = FormatMoney(a.jes);
    a.jes = TextToFloat(a.jesText);
    a.costText = moneyShown(asShown(totalOf(a.jed, a.jes, other, rent), total));

    a.cost = TextToFloat(a.costText);
    a.cjdlText = FloatToText(a.cjdl);
    a.cjdlsText = FloatToText(a.cjdls);
    a.capitalText = AmountToCapital(a.costText);
    return a;
}

void applyTo(const Amounts &a, ReceiptRow &row)
{
    row.cjdl = a.cjdl;
    row.jed = a.jed;
    row.cjdls = a.cjdls;
    row.jes = a.jes;
    row.cost = a.cost;
}

} // namespace ReceiptCalc
