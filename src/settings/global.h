#pragma once

#include <QString>
#include <QStringList>

// The values of the settings file beside the executable. Read when the
// object is created, kept in memory while the program runs, written by
// WriteSettings (the save of a new receipt) and when the object is destroyed.
class TGlobal
{
public:
    // The file for the running executable: its name without a trailing
    // ".exe", plus ".ini", in the program's folder.
    static QString defaultPath();

    explicit TGlobal(QString path = defaultPath());
    ~TGlobal();   // writes the file; a failure is shown, never thrown
    TGlobal(const TGlobal &) = delete;
    TGlobal &operator=(const TGlobal &) = delete;

    static TGlobal *instance();

    void ReadSettings();
    // Writes all keys in their fixed order. Throws AppError
    // "Unable to write to <path>" when the file cannot be written; the
    // file is then left as it was. A value the file cannot keep (see
    // canStore) is never written changed: its line stays as it was, the
    // other keys are written, and AppError with cannotStoreMessage follows.
    void WriteSettings();

    const QString &path() const { return m_path; }

    // Whether the settings file keeps this value exactly: characters of GBK
    // only, no line break, at most kMaxValueLength characters. The combos
    // whose texts reach the file check with it before they take a text.
    static bool canStore(const QString &value);
    // Why the value cannot be kept, as a message for the operator naming the
    // field (for example "收款人") and the characters; empty when canStore().
    static QString cannotStoreMessage(const QString &field, const QString &value);

    // The field that shows a key's value ("收款人" for str_skr); the key itself
    // for keys no screen shows.
    static QString fieldOfKey(const QString &key);

    // Whether the file at path was written by this program: it holds every
    // one of the ten keys in the settings section.
    static bool writtenByProgram(const QString &path);

    QString str_zg;
    QString str_kj;
    QString str_skr;
    QString str_cbr;
    // The receipt title, and below the unit prices: the office's values live
    // in the database (data/officesettings.h); these are this desk's copy,
    // the values in force while its database holds none.
    QString str_bt;
    QString str_qy;
    QString strsjlx;
    QString strdyf;
    QString str_dj;
    QString str_djs;
    // Batch printing as one print job: "Y" or "N" (written after the ten).
    QString strhbdy;
    // The cells of the receipt template that a print of a stored receipt
    // writes its marks into: "补打（第n次）" on a reprint (str_bdwz),
    // "红冲 No.<number>" on a reversing receipt (str_hcwz), and on a paid
    // receipt the time of payment (str_sksjwz), the payee (str_skrwz), the
    // method (str_skfswz), "实收：<amount> 元" (str_ssjewz) and "已收"
    // (str_yswz). Empty: that mark is not printed. Read only: no screen
    // changes them, and the file keeps the lines as the operator wrote them.
    QString str_bdwz;
    QString str_hcwz;
    QString str_sksjwz;
    QString str_skrwz;
    QString str_skfswz;
    QString str_ssjewz;
    QString str_yswz;
    // The seven mark cells in the order of the marks (ReceiptMarks::Marks).
    QStringList markCells() const;

    // What the desk does with the receipts after a payment, per method
    // (str_skdy, "现金=打印;微信=询问"): print them, ask, or print none. A
    // method the value does not name: cash prints, the others ask. Written
    // once it was changed, like strhbdy.
    enum class AfterPayment { Print, Ask, Skip };
    QString str_skdy;
    AfterPayment afterPayment(const QString &method) const { return afterPayment(str_skdy, method); }
    // The choice for a method by a str_skdy value.
    static AfterPayment afterPayment(const QString &setting, const QString &method);
    // Sets the method's choice in str_skdy, keeping the others.
    void setAfterPayment(const QString &method, AfterPayment choice);
    // "打印", "询问", "不打印", in the order of AfterPayment: as the file keeps them.
    static const QStringList &afterPaymentTexts();

    static constexpr int kMaxValueLength = 2047;
    // The mark cells when the file names none: free on the delivered
    // template (J2 between the date and the number, G6 the box beside the
    // other fees, and row 9 below the signatures for the payment).
    static inline const QString kDefaultReprintCell = QStringLiteral("J2");
    static inline const QString kDefaultReversalCell = QStringLiteral("G6");
    static QStringList defaultMarkCells();

private:
    QString m_path;
};

// The settings object of the process (shorthand for TGlobal::instance()).
TGlobal &Global();
