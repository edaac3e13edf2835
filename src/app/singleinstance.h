#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Makes sure one instance runs per user and data folder (the folder of the
// database file). The first instance listens on a local socket named for
// the title, the user and the data folder; a later one connects, asks it
// to come to the front and ends. The socket lives in the abstract namespace,
// so no file and no setting of the environment (TMPDIR) decides whether two
// starts find each other; only a listener of the same user is believed.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &title, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket's name for the title and the current data folder.
    static QString socketName(const QString &title);
    // The folder of the database file, links resolved.
    static QString dataFolder();

    // True when this process is the one instance (it now listens). False when
    // another instance answered; it has been asked to come to the front.
    bool claim();
    // Gives the claim up: a start from now on runs as the one instance.
    void release();

signals:
    void activationRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
