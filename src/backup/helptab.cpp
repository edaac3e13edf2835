/*
 * Builds the help tab: a word-wrapped usage text and four buttons, each wired to its click
 * handler, plus the TemplateEditing helpers that work out how the receipt template can be opened.
 * The constructor fills the std::function members with the real desktop, process and modal-dialog
 * calls, and every handler goes through those members, so whoever replaces them drives the same
 * paths. The template handler gathers Facts through templateFacts, lets decide pick a Way and acts
 * on it. The backup handler passes the dialog's restored signal on as the tab's own. The
 * connection button is gated by role at construction and again on every operatorChanged.
 */
#include "backup/helptab.h"

#include "backup/connectionfields.h"
#include "backup/formsjklj.h"
#include "backup/formxtbf.h"
#include "common/apppaths.h"
#include "common/dialogs.h"
#include "common/rolegate.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/operators.h"
#include "settings/global.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace TemplateEditing {

// The checks run in a fixed order: a missing template wins over everything, and a Calc with a
// window wins over the desktop's default. For example, with the template present, calc "" and
// desktopDefault "libreoffice-calc.desktop", the result is NothingToEdit. The same facts with a
// .desktop name that does not start with "libreoffice" give Desktop.
Way decide(const Facts &facts)
{
    if (!facts.templateExists)
        return Way::NoTemplate;
    if (!facts.calc.isEmpty())
        return Way::Calc;
    // LibreOffice named as the desktop's choice is the same LibreOffice
    // without a window: it would start, fail and show nothing.
    if (!facts.desktopDefault.isEmpty() && !isLibreOfficeEntry(facts.desktopDefault))
        return Way::Desktop;
    return Way::NothingToEdit;
}

// Both soffice (executable) and libsclo.so (a plain file) must be in the folder before any plug-in
// is looked at. Either one missing gives "".
QString calcWithWindow(const QString &programDir)
{
    const QDir dir(programDir);
    const QString soffice = dir.filePath(QStringLiteral("soffice"));
    if (!QFileInfo(soffice).isExecutable() || !QFileInfo(dir.filePath(QStringLiteral("libsclo.so"))).isFile())
        return {};
    // The plug-ins that draw windows; the headless one is built in.
    static const QRegularExpression windowPlugin(QStringLiteral("^libvclplug_(gen|gtk3|gtk4|kf5|kf6|qt5|qt6)lo\\.so$"));
    // The glob only narrows the listing. The expression then requires one of the listed toolkits
    // and the exact "lo.so" ending, so "libvclplug_gtk3lo.so" matches and "libvclplug_gtk3lo.so.1"
    // does not. The first match returns soffice.
    const QStringList plugins = dir.entryList({QStringLiteral("libvclplug_*")}, QDir::Files);
    for (const QString &name : plugins)
        if (windowPlugin.match(name).hasMatch())
            return soffice;
    return {};
}

// The comparison is a case-insensitive prefix test. "LibreOffice-calc.desktop" counts, while a
// name that only contains "libreoffice" further in does not.
bool isLibreOfficeEntry(const QString &desktopFile)
{
    return desktopFile.startsWith(QStringLiteral("libreoffice"), Qt::CaseInsensitive);
}

namespace {

// The LibreOffice program folder: where the soffice on the path lives, else
// Debian's.
QString libreOfficeProgramDir()
{
    // canonicalFilePath follows symbolic links, so a soffice on the path that is a link leads to
    // the folder it points into. soffice.bin beside it confirms that folder is the program folder.
    // Otherwise, for example with a wrapper that has no soffice.bin next to it, the fixed folder
    // is used.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!onPath.isEmpty()) {
        const QFileInfo real(QFileInfo(onPath).canonicalFilePath());
        if (QFileInfo(real.dir().filePath(QStringLiteral("soffice.bin"))).isFile())
            return real.absolutePath();
    }
    return QStringLiteral("/usr/lib/libreoffice/program");
}

// The desktop's default application for the file's type, as xdg-mime names
// it ("" when it names none or is not there).
QString desktopDefaultFor(const QString &path)
{
    // Without xdg-mime the result is "", so decide can never pick Desktop.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    // The query gets three seconds. On timeout the child is killed and waited for, so the QProcess
    // leaves scope with no child still running.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return {};
    }
    // A crash or a non-zero exit counts as no default. trimmed drops the trailing newline of the
    // answer.
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

} // namespace

} // namespace TemplateEditing

