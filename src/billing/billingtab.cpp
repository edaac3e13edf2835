#include "billing/billingtab.h"
#include "common/apperror.h"
#include "ui_billingtab.h"

#include "billing/billingrun.h"
#include "common/dialogs.h"
#include "common/filechoosers.h"
#include "common/filterfields.h"
#include "common/gridmodel.h"
#include "common/rowsmodel.h"
#include "data/billingstore.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/householdstore.h"
#include "print/noticejob.h"
#include "print/pdfprint.h"
#include "print/shownerrors.h"
#include "settings/global.h"
#include "text/datetext.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool askColumns(QWidget *parent, const QStringList &headings, ReadingSheet::ColumnMap &map)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("指定数据列"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("表中有的列标题无法识别，请指定各项数据所在的列："), &dialog));
    auto *form = new QFormLayout;
    layout->addLayout(form);
    QList<std::pair<int, QComboBox *>> choices;
    for (int c = 0; c < ReadingSheet::ColumnCount; ++c) {
        auto *box = new QComboBox(&dialog);
        box->addItem(QStringLiteral("（无）"), -1);
        for (int i = 0; i < headings.size(); ++i)
            box->addItem(QStringLiteral("第%1列：%2").arg(i + 1).arg(headings[i]), i);
        box->setCurrentIndex(map.column[c] + 1);
        form->addRow(ReadingSheet::headings()[c] + (ReadingSheet::isRequired(ReadingSheet::Column(c)) ? QStringLiteral(" *") : QString()), box);
        choices.append({c, box});
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (const auto &[c, box] : choices)
        map.column[c] = box->currentData().toInt();
    return true;
}

} // namespace

TBillingServices TBillingServices::defaults(QWidget *parent)
{
    TBillingServices s;
    s.chooseSavePath = [parent](const QString &preset) {
        return FileChoosers::saveSpreadsheet(parent, QStringLiteral("抄表单保存到"), preset);
    };
    s.choosePdfPath = [parent](const QString &preset) {
        return FileChoosers::savePdf(parent, QStringLiteral("缴费通知单保存到"), preset);
    };
    s.chooseImportPath = [parent] {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("导入抄表数据"), QString(),
                                            QStringLiteral("抄表单 (*.xlsx *.xls *.ods *.csv);;所有文件 (*)"));
    };
    s.mapColumns = [parent](const QStringList &headings, ReadingSheet::ColumnMap &map) {
        return askColumns(parent, headings, map);
    };
    return s;
}

TBillingTab::TBillingTab(QWidget *parent)
    : QWidget(parent), ui(new Ui::TBillingTab), m_previewRows(new TRowsModel(BillingRun::previewFields(), this)),
      m_preview(new TGridModel(this)), m_services(TBillingServices::defaults(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("BillingTab"));

    ui->bYear->setText(QString::number(DateText::today().year()));
    ui->bMonth->setCurrentIndex(DateText::today().month() - 1);
    ui->bCommunity->addItem(FilterFields::kAllCommunities);

    connect(ui->bSaveSheet, &QPushButton::clicked, this, &TBillingTab::saveReadingSheet);
    connect(ui->bPrintSheet, &QPushButton::clicked, this, &TBillingTab::printReadingSheet);
    connect(ui->bImport, &QPushButton::clicked, this, &TBillingTab::importReadings);
    connect(ui->bCreateUnknown, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            const int n = BillingRun::createUnknownHouseholds(DemoDM(), m_rows);
            Dialogs::message(QStringLiteral("已新建%1户住户。").arg(n));
            recheck();
        });
    });
    connect(ui->bGenerate, &QPushButton::clicked, this, &TBillingTab::generateBills);
    connect(ui->bPrintNotices, &QPushButton::clicked, this, &TBillingTab::printNotices);
    connect(ui->bNoticesPdf, &QPushButton::clicked, this, &TBillingTab::saveNoticesPdf);

    // The preview: the rows as BillingRun lists them; a row that does not
    // become a bill in red, one that is only pointed out in yellow.
    const QStringList fields = BillingRun::previewFields();
    QList<TGridModel::Column> columns;
    for (int c = 0; c < fields.size(); ++c)
        columns.append({fields[c], fields[c], c == 0 ? 40 : 100, {}});
    columns.last().hidden = true;                   // the mark
    columns[columns.size() - 2].toolTip = true;     // the whole reason, however long
    m_preview->setColumns(columns);
    m_preview->setSourceModel(m_previewRows);
    m_preview->setRowMark(fields.last(), BillingRun::kSkipped);
    m_preview->addRowMark(fields.last(), BillingRun::kHinted, TGridModel::kHintColour);
    m_preview->showIn(ui->bPreview);

    // Communities come and go with the households.
    const auto communitiesChanged = [this] {
        if (TDemoDM::instance() && TDemoDM::instance()->isOpen())
            RunShowingErrors([this] { reload(); });
    };
    connect(&DataEvents(), &TDataEvents::householdsChanged, this, communitiesChanged);
    connect(&DataEvents(), &TDataEvents::reconnected, this, communitiesChanged);
}

