#pragma once

#include "data/statementimport.h"

#include <QHash>
#include <QWidget>
#include <functional>

namespace Ui {
class TImportPage;
}
class QStandardItemModel;

// What the page needs from outside: the file to read ("" when cancelled).
// Unset: the open dialog (FileChoosers::openSheet).
struct TImportServices
{
    std::function<QString()> chooseFile;
};

// "批量收费": the statement the office downloaded from the bank, WeChat or
// Alipay, read and matched line by line to the households that paid
// (StatementImport). The clerk sees every line with its status and what
// it will pay, puts an unmatched line's money to a household's balance by
// hand (指定住户), and records the matched and assigned lines at once (确定)
// by the chosen method, as the logged-in operator.
class TImportPage : public QWidget
{
    Q_OBJECT
public:
    explicit TImportPage(QWidget *parent = nullptr);
    ~TImportPage() override;

    void setServices(TImportServices services) { m_services = std::move(services); }

    // The operations of the buttons.
    void choose();                    // 选择对账单
    void load(const QString &path);   // reads and matches the file
    void assign();                    // 指定住户 of the selected line
    void confirm();                   // 确定
    void clear();                     // 清空

    // The lines as matched, and the households given by hand (row -> name).
    const QList<StatementImport::Match> &matches() const { return m_matches; }
    const QHash<int, QString> &assigned() const { return m_byHand; }
    // The lines 确定 would record.
    int toRecord() const;

private:
    void rematch();
    void fill();
    void updateCounts();
    void applyRole();
    void say(const QString &text);
    int selectedLine() const;

    Ui::TImportPage *ui;
    QStandardItemModel *m_lines;
    TImportServices m_services;
    QString m_path;
    QList<StatementImport::Line> m_read;
    QList<StatementImport::Match> m_matches;
    QHash<int, QString> m_byHand;
};
