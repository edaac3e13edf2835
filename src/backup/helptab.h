#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;
class QUrl;
class TFormSjklj;
class TFormxtbf;

// "修改单据模版": the receipt template is opened in a spreadsheet program
// that shows a window. The LibreOffice the program prints through may be one
// without any (Debian's -nogui packages): that one cannot edit anything.
namespace TemplateEditing {

// What the machine offers for editing the template.
struct Facts
{
    bool templateExists = false;
    // A LibreOffice Calc that can show a window: its program ("" = none).
    QString calc;
    // The desktop's default application for the template's type (its
    // .desktop file name, "" = none), used when there is no such Calc; a
    // LibreOffice one counts only when that Calc is there.
    QString desktopDefault;
};

enum class Way {
    NoTemplate,    // the template file is missing
    Calc,          // start Calc with the template
    Desktop,       // hand the template to the desktop's default application
    NothingToEdit, // no spreadsheet program with a window: ask to install Calc
};

Way decide(const Facts &facts);

// The LibreOffice program folder's Calc, when that LibreOffice can show a
// window: Calc is installed (its library is there) and a window system
// plug-in is (gtk3, kf5, qt5, gen, ...; the -nogui packages have none).
// Returns the soffice to start, or "".
QString calcWithWindow(const QString &programDir);

// Whether a .desktop file name is one of LibreOffice's.
bool isLibreOfficeEntry(const QString &desktopFile);

inline const QString kInstallCalcMessage = QStringLiteral("请安装 LibreOffice Calc 以编辑模版");

} // namespace TemplateEditing

// The fourth tab, "在线帮助": how to use the program in short, the button
// that opens the user guide, the button that opens the backup of the
// database, and the administrator's "数据库连接…".
class THelpTab : public QWidget
{
    Q_OBJECT
public:
    explicit THelpTab(QWidget *parent = nullptr);

    QPushButton *helpButton() const { return m_help; }
    QPushButton *backupButton() const { return m_backup; }
    // "修改单据模版": the main window connects it to the template editing.
    QPushButton *templateButton() const { return m_template; }
    QPushButton *connectionButton() const { return m_connection; }

    // "数据备份": the backup dialog, created for this use and freed after it.
    void SpeedButton36Click();

    // "数据库连接…": the connection dialog on the connection in the settings
    // file (the one the next start uses), for an administrator only; the
    // button is closed, with the reason as its tooltip, for other roles.
    void connectionClick();

    // "使用帮助": the user guide in the desktop's default application; a
    // missing document, or one the desktop cannot open, is said so.
    void SpeedButton34Click();

    // "修改单据模版": the receipt template in a spreadsheet program with a
    // window (TemplateEditing), started on its own so that the clerk closes
    // it (and its lock on the template goes with it); when there is none, or
    // it cannot be started, the clerk is told.
    void SpeedButton35Click();

    // Opens a document with the desktop (tests watch it instead).
    std::function<bool(const QUrl &)> openUrl;

    // What the machine offers for editing the template, and the start of a
    // program on its own (tests give their own).
    std::function<TemplateEditing::Facts(const QString &templatePath)> templateFacts;
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;

    // Runs the dialog modally (tests drive it instead).
    std::function<void(TFormxtbf *)> runDialog;
    std::function<void(TFormSjklj *)> runConnectionDialog;

signals:
    // A backup was restored (see TFormxtbf::restored).
    void restored();

private:
    void gateConnection();

    QPushButton *m_help;
    QPushButton *m_backup;
    QPushButton *m_template;
    QPushButton *m_connection;
};
