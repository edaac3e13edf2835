#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include <QByteArray>
#include <QList>

#include "data/paymentstore.h"

class TDemoDM;
struct DbConnection;

// A fresh program folder with a new database, filled with generated rows,
// for the benchmarks. The data module is open on it while the object lives.
class BenchDatabase
{
public:
    BenchDatabase();
    // The data module open on `where` (a file, or a database on a server),
    // with a fresh program folder beside it.
    explicit BenchDatabase(const DbConnection &where);
    ~BenchDatabase();
    TDemoDM &dm() { return *m_dm; }
    QString dir() const { return m_dir.path(); }

    // Inserts generated receipts (in one transaction).
    void addCurrentReceipts(int count);
    void addHistoryReceipts(int count);
    void addHouseholds(int count);
    // A history of `count` receipts generated in one statement: ten years
    // (2015-2024) of equal months, in archive order (iid grows with year,
    // month and serial number), 2,000 households in 20 communities of 100
    // (the name begins with the district, 东区/西区/南区/北区, five
    // communities each, then the community, "东区小区03-2号楼105"), every
    // sort number 0.
    void seedHistory(int count);
    // Of a history seeded so (count rows), the last two months (2024-11
    // and -12) of three households in ten unpaid.
    void markArrears(int count);
    // seedHistory and markArrears of `count` rows, then `more` statements
    // and the engine's statistics; says on stderr how long it took.
    void seedArrearsHistory(int count, const QStringList &more = {});
    // The billing benches' earlier months: six receipts (2023-07 to -12) of
    // each of the households addHouseholds made.
    void seedBillingHistory(int households);
    void exec(const QString &sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDemoDM> m_dm;
};

// The filled reading sheet of the households addHouseholds made, as a
// comma-separated file.
QByteArray benchReadingSheet(int households);

// The arrears benches' filters over a history seeded by seedHistory.
struct ArrearsCase
{
    const char *name;
    Payments::ArrearsFilter filter;
};
QList<ArrearsCase> arrearsCases();
