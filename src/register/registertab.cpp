/*
 * Drives the receipt-number register tab. readReport takes the category and number range from the
 * fields, builds a RegisterReport and shows its lines through a rows model wrapped in a grid
 * model. Export and print call readReport first, so they always carry what the fields say at that
 * moment. m_shown records whether a report has been read, which decides whether a reload rebuilds
 * it and whether a role change must clear it. Each button's work runs inside Operation::run or
 * RunShowingErrors.
 */
#include "register/registertab.h"
#include "ui_registertab.h"

#include "common/apperror.h"
#include "common/dialogs.h"
#include "common/filechoosers.h"
#include "common/frontpage.h"
#include "common/gridmodel.h"
#include "common/operation.h"
#include "common/rolegate.h"
#include "common/rowsmodel.h"
#include "data/bookcheck.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/operators.h"
#include "print/listprint.h"
#include "print/shownerrors.h"
#include "sheet/rowsheet.h"
#include "text/datetext.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// The printed list: the page's columns of RegisterReport::printRows under
// the list's own headings, the counts below.
ListPrint::List printedList(const RegisterReport::Report &report)
{
    ListPrint::List list;
    list.kind = ListPrint::Kind::NumberUse;
    list.title = RegisterReport::title(report);
    // The rows as the page had them: a title row, the headings, a line per
    // number; its second column was only room for the number to run into.
    const QList<QStringList> rows = RegisterReport::printRows(report, list.title);
    // Column 1 is dropped from the headings and from every line alike, so headings and cells stay
    // aligned.
    const auto withoutSpacer = [](QStringList cells) {
        cells.removeAt(1);
        return cells;
    };
    list.headings = withoutSpacer(rows.value(1));
    // Row 0 is the title and row 1 the headings, so report line i sits at row 2 + i.
    for (qsizetype i = 0; i < report.lines.size(); ++i)
        list.rows.append(withoutSpacer(rows.value(2 + i)));
    // The amount column is found by its heading text, so it follows whatever column order
    // printRows gives.
    list.moneyColumns = {int(list.headings.indexOf(QStringLiteral("金额")))};
    list.sums = {RegisterReport::countsText(report)};
    list.signatures = ListPrint::signaturesOf(list.kind);
    return list;
}

// The widths of the list's columns (the others 100); amounts and counts
// right-aligned.
TGridModel *listModel(TRowsModel *rows, QObject *parent)
{
    // Widths are keyed by column index; any column past 11 gets 100 through value's default.
    const QMap<int, int> widths{{0, 80}, {1, 60}, {2, 100}, {3, 75}, {4, 75}, {5, 65}, {6, 130},
                                {7, 65}, {8, 130}, {9, 140}, {10, 75}, {11, 60}};
    auto *list = new TGridModel(parent);
    QList<TGridModel::Column> columns;
    for (int c = 0; c < rows->columnCount(); ++c) {
        const QString field = rows->headerData(c, Qt::Horizontal).toString();
        // The column's title and its field are both the source model's header text.
        columns.append({field, field, widths.value(c, 100), {}});
        // The right-aligned columns are matched by index, so they must move if the order of
        // RegisterReport::fields changes.
        if (c == 4 || c == 11)
            columns.last().align = Qt::AlignRight | Qt::AlignVCenter;
    }
    list->setColumns(columns);
    list->setSourceModel(rows);
    return list;
}

} // namespace

TRegisterServices TRegisterServices::defaults(QWidget *parent)
{
    TRegisterServices s;
    // The lambda keeps parent so the save dialog opens over the tab; setServices can replace this
    // chooser.
    s.chooseExportPath = [parent](const QString &preset) {
        return FileChoosers::saveSpreadsheet(parent, QStringLiteral("导出到"), preset);
    };
    return s;
}

// m_list wraps m_rows, which works because m_rows is declared, and so constructed, before m_list.
TRegisterTab::TRegisterTab(QWidget *parent)
    : QWidget(parent), ui(new Ui::TRegisterTab), m_rows(new TRowsModel(RegisterReport::fields(), this)),
      m_list(listModel(m_rows, this)), m_services(TRegisterServices::defaults(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("RegisterTab"));
    m_list->showIn(ui->cNumbers);
    connect(ui->cQuery, &QPushButton::clicked, this, &TRegisterTab::query);
    connect(ui->cFromNumber, &QLineEdit::returnPressed, this, &TRegisterTab::query);
    connect(ui->cToNumber, &QLineEdit::returnPressed, this, &TRegisterTab::query);
    connect(ui->cExport, &QPushButton::clicked, this, &TRegisterTab::exportList);
    connect(ui->cPrint, &QPushButton::clicked, this, &TRegisterTab::printList);
    connect(ui->cCheckLog, &QPushButton::clicked, this, &TRegisterTab::checkLog);

    // The list shows what is stored: read again after a change while the
    // tab is in front, or when it comes to the front (the main window asks).
    for (auto changed : {&TDataEvents::receiptsChanged, &TDataEvents::paymentsChanged})
        connect(&DataEvents(), changed, this, &TRegisterTab::reloadIfShown);
    connect(&DataEvents(), &TDataEvents::reconnected, this, &TRegisterTab::reloadIfShown);
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, &TRegisterTab::applyRole);
    // Called once here so the buttons match the operator at start, before any operatorChanged
    // arrives.
    applyRole();
}