THelpTab::THelpTab(QWidget *parent) : QWidget(parent)
{
    // Only a parent without a layout gets one: a zero-margin layout holding just this tab, so the
    // tab fills the parent. A parent that already has a layout is left to place the tab itself.
    if (parent && !parent->layout()) {
        auto *outer = new QVBoxLayout(parent);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(this);
    }
    auto *layout = new QVBoxLayout(this);
    auto *help = new QLabel(this);
    help->setObjectName(QStringLiteral("LabelHelp"));
    help->setWordWrap(true);
    help->setText(QStringLiteral(
        "<h3>使用说明</h3>"
        "<p><b>单据录入打印</b>：在收费台开收据。输入户名、户号或拼音首字母后按回车选择住户，录入本月电表、水表读数"
        "及其它费用，金额自动计算；点“新增保存”保存收据并收款。开错的收据作废，已收款的收据红冲。</p>"
        "<p><b>基础数据维护</b>：住户（社区、户名、户号、上月读数、面积、人口、电话）、员工和角色、自己的登录密码、单价。</p>"
        "<p><b>历史单据查询</b>：按户名、收据号、日期、年份、月份查询历史收据，可批量打印、导出。</p>"
        "<p><b>抄表计费</b>：每月出账：检查单价，生成或打印抄表单，导入抄表数据并检查，生成收据，打印缴费通知单。</p>"
        "<p><b>收费管理</b>：欠费查询和收款、催费通知单、收费日报和撤销收款。</p>"
        "<p><b>收据号码使用情况</b>：每个收据号的状态和核对日志（管理员、财务）。</p>"
        "<p><b>月底</b>：在“单据录入打印”页点“单据导出到历史表”，然后点下面的“数据备份”。</p>"
        "<p><b>数据备份</b>：把数据库文件复制到备份文件夹（默认为数据文件夹中的 backup）；"
        "管理员也可以选择一个备份文件恢复数据，恢复前的数据会另存一份。使用服务器上的数据库时，备份是服务器数据库的"
        "转储文件（.pgdump）；恢复前其他电脑必须先退出本程序（“当前连接…”列出它们）。管理员可以用“迁移到服务器…”"
        "把本机数据库文件复制到服务器上的空数据库。</p>"
        "<p><b>数据库连接</b>：管理员设置本机使用的数据库：本机数据库文件，或几台电脑共用的 PostgreSQL 服务器上的数据库；"
        "重新启动程序后使用新的数据库连接。</p>"
        "<p>详细的操作步骤请点“使用帮助”查看使用手册。</p>"));
    layout->addWidget(help);
    m_help = new QPushButton(QStringLiteral("使用帮助"), this);
    m_help->setObjectName(QStringLiteral("SpeedButton34"));
    m_help->setMinimumWidth(120);
    layout->addWidget(m_help, 0, Qt::AlignLeft);
    m_backup = new QPushButton(QStringLiteral("数据备份"), this);
    m_backup->setObjectName(QStringLiteral("SpeedButton36"));
    m_backup->setMinimumWidth(120);
    layout->addWidget(m_backup, 0, Qt::AlignLeft);
    m_template = new QPushButton(QStringLiteral("修改单据模版"), this);
    m_template->setObjectName(QStringLiteral("SpeedButton35"));
    m_template->setMinimumWidth(120);
    layout->addWidget(m_template, 0, Qt::AlignLeft);
    m_connection = new QPushButton(QStringLiteral("数据库连接…"), this);
    m_connection->setObjectName(QStringLiteral("btnDatabaseConnection"));
    m_connection->setMinimumWidth(120);
    layout->addWidget(m_connection, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(m_help, &QPushButton::clicked, this, &THelpTab::SpeedButton34Click);
    connect(m_backup, &QPushButton::clicked, this, &THelpTab::SpeedButton36Click);
    connect(m_template, &QPushButton::clicked, this, &THelpTab::SpeedButton35Click);
    connect(m_connection, &QPushButton::clicked, this, &THelpTab::connectionClick);
    // The button is gated for the operator at construction, and again whenever operatorChanged
    // reports a new one.
    gateConnection();
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, &THelpTab::gateConnection);

    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The desktop default is asked only when no Calc with a window was found. decide prefers Calc,
    // so xdg-mime is not started for an answer that would go unused.
    templateFacts = [](const QString &templatePath) {
        TemplateEditing::Facts facts;
        facts.templateExists = QFileInfo(templatePath).isFile();
        facts.calc = TemplateEditing::calcWithWindow(TemplateEditing::libreOfficeProgramDir());
        if (facts.calc.isEmpty())
            facts.desktopDefault = TemplateEditing::desktopDefaultFor(templatePath);
        return facts;
    };
    startDetached = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    // exec runs the dialog modally. The caller's unique_ptr frees it once exec returns.
    runDialog = [](TFormxtbf *dialog) { dialog->exec(); };
    runConnectionDialog = [](TFormSjklj *dialog) { dialog->exec(); };
}

