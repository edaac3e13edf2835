// "修改单据模版": the template opens only in a spreadsheet program that can
// show a window; a LibreOffice without one (the -nogui packages) is never
// started for it, and the clerk is told what to install.
#include "backup/helptab.h"
#include "common/apppaths.h"
#include "recordingdialogs.h"
#include "scratchdir.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using TemplateEditing::Way;

namespace {

// Creates an empty file at path, adding the owner-execute bit when asked; a failed open records
// the failure and returns from this helper only, not from the calling test.
void touch(const QString &path, bool executable = false)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

// Registering Way as a metatype lets it serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TemplateEditing::Way)

class TestTemplateButton : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the order of decide: a missing template beats everything, a Calc path beats the
    // desktop's default, and the desktop's default is used only when it is not LibreOffice Calc.
    void decide_data()
    {
        QTest::addColumn<bool>("templateExists");
        QTest::addColumn<QString>("calc");
        QTest::addColumn<QString>("desktopDefault");
        QTest::addColumn<Way>("way");
        const QString calc = QStringLiteral("/usr/lib/libreoffice/program/soffice");
        QTest::newRow("Calc with a window") << true << calc << QString() << Way::Calc;
        QTest::newRow("Calc before the desktop's choice") << true << calc << "gnumeric.desktop" << Way::Calc;
        QTest::newRow("only another program") << true << QString() << "gnumeric.desktop" << Way::Desktop;
        // With no windowed Calc found, a desktop default of libreoffice-calc.desktop points at the
        // windowless package, so the result is NothingToEdit rather than Desktop.
        QTest::newRow("desktop names the windowless LibreOffice")
            << true << QString() << "libreoffice-calc.desktop" << Way::NothingToEdit;
        QTest::newRow("nothing at all") << true << QString() << QString() << Way::NothingToEdit;
        // Even with a Calc path present, a missing template gives NoTemplate.
        QTest::newRow("no template") << false << calc << QString() << Way::NoTemplate;
    }

    void decide()
    {
        QFETCH(bool, templateExists);
        QFETCH(QString, calc);
        QFETCH(QString, desktopDefault);
        QFETCH(Way, way);
        // Facts is brace-initialised in field order: templateExists, then calc, then
        // desktopDefault.
        QCOMPARE(TemplateEditing::decide({templateExists, calc, desktopDefault}), way);
    }

    // A LibreOffice program folder as each package set leaves it.
    void calcWithWindow_data()
    {
        // A folder counts only when it holds soffice, libsclo.so and one of the gtk3, kf5, qt5 or
        // gen window plug-ins; losing any one of the three gives no path.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("found");
        const QString soffice = QStringLiteral("soffice");
        const QString calc = QStringLiteral("libsclo.so");
        QTest::newRow("full Calc, gtk3") << QStringList{soffice, calc, "libvclplug_gtk3lo.so"} << true;
        QTest::newRow("full Calc, kf5") << QStringList{soffice, calc, "libvclplug_kf5lo.so"} << true;
        QTest::newRow("full Calc, qt5") << QStringList{soffice, calc, "libvclplug_qt5lo.so"} << true;
        QTest::newRow("full Calc, plain X11") << QStringList{soffice, calc, "libvclplug_genlo.so"} << true;
        QTest::newRow("calc-nogui") << QStringList{soffice, calc} << false;
        QTest::newRow("Writer with a window, no Calc") << QStringList{soffice, "libvclplug_gtk3lo.so"} << false;
        QTest::newRow("plug-in, no soffice") << QStringList{calc, "libvclplug_gtk3lo.so"} << false;
        // The svp plug-in is not among the accepted ones, so this folder yields an empty path.
        QTest::newRow("unknown plug-in") << QStringList{soffice, calc, "libvclplug_svplo.so"} << false;
    }

