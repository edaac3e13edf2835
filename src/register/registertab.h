#pragma once

#include "data/registerreport.h"

#include <QWidget>
#include <functional>

namespace Ui {
class TRegisterTab;
}
class TGridModel;
class TRowsModel;

// What the register tab needs from outside; defaults() gives the real ones.
struct TRegisterServices
{
    // The save dialog of the export: given the preset name, the chosen path
    // ("" when cancelled).
    std::function<QString(const QString &preset)> chooseExportPath;

    static TRegisterServices defaults(QWidget *parent);
};

// The tab "收据号码使用情况": for a category and a number range (empty: from
// 00000001 to the highest issued) every number once with its state, the
// counts per state, the list exported to a workbook or printed, and
// "核对日志", which checks the log and the register of the open database
// (BookCheck) and says what it found. For the roles with the Register
// right only; the list and the file are made of the same rows
// (RegisterReport).
class TRegisterTab : public QWidget
{
    Q_OBJECT
public:
    explicit TRegisterTab(QWidget *parent = nullptr);
    ~TRegisterTab() override;

    const RegisterReport::Report &report() const { return m_report; }

    // The operations of the buttons.
    void query();        // 查询
    void exportList();   // 导出
    void printList();    // 打印
    void checkLog();     // 核对日志

    // Re-reads the categories and the list shown so far (when the tab comes
    // to the front, and after receipts or the whole data changed).
    void reload();
    void reloadIfShown();

    TRegisterServices &services() { return m_services; }
    void setServices(TRegisterServices services) { m_services = std::move(services); }

private:
    // The buttons for the session's operator: enabled only with the right.
    void applyRole();
    bool allowed() const;
    // The categories that have numbers, the one chosen kept.
    void readCategories();
    // Reads the fields and the register (the categories first when none are
    // listed yet); throws AppError for a bad range.
    void readReport();
    void showReport();

    Ui::TRegisterTab *ui;
    TRowsModel *m_rows;
    TGridModel *m_list;
    TRegisterServices m_services;
    RegisterReport::Report m_report;
    bool m_shown = false;
};
