/*
 * Holds the desk settings in TGlobal objects, the first one constructed being what Global()
 * returns. The constructor reads the judge section and the destructor writes it back, showing a
 * write error in a dialog instead of letting it out. Values are clipped to kMaxValueLength on
 * reading and checked with canStore on writing. A value the file cannot hold is skipped, and the
 * first such refusal is thrown only after the rest were saved. It also keeps a print choice per
 * payment method in str_skdy, as method=choice pieces.
 */
#include "settings/global.h"
#include "text/textlimits.h"

#include "settings/inifile.h"
#include "common/apperror.h"
#include "common/apppaths.h"
#include "common/dialogs.h"

#include <QDir>
#include <QHash>

namespace {
TGlobal *g_instance = nullptr;
const QString kSection = QStringLiteral("Judge");        // written so ...
const QString kReadSection = QStringLiteral("judge");    // ... and read so; both match any case
} // namespace

QString TGlobal::defaultPath()
{
    QString name = AppPaths::executableName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    // foo.exe gives foo.ini in the program folder; a name without .exe is used as it is.
    return AppPaths::inProgramDir(name + QStringLiteral(".ini"));
}

TGlobal::TGlobal(QString path) : m_path(std::move(path))
{
    // Only the first TGlobal registers itself, and only that one clears the pointer again; later
    // ones work on their own path.
    if (!g_instance)
        g_instance = this;
    ReadSettings();
}

TGlobal::~TGlobal()
{
    // The exception must not leave the destructor, so the write error is shown instead.
    try {
        WriteSettings();
    } catch (const AppError &e) {
        Dialogs::error(e.message());
    }
    if (g_instance == this)
        g_instance = nullptr;
}

TGlobal *TGlobal::instance()
{
    return g_instance;
}

TGlobal &Global()
{
    // Global() requires a registered TGlobal; instance() is the form that may return null.
    Q_ASSERT(g_instance);
    return *g_instance;
}

namespace {
// The keys of the template's mark cells, in the order of the marks.
const std::pair<const char *, QString TGlobal::*> kMarkCellKeys[] = {
    {"str_bdwz", &TGlobal::str_bdwz},     {"str_hcwz", &TGlobal::str_hcwz},   {"str_sksjwz", &TGlobal::str_sksjwz},
    {"str_skrwz", &TGlobal::str_skrwz},   {"str_skfswz", &TGlobal::str_skfswz}, {"str_ssjewz", &TGlobal::str_ssjewz},
    {"str_yswz", &TGlobal::str_yswz},
};
const char *const kKeysInWriteOrder[] = {"str_zg", "str_kj", "str_skr", "str_bt", "str_qy",
                                         "strsjlx", "strdyf", "str_dj", "str_djs", "str_cbr"};
}

QString TGlobal::fieldOfKey(const QString &key)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("str_skr"), QStringLiteral("收款人")}, {QStringLiteral("str_cbr"), QStringLiteral("抄表人")},
        {QStringLiteral("str_bt"), QStringLiteral("收据标题")}, {QStringLiteral("str_dj"), QStringLiteral("电费单价")},
        {QStringLiteral("str_djs"), QStringLiteral("水费单价")},
    };
    // A key without a Chinese name is shown as the raw key.
    return names.value(key, key);
}

bool TGlobal::canStore(const QString &value)
{
    return value.size() <= kMaxValueLength && IniFile::canHold(value);
}

QString TGlobal::cannotStoreMessage(const QString &field, const QString &value)
{
    if (canStore(value))
        return QString();
    // The reasons are tried in order: characters outside the encoding, then length. What remains
    // is a line break, which canHold refuses.
    const QString outside = IniFile::charactersOutsideEncoding(value);
    if (!outside.isEmpty())
        return OutsideGbkMessage(field, outside);
    if (value.size() > kMaxValueLength)
        return QStringLiteral("%1太长，最多%2个字符。").arg(field).arg(kMaxValueLength);
    return QStringLiteral("%1不能含有换行。").arg(field);
}

bool TGlobal::writtenByProgram(const QString &path)
{
    IniFile ini(path);
    ini.load();
    // A file counts as written by the program only when all ten keys that WriteSettings always
    // writes are present; strhbdy and str_skdy are optional.
    for (const char *key : kKeysInWriteOrder)
        if (!ini.hasKey(kReadSection, QLatin1String(key)))
            return false;
    return true;
}

void TGlobal::ReadSettings()
{
    IniFile ini(m_path);
    ini.load();
    auto read = [&ini](const char *key, const QString &fallback) {
        // Every value is cut to kMaxValueLength as it is read, so a longer hand-edited value loads
        // shortened.
        return ini.read(kReadSection, QLatin1String(key), fallback).left(kMaxValueLength);
    };
    str_zg = read("str_zg", QString());
    str_kj = read("str_kj", QString());
    str_skr = read("str_skr", QString());
    str_cbr = read("str_cbr", QString());
    str_bt = read("str_bt", QString());
    str_qy = read("str_qy", QString());
    strsjlx = read("strsjlx", QStringLiteral("普通收据"));
    strdyf = read("strdyf", QStringLiteral("N"));
    str_dj = read("str_dj", QStringLiteral("0"));
    str_djs = read("str_djs", QStringLiteral("0"));
    strhbdy = read("strhbdy", QStringLiteral("N"));
    const QStringList defaults = defaultMarkCells();
    // kMarkCellKeys and defaultMarkCells list seven marks each, paired by index i, so their orders
    // must stay matched.
    for (qsizetype i = 0; i < qsizetype(std::size(kMarkCellKeys)); ++i)
        this->*kMarkCellKeys[i].second = read(kMarkCellKeys[i].first, defaults[i]).trimmed();
    str_skdy = read("str_skdy", QString()).trimmed();
}

