#pragma once

#include "settings/dbconnection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QApplication;
class SingleInstance;
namespace DatabaseFile {
class BackgroundCheck;
struct CheckResult;
}

namespace Startup {

// Fusion style (password fields show "*"), the program font, Qt's own
// Simplified Chinese texts for standard buttons and dialogs, and the
// platform beep for the key filter. Window captions are exactly the texts
// the windows set: no application name is added to them.
void prepareApplication(QApplication &app);

// The main window's life: where the data lives (databaseUrl, from
// "--database", over the settings file's [数据库] section), settings, data
// module, main window and dialogs, the message loop, then the settings
// written and the database closed. The single-instance claim is released as
// soon as that is done, before anything slower (the spreadsheet engine's
// end) runs, so a new start right after the window closed finds no running
// instance. A connection that cannot be used ends the start with a message
// and 1, before the settings or the database are touched.
int runSession(QApplication &app, SingleInstance &single, const std::optional<QString> &databaseUrl = std::nullopt);

// ---- where the data lives

// "--database URL" or "--database=URL" among the program's arguments: the
// address, or nullopt when the option is not there. False, with the
// reason, when the option is there without an address or twice.
bool databaseOption(const QStringList &arguments, std::optional<QString> *url, QString *error);

// The connection of this run: the option's address when there is one, else
// the settings file's section (the program's own file when it has none).
// False, with the message the start shows, when neither can be used.
bool chooseConnection(const std::optional<QString> &url, const QString &settingsPath, DbConnection *out,
                      QString *message);

// Whether a failed connection is the server asking for a password that was
// not given (none typed and none in the password file ~/.pgpass), or
// refusing the one given.
bool needsPassword(const QString &error);
bool passwordRefused(const QString &error);

// What the start does with a server before anybody logs in.
struct ServerReach
{
    // Tries the connection (TDemoDM::tryConnection).
    std::function<bool(const DbConnection &, QString *)> tryConnection;
    // The connection dialog on this connection: the connection saved there,
    // or nullopt when it was left without saving.
    std::function<std::optional<DbConnection>(const DbConnection &)> editConnection;
};
// A server's connection tried before the login. When the server asks for a
// password, it is asked for (masked, kept in memory for this run) and tried
// again; when it cannot be reached, the clerk is told why and offered the
// connection dialog, and what is saved there is tried. True when the
// connection works (connection then holds what worked), false when the
// operator gave up: the program ends. A file's connection is left to the
// data module's own open.
bool reachServer(DbConnection *connection, const ServerReach &how);

// The main window's caption with the place of the data after it when the
// data is on a server; the caption as it is for a file.
QString titleWithPlace(const QString &title, const DbConnection &connection);

// ---- a database that is missing after earlier use

// The newest backup copy of the database in the backup folder ("backup"
// beside the program), or empty when there is none.
QString latestBackup();
// No settings file written by this program and no backup: a new database
// may be created (its receipt numbers start at 00000001).
bool isFirstStart(const QString &settingsPath);
// The database file is missing or empty although the program ran here
// before.
bool databaseMissingAfterUse(const QString &settingsPath);
// Says that the database is missing and offers to put the latest backup in
// its place. Returns true when it was restored. The program ends after this
// either way.
bool offerRestoreOfMissingDatabase(const QString &settingsPath);

// ---- the number mark beside the database (see NumberMark)

// Keeps the mark file up to date after every commit that stores receipts,
// and checks it again when a restore replaced the data. A mark that cannot
// be written never fails the save (it is written again at the next one).
void keepNumberMark();
// Registers the numbers the mark knows and the open database does not as
// 丢失, raises the counter past them, writes the mark, and tells the clerk
// which numbers (the text is returned too; "" when nothing was missing).
QString checkNumberMark(const QString &reason = {});

// ---- the full check of the database file

// The start reads only the file's header (TDemoDM::open); the whole file is
// read once the operator has logged in: the first login of the session
// starts the check on its own thread, and its result is reported below.
void checkFileAfterLogin(DatabaseFile::BackgroundCheck &check);
// Records a finished check in the log and, when it did not pass, tells the
// clerk what was found and what to do. Returns the text shown ("" when the
// file passed or the check was interrupted).
QString reportFileCheck(const DatabaseFile::CheckResult &result);

} // namespace Startup
