#pragma once

#include <QList>
#include <QString>

// A receipt book made through the program's own stores on the data
// module's open database, category 销售单: bills issued by two billing
// runs, one voided from the current receipts and one from the history, one
// paid and reversed (its reversing receipt), one paid and reprinted twice,
// the first run archived, and a number lost by a restore. What each number
// should then show in the register report is returned, in number order.
namespace BookFixture {

inline const QString kCategory = QStringLiteral("销售单");

struct Expected
{
    QString sjxh;
    QString state;
    QString bhmc;
    QString month;   // as the report shows it
    QString where;   // as the report names it ("" for no receipt)
    int prints = 0;
};

QList<Expected> build();

} // namespace BookFixture