QStringList TGlobal::defaultMarkCells()
{
    return {kDefaultReprintCell,   kDefaultReversalCell,  QStringLiteral("A9"), QStringLiteral("G9"),
            QStringLiteral("J9"), QStringLiteral("L9"), QStringLiteral("N9")};
}

const QStringList &TGlobal::afterPaymentTexts()
{
    static const QStringList texts{QStringLiteral("打印"), QStringLiteral("询问"), QStringLiteral("不打印")};
    return texts;
}

namespace {

// "现金=打印;微信=询问" as method and choice text, in the order written;
// a piece without "=" or a known choice is left out.
QList<std::pair<QString, int>> afterPaymentPairs(const QString &value)
{
    QList<std::pair<QString, int>> pairs;
    // For "现金=打印;微信=询问;x;=打印" this gives (现金, 0) and (微信, 1). "x" has no "=", and "=打印" has it at
    // position 0, so both are skipped.
    for (const QString &piece : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString method = piece.left(eq).trimmed();
        // The choice is the index in afterPaymentTexts, so 打印, 询问 and 不打印 are 0, 1 and 2;
        // afterPayment casts this index straight to AfterPayment.
        const int choice = int(TGlobal::afterPaymentTexts().indexOf(piece.mid(eq + 1).trimmed()));
        if (!method.isEmpty() && choice >= 0)
            pairs.append({method, choice});
    }
    return pairs;
}

} // namespace

TGlobal::AfterPayment TGlobal::afterPayment(const QString &setting, const QString &method)
{
    // The first piece naming the method wins. Without one, 现金 prints and every other method asks.
    for (const auto &[m, choice] : afterPaymentPairs(setting))
        if (m == method.trimmed())
            return AfterPayment(choice);
    return method.trimmed() == QStringLiteral("现金") ? AfterPayment::Print : AfterPayment::Ask;
}

void TGlobal::setAfterPayment(const QString &method, AfterPayment choice)
{
    QStringList pieces;
    bool set = false;
    // Rebuilds the setting in its existing order, replacing the choice of every piece for this
    // method and dropping unreadable pieces; a method not yet present is appended at the end.
    for (const auto &[m, c] : afterPaymentPairs(str_skdy)) {
        const bool same = m == method.trimmed();
        pieces << m + QLatin1Char('=') + afterPaymentTexts().at(same ? int(choice) : c);
        set = set || same;
    }
    if (!set)
        pieces << method.trimmed() + QLatin1Char('=') + afterPaymentTexts().at(int(choice));
    str_skdy = pieces.join(QLatin1Char(';'));
}

QStringList TGlobal::markCells() const
{
    QStringList cells;
    for (const auto &[key, member] : kMarkCellKeys)
        cells << this->*member;
    return cells;
}

void TGlobal::WriteSettings()
{
    IniFile ini(m_path);
    ini.load();
    const std::pair<const char *, const QString *> keys[] = {
        {"str_zg", &str_zg},   {"str_kj", &str_kj},   {"str_skr", &str_skr}, {"str_bt", &str_bt},
        {"str_qy", &str_qy},   {"strsjlx", &strsjlx}, {"strdyf", &strdyf},   {"str_dj", &str_dj},
        {"str_djs", &str_djs}, {"str_cbr", &str_cbr},
    };
    QString refused;
    for (const auto &[key, value] : keys) {
        const QString name = QLatin1String(key);
        if (!canStore(*value)) {
            // Left as the file has it; a value read from the file (even one
            // with bytes that are not GBK) is then kept exactly.
            const bool unchanged = ini.hasKey(kReadSection, name)
                && ini.read(kReadSection, name, QString()).left(kMaxValueLength) == *value;
            // Only the first refused value is reported, and only when it differs from what the
            // file already holds.
            if (!unchanged && refused.isEmpty())
                refused = cannotStoreMessage(fieldOfKey(name), *value);
            continue;
        }
        ini.write(kSection, name, *value);
    }
    // Written once it was changed from "N", so a file of the ten keys alone
    // stays as it was.
    if (strhbdy != QLatin1String("N") || ini.hasKey(kReadSection, QStringLiteral("strhbdy")))
        ini.write(kSection, QStringLiteral("strhbdy"), strhbdy == QLatin1String("Y") ? strhbdy : QStringLiteral("N"));
    if (!str_skdy.isEmpty() || ini.hasKey(kReadSection, QStringLiteral("str_skdy")))
        ini.write(kSection, QStringLiteral("str_skdy"), str_skdy);
    // Saving comes before the refusal is thrown, so the storable values are kept even when one of
    // them is rejected.
    if (!ini.save())
        throw AppError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(m_path)));
    if (!refused.isEmpty())
        throw AppError(refused);
}