void THelpTab::gateConnection()
{
    const Operators::Role role = Operators::current().role;
    RoleGate::gate(m_connection, ConnectionFields::mayChange(role), ConnectionFields::refusalText(role));
}

void THelpTab::connectionClick()
{
    const Operators::Role role = Operators::current().role;
    // The role is checked again on click, so a click that reaches here while the role refuses
    // shows the refusal and opens no dialog.
    if (!ConnectionFields::mayChange(role)) {
        Dialogs::message(ConnectionFields::refusalText(role));
        return;
    }
    auto dialog = std::make_unique<TFormSjklj>(window());
    // What the next start uses; the running one when the file's section
    // cannot be read.
    DbConnection shown;
    QString why;
    // An unreadable settings section falls back to the running connection. The reason in why is
    // not shown.
    if (!DbConnection::read(dialog->settingsPath, &shown, &why))
        shown = TDemoDM::connection();
    dialog->setConnection(shown);
    // With no runner set, the dialog is built and freed without being shown.
    if (runConnectionDialog)
        runConnectionDialog(dialog.get());
}

void THelpTab::SpeedButton36Click()
{
    auto dialog = std::make_unique<TFormxtbf>(window());
    // This is a signal-to-signal connection: a restore in the dialog reaches whoever listens to
    // the tab. The connection goes away with the dialog at the end of this function.
    connect(dialog.get(), &TFormxtbf::restored, this, &THelpTab::restored);
    if (runDialog)
        runDialog(dialog.get());
}

void THelpTab::SpeedButton34Click()
{
    const QString path = AppPaths::helpDocumentPath();
    // A missing file gets its own message before any open is tried. An empty openUrl, or a false
    // result from it, gets the second message.
    if (!QFileInfo(path).isFile()) {
        Dialogs::message(QStringLiteral("找不到使用手册 %1，请重新安装本程序。").arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!openUrl || !openUrl(QUrl::fromLocalFile(path)))
        Dialogs::message(QStringLiteral("无法打开使用手册 %1：系统中没有能打开网页文件的程序。")
                             .arg(QDir::toNativeSeparators(path)));
}

void THelpTab::SpeedButton35Click()
{
    using namespace TemplateEditing;
    const QString path = AppPaths::inProgramDir(AppPaths::kTemplateFileName);
    const QString shown = QDir::toNativeSeparators(path);
    const Facts facts = templateFacts ? templateFacts(path) : Facts{};
    switch (decide(facts)) {
    case Way::NoTemplate:
        Dialogs::message(QStringLiteral("找不到单据模版 %1，请重新安装本程序。").arg(shown));
        return;
    case Way::Calc:
        // On its own: it stays open (and holds its lock on the template)
        // only until the clerk closes it, whatever this program does.
        if (!startDetached || !startDetached(facts.calc, {QStringLiteral("--calc"), QStringLiteral("--nologo"), path}))
            Dialogs::message(QStringLiteral("无法启动 LibreOffice Calc（%1），单据模版没有打开。").arg(facts.calc));
        return;
    case Way::Desktop:
        // The Desktop path hands the file to openUrl. The failure message adds the advice to
        // install Calc.
        if (!openUrl || !openUrl(QUrl::fromLocalFile(path)))
            Dialogs::message(QStringLiteral("无法用系统默认的表格程序打开单据模版 %1。%2")
                                 .arg(shown, kInstallCalcMessage));
        return;
    case Way::NothingToEdit:
        Dialogs::message(kInstallCalcMessage
                         + QStringLiteral("（软件包 libreoffice-calc）：本机的表格程序只能在后台打印单据，不能显示窗口。"));
        return;
    }
}