TBillingTab::~TBillingTab()
{
    delete ui;
}

void TBillingTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (TDemoDM::instance() && TDemoDM::instance()->isOpen())
        RunShowingErrors([this] { reload(); });
}

void TBillingTab::reload()
{
    FilterFields::setCommunities(ui->bCommunity, Households::communities(DemoDM()));
}

QString TBillingTab::year() const { return ui->bYear->text().trimmed(); }
QString TBillingTab::month() const { return ui->bMonth->currentText(); }
QString TBillingTab::community() const { return FilterFields::chosenCommunity(ui->bCommunity); }

bool TBillingTab::checkPeriod()
{
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    if (!fourDigits.match(year()).hasMatch()) {
        Dialogs::message(QStringLiteral("电费年份格式不对长度应为4位比如2011"));
        ui->bYear->setFocus();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading sheet

static QString sheetTitle(const QString &year, const QString &month, const QString &community)
{
    return QStringLiteral("抄表单 %1年%2月 %3").arg(year, month, community.isEmpty() ? QStringLiteral("全部社区") : community);
}

// The households of the sheet for the period and community shown; empty,
// with the operator told, when there are none.
QList<Billing::SheetHousehold> TBillingTab::sheetHouseholds()
{
    const QList<Billing::SheetHousehold> households = Billing::readingSheet(DemoDM(), community(), year(), month());
    if (households.isEmpty())
        Dialogs::message(QStringLiteral("没有住户，无法生成抄表单。"));
    return households;
}

void TBillingTab::saveReadingSheet()
{
    if (!checkPeriod())
        return;
    RunShowingErrors([this] {
        const QList<Billing::SheetHousehold> households = sheetHouseholds();
        if (households.isEmpty())
            return;
        QString path = m_services.chooseSavePath(QStringLiteral("抄表单%1%2.xlsx").arg(year(), month()));
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
        if (!BillingRun::writeCells(path, ReadingSheet::sheetRows(households, sheetTitle(year(), month(), community()))))
            return;
        Dialogs::message(QStringLiteral("抄表单已保存：%1（%2户）").arg(QDir::toNativeSeparators(path)).arg(households.size()));
    });
}

void TBillingTab::printReadingSheet()
{
    if (!checkPeriod())
        return;
    RunShowingErrors([this] {
        const QList<Billing::SheetHousehold> households = sheetHouseholds();
        if (households.isEmpty())
            return;
        PdfPrint::printRows(ReadingSheet::sheetRows(households, sheetTitle(year(), month(), community())), QStringLiteral("抄表单"));
    });
}

// ---------------------------------------------------------------- import

void TBillingTab::importReadings()
{
    if (!checkPeriod())
        return;
    const QString path = m_services.chooseImportPath();
    if (!path.isEmpty())
        importFile(path);
}

void TBillingTab::importFile(const QString &path)
{
    if (!checkPeriod())
        return;
    RunShowingErrors([&] {
        const QList<QStringList> cells = BillingRun::readCells(path);
        if (cells.isEmpty()) {
            Dialogs::message(QStringLiteral("表中没有数据。"));
            return;
        }
        ReadingSheet::ColumnMap map = ReadingSheet::recognise(cells);
        if (!ReadingSheet::missingFields(map).isEmpty()) {
            if (!m_services.mapColumns(cells.value(map.headingRow), map))
                return;
            const QStringList missing = ReadingSheet::missingFields(map);
            if (!missing.isEmpty()) {
                Dialogs::message(QStringLiteral("没有指定以下数据所在的列：%1").arg(missing.join(QStringLiteral("、"))));
                return;
            }
        }
        m_sheet = ReadingSheet::rowsOf(cells, map);
        recheck();
        const int unknown = unknownCount();
        if (unknown > 0
            && Dialogs::question(QStringLiteral("表中有%1户住户不存在，是否按表中的户号、户名和社区新建这些住户？").arg(unknown))) {
            const int n = BillingRun::createUnknownHouseholds(DemoDM(), m_rows);
            recheck();
            Dialogs::message(QStringLiteral("已新建%1户住户。").arg(n));
        }
    });
}

void TBillingTab::recheck()
{
    m_rows = BillingRun::preview(DemoDM(), m_sheet, year(), month());
    showPreview();
}

void TBillingTab::showPreview()
{
    QList<QStringList> lines;
    int accepted = 0;
    int hinted = 0;
    for (const Billing::CheckedRow &r : std::as_const(m_rows)) {
        lines.append(BillingRun::previewLine(r));
        accepted += r.accepted() ? 1 : 0;
        hinted += r.accepted() && !r.problems.isEmpty() ? 1 : 0;
    }
    m_previewRows->setRows(lines);
    ui->bStatus->setText(QStringLiteral("%1年%2月：共%3行，可生成%4张收据，跳过%5行（红色），提示%6行（黄色）。")
                             .arg(year(), month())
                             .arg(m_rows.size())
                             .arg(accepted)
                             .arg(m_rows.size() - accepted)
                             .arg(hinted));
    ui->bGenerate->setEnabled(accepted > 0);
    ui->bCreateUnknown->setEnabled(unknownCount() > 0);
}

int TBillingTab::unknownCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Billing::CheckedRow &r) {
        return r.problems.contains(Billing::Problem::UnknownHousehold) && !r.sheet.bhmc.isEmpty();
    }));
}

