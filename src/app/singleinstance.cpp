#include "app/singleinstance.h"

#include "data/demodm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether the process at the other end of the connected socket runs as this
// user: a name in the abstract namespace may be taken by anybody.
bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0
        && cred.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &title, QObject *parent)
    : QObject(parent), m_name(socketName(title))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    if (!m_server)
        return;
    m_server->close();     // also removes the socket file
    delete m_server;
    m_server = nullptr;
}

QString SingleInstance::socketName(const QString &title)
{
    // The title and the folder may hold any character; the socket name is
    // kept plain. One data folder (the database's), one instance: a build
    // beside an installed copy, each on its own data, both run.
    const QString folder = dataFolder();
    const QByteArray key = title.toUtf8() + '\0' + QByteArray::number(qulonglong(::getuid())) + '\0'
        + folder.toUtf8();
    return QStringLiteral("mtrfee-") + QString::number(::getuid()) + QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12));
}

QString SingleInstance::dataFolder()
{
    const QFileInfo database(TDemoDM::databasePath());
    const QString canonical = QFileInfo(database.absolutePath()).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? database.absolutePath() : canonical);
}

bool SingleInstance::claim()
{
    {
        QLocalSocket probe;
        probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        probe.connectToServer(m_name);
        if (probe.waitForConnected(1000) && peerIsThisUser(probe)) {
            probe.write("raise\n");
            probe.flush();
            probe.waitForBytesWritten(1000);
            probe.waitForReadyRead(1000); // the running instance answers once it is in front
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody of this user answered. (An abstract name leaves no file behind
    // when its instance crashed.)
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!m_server->listen(m_name)) {
        // Still run alone rather than refuse to start.
        delete m_server;
        m_server = nullptr;
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            if (!peerIsThisUser(*s)) {
                s->abort();
                s->deleteLater();
                continue;
            }
            connect(s, &QLocalSocket::readyRead, s, [this, s] {
                s->readAll();
                emit activationRequested();
                s->write("ok\n");
                s->flush();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}
