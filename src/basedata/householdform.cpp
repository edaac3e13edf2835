/*
 * Turns the household fields as typed into a Households::Household and back. parse() trims the
 * number and phone texts, then checks them in a fixed order (name present, no control characters,
 * each reading, the area, persons, phone). It stops at the first failure and returns the refusal
 * with its field, so the form can focus that field. show() does the reverse, writing each absent
 * number as an empty text.
 */
#include "basedata/householdform.h"

#include "text/textlimits.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace HouseholdForm {

namespace {

// A number not below 0 (nullopt for an empty text); `ok` false when the
// text is no such number.
std::optional<double> amount(const QString &text, bool &ok)
{
    ok = true;
    if (text.isEmpty())
        return std::nullopt;
    // The C locale reads the number the same way on every desk, with a dot as the decimal point.
    const double v = QLocale::c().toDouble(text, &ok);
    // isfinite keeps out infinities and NaN. Negatives and values of 1e12 or more also set ok
    // false, so "-1" gives nullopt with ok false.
    ok = ok && std::isfinite(v) && v >= 0 && v < 1e12;
    return ok ? std::optional<double>(v) : std::nullopt;
}

QString numberText(double v)
{
    // Fifteen significant digits show a stored 12.5 as "12.5" and 100 as "100", with no trailing
    // zeros. Saving the shown texts unchanged gives the same values back.
    return QString::number(v, 'g', 15);
}

} // namespace

Result parse(const Texts &typed)
{
    // Names are kept as typed (receipts name their household so); numbers
    // and the phone without surrounding spaces.
    Texts t{typed.community, typed.name, typed.number, typed.electricity.trimmed(),
            typed.water.trimmed(), typed.area.trimmed(), typed.persons.trimmed(), typed.phone.trimmed()};
    Result r;
    // refuse records the field and message in r and returns a copy, so each check can end parse in
    // one statement, with household left unset.
    const auto refuse = [&r](Field field, const QString &message) {
        r.field = field;
        r.refusal = message;
        return r;
    };
    if (t.name.isEmpty())
        return refuse(Field::Name, QStringLiteral("户名不能为空！"));
    // The four free texts are checked in form order, and the first one holding a control character
    // is the one refused.
    const struct
    {
        const QString &text;
        Field field;
        const char *caption;
    } texts[] = {{t.community, Field::Community, "社区"}, {t.name, Field::Name, "户名"},
                 {t.number, Field::Number, "户号"},       {t.phone, Field::Phone, "电话"}};
    for (const auto &x : texts)
        if (HasControlCharacters(x.text))
            return refuse(x.field, QStringLiteral("%1中含有控制字符，请重新输入。").arg(QString::fromUtf8(x.caption)));

    Households::Household h;
    h.community = t.community;
    h.name = t.name;
    h.number = t.number;
    h.phone = t.phone;
    bool ok = true;
    // amount sets ok afresh on each call, so each check sees only its own field.
    h.electricity = amount(t.electricity, ok);
    if (!ok)
        return refuse(Field::Electricity, QStringLiteral("上月电表应为不小于0的数字。"));
    h.water = amount(t.water, ok);
    if (!ok)
        return refuse(Field::Water, QStringLiteral("上月水表应为不小于0的数字。"));
    h.area = amount(t.area, ok);
    if (!ok)
        return refuse(Field::Area, QStringLiteral("面积应为不小于0的数字。"));
    // An empty persons text leaves h.persons unset. The pattern allows at most six digits, so
    // toInt cannot overflow, and "007" is taken as 7.
    if (!t.persons.isEmpty()) {
        static const QRegularExpression whole(QStringLiteral("^[0-9]{1,6}$"));
        if (!whole.match(t.persons).hasMatch())
            return refuse(Field::Persons, QStringLiteral("人口应为不小于0的整数。"));
        h.persons = t.persons.toInt();
    }
    // The star lets an empty phone pass.
    static const QRegularExpression phone(QStringLiteral("^[0-9+\\- ]*$"));
    if (!phone.match(t.phone).hasMatch())
        return refuse(Field::Phone, QStringLiteral("电话只能包含数字、“-”、“+”和空格。"));
    r.household = h;
    return r;
}

Texts show(const Households::Household &h)
{
    const auto opt = [](const std::optional<double> &v) { return v ? numberText(*v) : QString(); };
    return {h.community, h.name, h.number, opt(h.electricity), opt(h.water), opt(h.area),
            h.persons ? QString::number(*h.persons) : QString(), h.phone};
}

} // namespace HouseholdForm