// ---------------------------------------------------------------- bills

void TBillingTab::generateBills()
{
    if (m_rows.isEmpty()) {
        Dialogs::message(QStringLiteral("请先导入抄表数据。"));
        return;
    }
    RunShowingErrors([this] {
        // Checked again for the month shown: it may have been changed, and
        // receipts may have been stored since the import.
        m_rows = BillingRun::preview(DemoDM(), m_sheet, year(), month());
        const int accepted = int(std::count_if(m_rows.begin(), m_rows.end(), [](const Billing::CheckedRow &r) { return r.accepted(); }));
        if (!Dialogs::question(QStringLiteral("将为%1年%2月生成%3张未付款收据，确定吗？").arg(year(), month()).arg(accepted)))
            return;
        TGlobal &g = Global();
        const Billing::BillSettings settings{year(), month(),
                                             DateText::fromDateTime(QDateTime(DateText::today(), QTime(0, 0))),
                                             g.str_dj, g.str_djs, g.str_skr, g.str_cbr};
        BillingRun::Result result;
        try {
            result = BillingRun::generate(DemoDM(), m_rows, settings);
        } catch (const AppError &e) {
            // Refused inside the storing transaction (another desk billed
            // the month since the check): nothing is stored; the list shows
            // what the database holds now.
            m_rows = BillingRun::preview(DemoDM(), m_sheet, year(), month());
            showPreview();
            Dialogs::message(QStringLiteral("没有生成收据：") + e.message()
                                 + QStringLiteral("\n列表已按数据库中的现状重新检查，已出账的住户标为“%1”。")
                                       .arg(BillingRun::kSkipped),
                             QStringLiteral("生成收据"));
            return;
        }
        m_rows = BillingRun::preview(DemoDM(), m_sheet, year(), month());
        showPreview();
        Dialogs::message(result.summary(), QStringLiteral("生成收据"));
    });
}

// ---------------------------------------------------------------- notices

QList<ReceiptRow> TBillingTab::noticeBills()
{
    QList<ReceiptRow> bills;
    const QString only = community();
    for (const ReceiptRow &r : Billing::unpaidBills(DemoDM(), year(), month()))
        if (only.isEmpty() || r.cmc.compare(only, Qt::CaseInsensitive) == 0)
            bills.append(r);
    if (bills.isEmpty())
        Dialogs::message(QStringLiteral("%1年%2月没有未付款的收据。").arg(year(), month()));
    return bills;
}

void TBillingTab::printNotices()
{
    if (!checkPeriod())
        return;
    RunShowingErrors([this] {
        const QList<ReceiptRow> bills = noticeBills();
        if (bills.isEmpty())
            return;
        NoticeJob job;
        const QString today = DateText::fromDate(DateText::today());
        for (const ReceiptRow &r : bills)
            job.add(r, today);
        job.print(QStringLiteral("缴费通知单 %1年%2月").arg(year(), month()));
        Dialogs::message(QStringLiteral("已将%1张缴费通知单作为一个打印任务发送到打印机。").arg(job.count()));
    });
}

void TBillingTab::saveNoticesPdf()
{
    if (!checkPeriod())
        return;
    RunShowingErrors([this] {
        const QList<ReceiptRow> bills = noticeBills();
        if (bills.isEmpty())
            return;
        QString path = m_services.choosePdfPath(QStringLiteral("缴费通知单%1%2.pdf").arg(year(), month()));
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            path += QStringLiteral(".pdf");
        NoticeJob job;
        const QString today = DateText::fromDate(DateText::today());
        for (const ReceiptRow &r : bills)
            job.add(r, today);
        job.exportPdf(path);
        Dialogs::message(QStringLiteral("已保存%1张缴费通知单：%2").arg(job.count()).arg(QDir::toNativeSeparators(path)));
    });
}