    void calcWithWindow()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, found);
        QTemporaryDir dir;
        for (const QString &name : files)
            touch(dir.filePath(name), name == QLatin1String("soffice"));
        const QString calc = TemplateEditing::calcWithWindow(dir.path());
        // When found, the result is the absolute path of soffice inside the folder; otherwise it
        // is an empty string.
        QCOMPARE(calc, found ? dir.filePath(QStringLiteral("soffice")) : QString());
    }

    // The button: what is started or opened, and what the clerk is told.
    void button_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("starts");      // the program or desktop accepts
        QTest::addColumn<QString>("started");  // "calc", "desktop" or ""
        QTest::addColumn<QString>("message");  // part of the box's text; "" = none
        QTest::newRow("Calc starts") << Way::Calc << true << "calc" << QString();
        QTest::newRow("Calc cannot start") << Way::Calc << false << "calc" << QStringLiteral("无法启动 LibreOffice Calc");
        QTest::newRow("desktop opens it") << Way::Desktop << true << "desktop" << QString();
        QTest::newRow("desktop fails") << Way::Desktop << false << "desktop"
                                       << QStringLiteral("请安装 LibreOffice Calc 以编辑模版");
        QTest::newRow("nothing to edit with") << Way::NothingToEdit << true << QString()
                                              << QStringLiteral("请安装 LibreOffice Calc 以编辑模版");
        QTest::newRow("template missing") << Way::NoTemplate << true << QString() << QStringLiteral("找不到单据模版");
    }

    void button()
    {
        QFETCH(Way, way);
        QFETCH(bool, starts);
        QFETCH(QString, started);
        QFETCH(QString, message);
        ScratchDir dir;
        // Records the text of each message box, read back through count() and last().
        RecordingDialogs dialogs;
        const QString form = AppPaths::inProgramDir(AppPaths::kTemplateFileName);
        THelpTab tab;
        QString seenPath;
        // The fake probe builds facts that lead decide to this row's Way: Calc sets only a Calc
        // path, Desktop sets only a desktop default, and NothingToEdit leaves both empty.
        tab.templateFacts = [&](const QString &path) {
            seenPath = path;
            TemplateEditing::Facts facts;
            facts.templateExists = way != Way::NoTemplate;
            if (way == Way::Calc)
                facts.calc = QStringLiteral("/opt/lo/soffice");
            if (way == Way::Desktop)
                facts.desktopDefault = QStringLiteral("gnumeric.desktop");
            return facts;
        };
        QStringList calls;
        tab.startDetached = [&](const QString &program, const QStringList &arguments) {
            calls << QStringLiteral("calc");
            // QCOMPARE returns from its enclosing function on failure, so it sits in a void
            // lambda; the outer lambda must still return a bool.
            [&] {
                QCOMPARE(program, QStringLiteral("/opt/lo/soffice"));
                QCOMPARE(arguments.last(), form);
            }();
            // The row's starts value stands for the launch result; false must produce the matching
            // message box.
            return starts;
        };
        tab.openUrl = [&](const QUrl &url) {
            calls << QStringLiteral("desktop");
            [&] { QCOMPARE(url, QUrl::fromLocalFile(form)); }();
            return starts;
        };
        // One click runs the full path: the template facts for the program-folder path, then
        // decide, then at most one launch and at most one message.
        QTest::mouseClick(tab.templateButton(), Qt::LeftButton);
        QCOMPARE(seenPath, form);
        // For example, the "desktop fails" row expects calls == {"desktop"} and exactly one box
        // containing the install hint.
        QCOMPARE(calls, started.isEmpty() ? QStringList() : QStringList{started});
        if (message.isEmpty()) {
            QCOMPARE(dialogs.count(), 0);
        } else {
            QCOMPARE(dialogs.count(), 1);
            // On a mismatch, the box's actual text is printed.
            QVERIFY2(dialogs.last().contains(message), qPrintable(dialogs.last()));
        }
    }
};

QTEST_MAIN(TestTemplateButton)
#include "test_templatebutton.moc"
