/*
 * Routes every box of the program either to an installed Handler or to a real Qt dialog. Each
 * public function builds a Shown record and hands it to the handler when one is set; otherwise it
 * opens a QMessageBox or QInputDialog parented to the best window available. The handler pointer
 * and the fallback parent are process-wide state, set through setHandler and setParentWidget.
 * installProcessTestLog installs a handler that writes boxes to a file, and does so only on the
 * offscreen platform with the log variable set.
 */
#include "common/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

namespace {
Dialogs::Handler *g_handler = nullptr;
QPointer<QWidget> g_parent;

// Parent preference: a modal box open now, then the active window, then the widget given to
// setParentWidget. A QPointer turns null when its widget is destroyed, so a closed main window
// yields no parent rather than a dangling one.
QWidget *parentWidget()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    return g_parent.data();
}

// The boxes of a process under test, written to a file (see installProcessTestLog).
class FileLog : public Dialogs::Handler
{
public:
    FileLog(QString path, QStringList answers) : m_path(std::move(path)), m_answers(std::move(answers)) {}

    bool show(const Dialogs::Shown &box) override
    {
        // Indexed by int(box.kind), so this order must stay the order of the enum Kind: Message,
        // Question, Error, Choice, Text.
        static const char *const kinds[] = {"message", "question", "error", "choice", "text"};
        QString text = box.text;
        if (!box.detail.isEmpty())
            text += QStringLiteral("\n详细信息：") + box.detail;
        // Escaping is done after the detail is joined and before the options are added, so the
        // detail's line breaks are escaped too and each box stays one line of the log.
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        for (const QString &option : box.options)
            text += QLatin1Char('\t') + option;
        // Opened in append mode and closed for every box. When the file cannot be opened the box
        // is simply not logged, and a question still gets its answer.
        QFile f(m_path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            f.write(QByteArray(kinds[int(box.kind)]) + '\t' + box.caption.toUtf8() + '\t' + text.toUtf8() + '\n');
            f.close();
        }
        // Only questions use up answers. With answers "yes,no", the first question gets Yes, the
        // second No, and every later one No. An answer counts as Yes only when it is "yes" after
        // trimming, in any case, so " YES" is Yes and "y" is No.
        if (box.kind != Dialogs::Kind::Question || m_answers.isEmpty())
            return false;
        return m_answers.takeFirst().trimmed().compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }

private:
    QString m_path;
    QStringList m_answers;
};
} // namespace

namespace Dialogs {

void setHandler(Handler *h)
{
    g_handler = h;
}

Handler *handler()
{
    return g_handler;
}

void setParentWidget(QWidget *parent)
{
    g_parent = parent;
}

void installProcessTestLog()
{
    const QString path = qEnvironmentVariable("MTRFEE_TEST_DIALOG_LOG");
    if (path.isEmpty() || QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    // The handler is static, so the pointer given to setHandler stays valid until the process
    // ends. A second call reuses the first log, whose path and answers were read once.
    // SkipEmptyParts turns "yes,,no" into two answers.
    static FileLog log(path, qEnvironmentVariable("MTRFEE_TEST_DIALOG_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts));
    setHandler(&log);
}

void message(const QString &text, const QString &caption)
{
    if (g_handler) {
        // The handler's return value means nothing for a message and is dropped.
        g_handler->show({Kind::Message, caption, text, {}, {}, false});
        return;
    }
    // A plain box: the text and one OK button, no icon.
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parentWidget());
    box.exec();
}

bool question(const QString &text, const QString &caption)
{
    if (g_handler)
        return g_handler->show({Kind::Question, caption, text, {}, {}, false});
    // Yes is the default button, so pressing Enter answers Yes.
    return QMessageBox::question(parentWidget(), caption, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void error(const QString &text, const QString &detail)
{
    if (g_handler) {
        // The caption is always the program's name. The detail goes to the handler as its own
        // field, not joined to the text.
        g_handler->show({Kind::Error, AppTitle::kName, text, {}, detail, false});
        return;
    }
    QMessageBox box(QMessageBox::Critical, AppTitle::kName, text, QMessageBox::Ok, parentWidget());
    if (!detail.isEmpty())
        box.setInformativeText(QStringLiteral("详细信息：") + detail);
    box.exec();
}

} // namespace Dialogs

int Dialogs::choose(const QString &text, const QStringList &options, const QString &caption)
{
    if (g_handler)
        return g_handler->choose({Kind::Choice, caption, text, options, {}, false});
    if (options.isEmpty())
        return -1;
    bool ok = false;
    const QString picked = QInputDialog::getItem(parentWidget(), caption, text, options, 0, false, &ok);
    // The list is not editable, so `picked` is always one of the options. indexOf returns the
    // first match, so with options {"A","B","A"}, picking the third entry returns 0.
    return ok ? int(options.indexOf(picked)) : -1;
}

std::optional<QString> Dialogs::askText(const QString &text, const QString &caption, bool required)
{
    // The loop repeats only with the real dialog, when `required` is set and the text is blank. A
    // handler's blank answer gets the message once and then counts as cancelled.
    for (;;) {
        std::optional<QString> typed;
        if (g_handler) {
            typed = g_handler->askText({Kind::Text, caption, text, {}, {}, false});
        } else {
            bool ok = false;
            const QString line = QInputDialog::getText(parentWidget(), caption, text, QLineEdit::Normal, QString(), &ok);
            if (ok)
                typed = line;
        }
        if (!typed)
            return std::nullopt;
        // "  原因 " is returned as "原因". "   " is rejected when required, and returned as "" when
        // not.
        const QString trimmed = typed->trimmed();
        if (!required || !trimmed.isEmpty())
            return trimmed;
        message(QStringLiteral("请填写原因。"), caption);
        if (g_handler)
            return std::nullopt;   // a recorded answer does not change when asked again
    }
}

std::optional<QString> Dialogs::askPassword(const QString &text, const QString &caption)
{
    // The text passes through untouched: no trimming and no check for blank, unlike askText.
    if (g_handler)
        return g_handler->askText({Kind::Text, caption, text, {}, {}, true});
    bool ok = false;
    const QString typed = QInputDialog::getText(parentWidget(), caption, text, QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return typed;
}
