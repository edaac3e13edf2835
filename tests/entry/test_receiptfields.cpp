// The list of entry fields that show a receipt: every column that names a
// field is on the form, and a stored receipt written onto the form reads
// back as it was stored.
#include "data/receiptcolumns.h"
#include "data/receiptfieldtable.h"
#include "entry/entryfield.h"
#include "entry/entrytab.h"
#include "entry/receiptfields.h"
#include "recordingdialogs.h"

#include <QComboBox>
#include <QSet>
#include <QTest>

class ReceiptFieldsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyColumnWithAFieldIsListed()
    {
        TEntryTab tab;
        TReceiptFields &fields = tab.fields();
        int shown = 0;
        for (const ReceiptColumns::Column &c : ReceiptColumns::all()) {
            if (c.field.isEmpty())
                continue;
            ++shown;
            const TReceiptFields::Field *found = nullptr;
            for (const TReceiptFields::Field &f : fields.fields())
                if (f.name == c.field)
                    found = &f;
            QVERIFY2(found, qPrintable(c.field));
            QCOMPARE(found->column, &c);
            QVERIFY(found->widget);
            // Amounts are read as numbers, every other column as its text.
            const bool number = c.type == ReceiptColumns::Type::Real || c.type == ReceiptColumns::Type::Money;
            QVERIFY2((found->kind == TReceiptFields::Kind::Number) == number, qPrintable(c.field));
            QVERIFY2(!number || qobject_cast<TEntryField *>(found->widget), qPrintable(c.field));
        }
        int withColumn = 0;
        for (const TReceiptFields::Field &f : fields.fields())
            withColumn += f.column != nullptr;
        QCOMPARE(withColumn, shown);
    }

    // What a new row of the field table must get right: a name of its own,
    // a place in its Enter chain that no other field has (the chain has no
    // gaps), a caption where messages or limits name it, and a length
    // limit only on a text column that has a length.
    void fieldTableIsWhole()
    {
        namespace FT = ReceiptFieldTable;
        QSet<QString> names;
        for (const FT::Field &f : FT::all()) {
            QVERIFY2(!names.contains(f.name), qPrintable(f.name));
            names.insert(f.name);
            QVERIFY2(f.kind != FT::Kind::Number || !f.caption.isEmpty(), qPrintable(f.name));
            if (f.limited) {
                QVERIFY2(f.columnOf() && f.columnOf()->type == ReceiptColumns::Type::Text, qPrintable(f.name));
                QVERIFY2(f.maxLength() > 0 && !f.caption.isEmpty(), qPrintable(f.name));
            }
        }
        for (const FT::Chain chain : {FT::Chain::Heading, FT::Chain::Readings}) {
            const QList<const FT::Field *> fields = FT::chain(chain);
            QVERIFY(!fields.isEmpty());
            for (int i = 0; i < fields.size(); ++i)
                QVERIFY2(fields[i]->enterPosition == i + 1, qPrintable(fields[i]->name));
        }
    }

    void storedReceiptReadsBack_data()
    {
        QTest::addColumn<QString>("storedDate");
        QTest::addColumn<QString>("shownDate");
        QTest::newRow("date") << "2024-03-01" << "2024-03-01";
        QTest::newRow("date written short") << "2024-3-1" << "2024-03-01";
        QTest::newRow("date and time") << "2024-03-01 08:30:00" << "2024-03-01 08:30:00";
    }
    void storedReceiptReadsBack()
    {
        QFETCH(QString, storedDate);
        QFETCH(QString, shownDate);
        RecordingDialogs dialogs;
        TEntryTab tab;
        TReceiptFields &fields = tab.fields();
        ReceiptRow row;
        row.bhmc = QStringLiteral("张三");
        row.bhh = QStringLiteral("3-201");
        row.rq = storedDate;
        row.nf = QStringLiteral("2024");
        row.yf = QStringLiteral("03");
        row.sjxh = QStringLiteral("00000007");
        row.cmc = QStringLiteral("温州");
        row.cbr = QStringLiteral("李四");
        row.skr = QStringLiteral("管理员");
        // Amounts that agree with the readings, as a stored receipt's do.
        row.bccjd = 150;
        row.sccjd = 100;
        row.shsld = 2.5;
        row.cjdl = 52.5;
        row.dj = 0.8;
        row.jed = 42;
        row.bccjds = 35;
        row.sccjds = 20;
        row.shsls = 1.5;
        row.cjdls = 16.5;
        row.djs = 3;
        row.jes = 49.5;
        row.qtfy = 7;
        row.fzfy = 80;
        row.cost = 178.5;
        int recomputed = 0;
        fields.write(row, [&] {
            ++recomputed;
            tab.BitBtn2Click();
            // The payee comes after the computation.
            QCOMPARE(tab.findChild<QComboBox *>(QStringLiteral("cbskr"))->currentText(), QString());
        });
        QCOMPARE(recomputed, 1);
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(tab.findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), shownDate);
        QCOMPARE(tab.findChild<QLineEdit *>(QStringLiteral("Edit35"))->text(), QStringLiteral("178.50"));

        ReceiptRow expected = row;
        expected.rq = shownDate;
        const ReceiptRow read = fields.read();
        for (const ReceiptColumns::Column &c : ReceiptColumns::all()) {
            if (c.name == QLatin1String("lbmc") || c.name == QLatin1String("fkzt"))
                continue;   // a load sets neither from the row
            QCOMPARE(c.name + QLatin1Char('=') + ReceiptColumns::value(read, c).toString(),
                     c.name + QLatin1Char('=') + ReceiptColumns::value(expected, c).toString());
        }
    }
};

QTEST_MAIN(ReceiptFieldsTest)
#include "test_receiptfields.moc"