TRegisterTab::~TRegisterTab()
{
    delete ui;
}

bool TRegisterTab::allowed() const
{
    return Operators::allows(Operators::current().role, Operators::Action::Register);
}

void TRegisterTab::applyRole()
{
    const bool may = allowed();
    const QString why = Operators::refusalText(Operators::current().role, Operators::Action::Register);
    for (QWidget *control : {static_cast<QWidget *>(ui->cQuery), static_cast<QWidget *>(ui->cExport),
                             static_cast<QWidget *>(ui->cPrint), static_cast<QWidget *>(ui->cCheckLog)})
        RoleGate::gate(control, may, why);
    // Another employee without the right sees no list left by the one before.
    if (!may && m_shown) {
        m_report = RegisterReport::Report();
        m_shown = false;
        m_rows->setRows({});
        ui->cCounts->clear();
    }
}

void TRegisterTab::reloadIfShown()
{
    // A tab in the background is not read; it is reloaded when the main window brings it forward.
    if (IsPageInFront(this))
        reload();
}

void TRegisterTab::reload()
{
    Operation::run([this] {
        readCategories();
        // The categories are always reread, but the report only when one was shown and the right
        // is still held, so a reload never brings up a list nobody asked for.
        if (m_shown && allowed())
            readReport();
    });
}

void TRegisterTab::readCategories()
{
    const QString chosen = ui->cCategory->currentText();
    ui->cCategory->clear();
    ui->cCategory->addItems(RegisterReport::categories(DemoDM()));
    // The earlier choice is kept only if that category is still listed; otherwise the first
    // category added becomes current.
    if (const int i = ui->cCategory->findText(chosen); i >= 0)
        ui->cCategory->setCurrentIndex(i);
}

void TRegisterTab::readReport()
{
    // The right is checked here because query, export and print all go through this method.
    Operators::require(Operators::current(), Operators::Action::Register);
    if (ui->cCategory->count() == 0)
        readCategories();
    const QString lbmc = ui->cCategory->currentText().trimmed();
    if (lbmc.isEmpty())
        throw AppError(QStringLiteral("请先选择收据类别。"));
    // Both bounds are parsed before build, each naming its field for the message, so a bad bound
    // stops the query before the register is read.
    const qint64 first = RegisterReport::boundOf(ui->cFromNumber->text(), QStringLiteral("起始号码"));
    const qint64 last = RegisterReport::boundOf(ui->cToNumber->text(), QStringLiteral("截止号码"));
    m_report = RegisterReport::build(DemoDM(), lbmc, first, last);
    // Set only after build returned, so a failed query leaves the previous report and flag as they
    // were.
    m_shown = true;
    showReport();
}

void TRegisterTab::showReport()
{
    QList<QStringList> lines;
    lines.reserve(m_report.lines.size());
    for (const RegisterReport::Line &l : std::as_const(m_report.lines))
        lines.append(RegisterReport::line(l));
    m_rows->setRows(lines);
    ui->cCounts->setText(m_report.lines.isEmpty() ? QStringLiteral("%1还没有开出收据。").arg(m_report.lbmc)
                                                  : RegisterReport::countsText(m_report));
}

void TRegisterTab::query()
{
    Operation::run([this] { readReport(); });
}

void TRegisterTab::exportList()
{
    RunShowingErrors([this] {
        readReport();
        // The preset name carries today's date in yyyyMMdd form, so each day's export proposes its
        // own file name.
        QString path = m_services.chooseExportPath(
            QStringLiteral("收据号码使用情况%1.xlsx").arg(DateText::today().toString(QStringLiteral("yyyyMMdd"))));
        if (path.isEmpty())
            return;
        // A name typed without an extension gets .xlsx; a name with any other suffix keeps it.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
        // A false from save ends the work here, without the count message.
        if (!RowSheet::save(path, RegisterReport::rows(m_report, RegisterReport::title(m_report))))
            return;
        Dialogs::message(QStringLiteral("已导出%1个号码：%2").arg(m_report.lines.size()).arg(QDir::toNativeSeparators(path)));
    });
}

void TRegisterTab::printList()
{
    RunShowingErrors([this] {
        readReport();
        // The job number that ListPrint::print returns is what sentMessage reports.
        const int job = ListPrint::print(printedList(m_report));
        Dialogs::message(ListPrint::sentMessage(job));
    });
}

void TRegisterTab::checkLog()
{
    Operation::run([] {
        // The right is checked here itself, since this button does not go through readReport.
        Operators::require(Operators::current(), Operators::Action::Register);
        const BookCheck::Result result = BookCheck::run(DemoDM());
        Dialogs::message(BookCheck::summary(result), QStringLiteral("核对日志"));
    });
}
