// One desk's billing run, as the operator does it on the tab "抄表计费":
//   mtrfee_billing_driver <folder> <sheet.csv> <go-file>
// imports the sheet for 2024-03 on the database in <folder>, presses
// "生成收据", and holds the question open until <go-file> exists (so two
// desks can both be past their check before either stores). Lines on
// standard output: "asking" when the question is up, "box <text>" for every
// other message.
#include "billing/billingtab.h"
#include "common/apppaths.h"
#include "common/dialogs.h"
#include "data/demodm.h"
#include "settings/global.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class WaitAtQuestion : public Dialogs::Handler
{
public:
    explicit WaitAtQuestion(QString goFile) : m_goFile(std::move(goFile)) {}
    bool show(const Dialogs::Shown &box) override
    {
        if (box.kind != Dialogs::Kind::Question) {
            say(QStringLiteral("box ") + QString(box.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            return true;
        }
        say(QStringLiteral("asking"));
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(m_goFile) && waited.elapsed() < 30000)
            QThread::msleep(10);
        return true;
    }

private:
    QString m_goFile;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        say(QStringLiteral("usage: mtrfee_billing_driver <folder> <sheet.csv> <go-file>"));
        return 2;
    }
    AppPaths::setProgramDir(args.at(1));
    WaitAtQuestion answers(args.at(3));
    Dialogs::setHandler(&answers);
    {
        TGlobal global(AppPaths::inProgramDir(QStringLiteral("mtrfee.ini")));
        global.str_dj = QStringLiteral("0.5");
        global.str_djs = QStringLiteral("2");
        TDemoDM dm;
        if (!dm.open()) {
            say(QStringLiteral("box data error"));
            return 1;
        }
        TBillingTab tab;
        tab.findChild<QLineEdit *>(QStringLiteral("bYear"))->setText(QStringLiteral("2024"));
        tab.findChild<QComboBox *>(QStringLiteral("bMonth"))->setCurrentText(QStringLiteral("03"));
        tab.importFile(args.at(2));
        tab.generateBills();
    }
    Dialogs::setHandler(nullptr);
    return 0;
}
