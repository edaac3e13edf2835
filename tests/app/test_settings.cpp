/*
 * Tests the settings object TGlobal against a GBK-encoded ini file: its defaults, how it reads,
 * rewrites and appends the ten keys of its [Judge] section, and how it keeps foreign lines byte
 * for byte. Each test builds a file in a ScratchDir, constructs TGlobal on it, and checks the
 * bytes written either by an explicit WriteSettings, which throws AppError on failure, or by the
 * destructor, whose failures surface as dialog texts caught by RecordingDialogs. The per-method
 * receipt choice kept in str_skdy is checked through afterPayment and setAfterPayment. SmallDisk
 * lets one test run against a really full filesystem when run as root.
 */
#include "settings/global.h"
#include "common/apperror.h"
#include "common/apppaths.h"
#include "recordingdialogs.h"
#include "scratchdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A small tmpfs mounted for one test and unmounted when the object goes.
class SmallDisk
{
public:
    // The tmpfs is mounted over the temporary directory itself, so file() and path() point into
    // the small filesystem, and mode 0700 keeps it to its owner.
    explicit SmallDisk(const char *size)
    {
        // Mounting needs root; otherwise m_mounted stays false and the caller skips its test.
        if (::geteuid() != 0 || !m_dir.isValid())
            return;
        // QProcess::execute returns the exit code, so only a mount that exited with 0 counts; a
        // failed start returns a negative value and counts as not mounted.
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {"-t", "tmpfs", "-o", QStringLiteral("size=%1,mode=0700").arg(QLatin1String(size)),
                                       "tmpfs", m_dir.path()})
            == 0;
    }
    ~SmallDisk()
    {
        // -l detaches the mount even while a file in it is still open.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {"-l", m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString path() const { return m_dir.path(); }

    // Writes a filler file until the disk refuses more.
    void fill()
    {
        // Unbuffered makes each write reach the filesystem at once, so a short or failed write
        // shows in the loop instead of sitting in a buffer.
        QFile filler(file(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(1024, 'f');
        // The loop ends at the first write that returns less than 1024, including -1; the filler
        // stays, holding the space until the unmount.
        while (filler.write(block) == block.size()) {
        }
    }

private:
    // Mount point; as a member it is destroyed after the destructor body, so the unmount runs
    // before QTemporaryDir removes the directory.
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace

// Qt Test fixture: each private slot is one test, and a slot ending in _data supplies the rows its
// namesake reads through QFETCH.
class SettingsTest : public QObject
{
    Q_OBJECT

    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        // A missing or unreadable file reads as an empty array.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // On failure QVERIFY returns from this helper only, after recording the failure.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray gbk(const QString &s)
    {
        // Expected file bytes are built through this encoder, since the settings file is stored in
        // GBK.
        QStringEncoder enc("GBK");
        return enc(s);
    }

private slots:
    void defaultsWithoutFile()
    {
        ScratchDir dir;
        RecordingDialogs dlg;
        {
            // The inner block ends TGlobal's life before the checks below, so they see what its
            // destructor did.
            TGlobal g(dir.file("mtrfee.ini"));
            QCOMPARE(g.str_skr, QString());
            QCOMPARE(g.str_cbr, QString());
            QCOMPARE(g.strsjlx, QStringLiteral("普通收据"));
            QCOMPARE(g.strdyf, QStringLiteral("N"));
            QCOMPARE(g.str_dj, QStringLiteral("0"));
            QCOMPARE(g.str_djs, QStringLiteral("0"));
            QVERIFY(!QFile::exists(dir.file("mtrfee.ini"))); // reading creates nothing
        }
        QVERIFY(QFile::exists(dir.file("mtrfee.ini")));     // destruction writes it
        // No dialog means the destructor's write succeeded silently.
        QCOMPARE(dlg.count(), 0);
    }

    void newFileListsKeysInWriteOrder()
    {
        ScratchDir dir;
        TGlobal g(dir.file("mtrfee.ini"));
        g.str_skr = QStringLiteral("张三");
        g.WriteSettings();
        QStringDecoder dec("GBK");
        const QString text = dec(readBytes(dir.file("mtrfee.ini")));
        // SkipEmptyParts drops the empty piece after the final line break.
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList expected{"[Judge]", "str_zg=", "str_kj=", "str_skr=张三", "str_bt=", "str_qy=",
                                   "strsjlx=普通收据", "strdyf=N", "str_dj=0", "str_djs=0", "str_cbr="};
        QCOMPARE(lines, expected);
    }

    // The desk's receipt printing per method: cash prints and the others
    // ask until the file says otherwise; what the file cannot mean is the
    // default, never a guess.
    void afterPayment_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("choice");
        // The enum goes into int columns, and afterPayment's result is converted the same way to
        // compare.
        const int print = int(TGlobal::AfterPayment::Print), ask = int(TGlobal::AfterPayment::Ask),
                  skip = int(TGlobal::AfterPayment::Skip);
        // With an empty setting cash defaults to Print and any other method to Ask.
        QTest::newRow("none, cash") << "" << "现金" << print;
        QTest::newRow("none, WeChat") << "" << "微信" << ask;
        QTest::newRow("WeChat set") << "现金=询问;微信=不打印" << "微信" << skip;
        // Only the named method's entry counts: 现金 gets Ask from its own entry although 微信 is set
        // to skip.
        QTest::newRow("cash set") << "现金=询问;微信=不打印" << "现金" << ask;
        QTest::newRow("another named") << "微信=打印" << "银行转账" << ask;
        // Blanks around method and choice are trimmed, and the empty piece after the last
        // semicolon is ignored.
        QTest::newRow("blanks") << " 支付宝 = 打印 ;" << "支付宝" << print;
        // A choice word outside the known ones leaves the method's default.
        QTest::newRow("unknown choice") << "现金=不要" << "现金" << print;
        // An entry with an empty method name matches no method.
        QTest::newRow("no method") << "=不打印" << "现金" << print;
        QTest::newRow("first wins") << "微信=打印;微信=不打印" << "微信" << print;
    }
    void afterPayment()
    {
        QFETCH(QString, setting);
        QFETCH(QString, method);
        QFETCH(int, choice);
        QCOMPARE(int(TGlobal::afterPayment(setting, method)), choice);
    }

    // Changed on the desk, the choice is written and read back; the other
    // methods keep theirs; a file never changed gets no such line.
    void afterPaymentWrittenOnceChanged()
    {
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        {
            TGlobal g(path);
            g.WriteSettings();
            // A file whose choices were never changed gets no str_skdy key; fromLatin1 suffices
            // because the key is ASCII.
            QVERIFY(!QString::fromLatin1(readBytes(path)).contains("str_skdy"));
            g.str_skdy = QStringLiteral("现金=询问;乱写");
            g.setAfterPayment(QStringLiteral("微信"), TGlobal::AfterPayment::Print);
            g.setAfterPayment(QStringLiteral("现金"), TGlobal::AfterPayment::Skip);
            // Worked example: 现金 keeps its first place with its new choice, 微信 is appended, and
            // the entry 乱写 without '=' is dropped.
            QCOMPARE(g.str_skdy, QStringLiteral("现金=不打印;微信=打印"));
            g.WriteSettings();
        }
        TGlobal again(path);
        QCOMPARE(again.afterPayment(QStringLiteral("现金")), TGlobal::AfterPayment::Skip);
        QCOMPARE(again.afterPayment(QStringLiteral("微信")), TGlobal::AfterPayment::Print);
        // 支付宝 has no entry, so the non-cash default Ask applies.
        QCOMPARE(again.afterPayment(QStringLiteral("支付宝")), TGlobal::AfterPayment::Ask);
    }

    void chineseValuesRoundTripAsGbk()
    {
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        {
            TGlobal g(path);
            g.str_skr = QStringLiteral("张三");
            g.str_cbr = QStringLiteral("李四");
            g.str_bt = QStringLiteral("阳光小区物业水电费收据");
            g.strsjlx = QStringLiteral("销售单");
            g.strdyf = QStringLiteral("Y");
            g.str_dj = QStringLiteral("0.55");
            g.str_djs = QStringLiteral("2.1");
        }
        const QByteArray bytes = readBytes(path);
        QVERIFY(bytes.contains(gbk(QStringLiteral("str_skr=张三"))));
        QVERIFY(bytes.contains(QByteArray("str_skr=\xD5\xC5\xC8\xFD"))); // 张三 in GBK
        // The UTF-8 bytes of the same name must not appear.
        QVERIFY(!bytes.contains(QStringLiteral("张三").toUtf8()));
        TGlobal again(path);
        QCOMPARE(again.str_skr, QStringLiteral("张三"));
        QCOMPARE(again.str_cbr, QStringLiteral("李四"));
        QCOMPARE(again.str_bt, QStringLiteral("阳光小区物业水电费收据"));
        QCOMPARE(again.strsjlx, QStringLiteral("销售单"));
        QCOMPARE(again.strdyf, QStringLiteral("Y"));
        QCOMPARE(again.str_dj, QStringLiteral("0.55"));
        QCOMPARE(again.str_djs, QStringLiteral("2.1"));
    }

    void longValueIsCut()
    {
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        const QString longValue = QString(3000, QLatin1Char('x'));
        // 3000 characters, more than a read keeps.
        writeBytes(path, "[Judge]\nstr_bt=" + longValue.toLatin1() + "\n");
        TGlobal g(path);
        // Reading keeps the first 2047 characters, the same bound canStore applies to writing.
        QCOMPARE(g.str_bt.size(), 2047);
        QCOMPARE(g.str_bt, longValue.left(2047));
    }

    void sectionAndKeysIgnoreCaseAndOtherLinesStay()
    {
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        // Traps: the same key in another section, an upper-case section and key, a mixed-case key,
        // a key TGlobal does not know, and a comment line.
        writeBytes(path, "; hand-written\n[Other]\nstr_dj=9\n[JUDGE]\nSTR_DJ=1.5\nmine=keep me\nStrDyf=y\n");
        {
            TGlobal g(path);
            QCOMPARE(g.str_dj, QStringLiteral("1.5"));     // not the [Other] one
            QCOMPARE(g.strdyf, QStringLiteral("y"));       // kept as written: not "Y"
            g.str_dj = QStringLiteral("2");
            g.WriteSettings();
        }
        const QString text = QString::fromLatin1(readBytes(path));
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Lines keep their order; the upper-case STR_DJ line is rewritten in place with the
        // program's spelling and the new value.
        QCOMPARE(lines.mid(0, 6), (QStringList{"; hand-written", "[Other]", "str_dj=9", "[JUDGE]", "str_dj=2", "mine=keep me"}));
        QCOMPARE(lines.at(6), QStringLiteral("strdyf=y"));            // existing key keeps its place
        // The [Other] copy of the key is neither changed nor duplicated.
        QCOMPARE(lines.count(QStringLiteral("str_dj=9")), 1);
        QVERIFY(lines.contains(QStringLiteral("str_cbr=")));          // new keys appended to the section
        // The eight keys missing from [JUDGE] are added after its last line, in write order, so
        // str_cbr ends the file.
        QCOMPARE(lines.last(), QStringLiteral("str_cbr="));
    }

    void unwritableFileIsReported()
    {
        ScratchDir dir;
        // A folder where the file should be: nothing can be written there.
        const QString path = dir.file("mtrfee.ini");
        // A directory under the settings file's name makes any open for writing fail.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("mtrfee.ini")));
        // The caught exception shows nothing; only the destructor's later attempt adds a dialog,
        // so exactly one text is expected.
        RecordingDialogs dlg;
        {
            TGlobal g(path);
            try {
                g.WriteSettings();
                QFAIL("write did not fail");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(path));
            }
        }
        // At program end the failure is shown, not thrown.
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("Unable to write to %1").arg(path)});
    }

    void fullDiskKeepsTheOldFile()
    {
        // A 64 KiB filesystem, so fill() can use up all its space between the two writes.
        SmallDisk disk("64k");
        if (!disk.mounted())
            QSKIP("no tmpfs could be mounted here (needs root)");
        const QString path = disk.file(QStringLiteral("mtrfee.ini"));
        RecordingDialogs dlg;
        QByteArray before;
        {
            TGlobal g(path);
            g.str_skr = QStringLiteral("张三");
            g.str_dj = QStringLiteral("0.55");
            g.strdyf = QStringLiteral("Y");
            // A successful write on the empty disk gives the reference bytes.
            g.WriteSettings();
            before = readBytes(path);
            QVERIFY(before.contains(gbk(QStringLiteral("str_skr=张三"))));

            disk.fill();
            // A 2000-character value makes the new content larger than the old file.
            g.str_bt = QString(2000, QLatin1Char('x'));
            try {
                g.WriteSettings();
                QFAIL("a write on a full disk was taken for a success");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(path));
            }
            // The failed write leaves the previous file exactly as it was.
            QCOMPARE(readBytes(path), before);
        }
        // At program end the same failure is shown and the old file stays.
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("Unable to write to %1").arg(path)});
        // The destructor's retry fails the same way and also leaves the bytes alone.
        QCOMPARE(readBytes(path), before);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("filler"), QStringLiteral("mtrfee.ini")}));
        // The surviving file still reads back the values of the first write.
        TGlobal again(path);
        QCOMPARE(again.str_skr, QStringLiteral("张三"));
        QCOMPARE(again.strdyf, QStringLiteral("Y"));
    }

    void fileIsReadableByItsOwnerOnly()
    {
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        writeBytes(path, "[Judge]\nstr_dj=1\n");
        // Round one starts from a file readable by group and others.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        for (int round = 0; round < 2; ++round) {   // an old 0644 file, then a file of ours
            TGlobal g(path);
            g.WriteSettings();
            struct stat st{};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            // Masking with 0777 keeps only the permission bits, dropping the file type bits.
            QCOMPARE(st.st_mode & 0777, mode_t(0600));
        }
    }

    // Lines that are not among the ten keys keep their bytes, whatever they are.
    void otherLinesKeptByteForByte_data()
    {
        QTest::addColumn<QByteArray>("other");
        // Each row is a foreign block placed both before and after the program's own section.
        QTest::newRow("invalid GBK") << QByteArray("; \x81\x20\xff\xfe\x80 broken\nnote=\xfe\xfe\n");
        QTest::newRow("Latin-1") << QByteArray("caf\xe9=menu\n[Other]\nname=Beyonc\xe9 \xbd\n");
        QTest::newRow("CRLF lines") << QByteArray("a=1\r\nb=\xa4\r\n");
        QTest::newRow("blank and odd lines") << QByteArray("\n   \n==\n[\n]\n\t; x\n");
    }
    void otherLinesKeptByteForByte()
    {
        QFETCH(QByteArray, other);
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        // A file in the form this program writes, with foreign lines around it.
        const QByteArray ours = gbk(QStringLiteral("[Judge]\nstr_zg=\nstr_kj=\nstr_skr=张三\nstr_bt=\nstr_qy=\n"
                                                   "strsjlx=销售单\nstrdyf=N\nstr_dj=0.5\nstr_djs=2\nstr_cbr=李四\n"));
        // The block appears twice, so lines before the section and lines after it are both
        // checked.
        const QByteArray content = other + ours + other;
        writeBytes(path, content);
        {
            TGlobal g(path);
            QCOMPARE(g.str_skr, QStringLiteral("张三"));
            // Writing values equal to what was read must reproduce the file unchanged.
            g.WriteSettings();
        }
        QCOMPARE(readBytes(path), content);
        // A changed value changes its own line only.
        {
            TGlobal g(path);
            g.str_dj = QStringLiteral("0.75");
        }
        QByteArray expected = content;
        // Worked example: only "str_dj=0.5" becomes "str_dj=0.75"; both foreign blocks and every
        // other key stay byte for byte.
        expected.replace("str_dj=0.5\n", "str_dj=0.75\n");
        QCOMPARE(readBytes(path), expected);
    }

    void junkFileGetsOnlyTheSectionAppended_data()
    {
        QTest::addColumn<bool>("finalNewline");
        QTest::newRow("ends with a line break") << true;
        QTest::newRow("ends mid-line") << false;
    }
    void junkFileGetsOnlyTheSectionAppended()
    {
        QFETCH(bool, finalNewline);
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        // One MiB of random bytes makes a file with no [Judge] section.
        QByteArray junk(1 << 20, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run.
        QRandomGenerator rng(20240305);
        for (char &c : junk) {
            c = char(rng.bounded(256));
            if (c == '\r' || c == '[')
                c = 'x';   // no CRLF file, no section header by chance
        }
        // The last byte decides whether the file ends with a line break.
        junk.back() = finalNewline ? '\n' : 'x';
        writeBytes(path, junk);
        {
            TGlobal g(path);
            g.str_skr = QStringLiteral("张三");
        }
        const QByteArray after = readBytes(path);
        // The junk must stay as the untouched start of the file.
        QVERIFY(after.startsWith(junk));
        const QByteArray appended = after.mid(junk.size());
        const QByteArray section = gbk(QStringLiteral("[Judge]\nstr_zg=\nstr_kj=\nstr_skr=张三\nstr_bt=\nstr_qy=\n"
                                                      "strsjlx=普通收据\nstrdyf=N\nstr_dj=0\nstr_djs=0\nstr_cbr=\n"));
        // When the file ends mid-line a line break is added first so [Judge] starts its own line;
        // otherwise the section follows directly.
        QCOMPARE(appended, finalNewline ? section : "\n" + section);
    }

    void canStore_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("storable");
        // Characters the refusal message must name; empty when none is checked.
        QTest::addColumn<QString>("outside");
        QTest::newRow("Chinese") << "张三" << true << "";
        QTest::newRow("empty") << "" << true << "";
        // These characters have GBK codes, so they are storable.
        QTest::newRow("GBK extras") << "café €·—" << true << "";
        QTest::newRow("question mark") << "王?" << true << "";
        // Characters outside GBK are refused, and the message must name them.
        QTest::newRow("emoji and extension B") << "户😀𠀀" << false << "😀𠀀";
        QTest::newRow("outside GBK, repeated") << "ǅǅ户" << false << "ǅ";
        // A line break is refused although it has a GBK code, since the value must stay on its one
        // line.
        QTest::newRow("line break") << "张\n三" << false << "";
        // Leading and trailing blanks and quotes are values like others and must come back as
        // given.
        QTest::newRow("blank at the end") << "张三 " << true << "";
        QTest::newRow("ideographic blank first") << "\u3000张三" << true << "";
        QTest::newRow("enclosing quotes") << "\"张三\"" << true << "";
        QTest::newRow("quotes and blanks") << " '张三' " << true << "";
        QTest::newRow("inner quote") << "张\"三" << true << "";
        QTest::newRow("longest") << QString(2047, QLatin1Char('x')) << true << "";
        // One character past the 2047 limit.
        QTest::newRow("too long") << QString(2048, QLatin1Char('x')) << false << "";
    }
    void canStore()
    {
        QFETCH(QString, value);
        QFETCH(bool, storable);
        QFETCH(QString, outside);
        QCOMPARE(TGlobal::canStore(value), storable);
        const QString message = TGlobal::cannotStoreMessage(QStringLiteral("收款人"), value);
        // The message is empty exactly when the value is storable.
        QCOMPARE(message.isEmpty(), storable);
        if (!storable)
            QVERIFY2(message.startsWith(QStringLiteral("收款人")), qPrintable(message));
        if (!outside.isEmpty())
            QVERIFY2(message.contains(outside), qPrintable(message));
        // What canStore accepts comes back from the file unchanged; what it
        // refuses would not.
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        RecordingDialogs dlg;
        {
            TGlobal g(path);
            g.str_skr = value;
            g.str_cbr = value;
        }
        TGlobal back(path);
        // Storable values come back equal in both keys; a refused one does not come back.
        QCOMPARE(back.str_skr == value && back.str_cbr == value, storable);
        // A value the file cannot keep is not written changed: the program
        // end says why instead.
        QCOMPARE(dlg.texts(), storable ? QStringList() : QStringList{TGlobal::cannotStoreMessage(QStringLiteral("收款人"), value)});
    }

    void unstorableValueLeavesItsLineAsItWas()
    {
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        // str_skr holds bytes that are not valid GBK.
        writeBytes(path, "[Judge]\nstr_skr=\xfe\xfe ok\nstr_cbr=x\n");
        TGlobal g(path);
        g.str_dj = QStringLiteral("0.5");
        g.WriteSettings();                     // a value read from the file stays byte for byte
        // Both original lines stay untouched while str_dj is added.
        QVERIFY(readBytes(path).startsWith("[Judge]\nstr_skr=\xfe\xfe ok\nstr_cbr=x\n"));
        QVERIFY(readBytes(path).contains("str_dj=0.5\n"));
        g.str_cbr = QStringLiteral("户😀𠀀");
        g.str_dj = QStringLiteral("0.6");
        try {
            g.WriteSettings();
            QFAIL("a value outside GBK was written");
        } catch (const AppError &e) {
            // The message names the field by its label 抄表人 and carries the refused value.
            QCOMPARE(e.message(), TGlobal::cannotStoreMessage(QStringLiteral("抄表人"), g.str_cbr));
        }
        const QByteArray after = readBytes(path);
        // The str_cbr line keeps its old value, and no replacement characters are written.
        QVERIFY(after.contains("\nstr_cbr=x\n"));
        QVERIFY(!after.contains("?"));
        QVERIFY(after.contains("str_dj=0.6\n"));     // the other keys are written
        // A storable value again, so the write at g's destruction has nothing to refuse; this test
        // records no dialogs.
        g.str_cbr = QStringLiteral("x");
    }

    void writtenByProgramNeedsTheTenKeys()
    {
        ScratchDir dir;
        const QString path = dir.file("mtrfee.ini");
        QVERIFY(!TGlobal::writtenByProgram(path));
        // The section with only two of the ten keys counts as a hand-made file.
        writeBytes(path, "[judge]\nstr_dj=0.5\nstr_djs=2\n");
        QVERIFY(!TGlobal::writtenByProgram(path));          // a hand-made file
        { TGlobal g(path); }
        QVERIFY(TGlobal::writtenByProgram(path));
    }

    void fileNameFollowsExecutable_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("ini");
        QTest::newRow("linux") << "mtrfee" << "mtrfee.ini";
        // A trailing .exe is dropped before .ini is added.
        QTest::newRow("windows-style") << "fees.exe" << "fees.ini";
        QTest::newRow("renamed") << "shoufei" << "shoufei.ini";
    }
    void fileNameFollowsExecutable()
    {
        QFETCH(QString, exe);
        QFETCH(QString, ini);
        ScratchDir dir;
        AppPaths::setExecutableName(exe);
        // The default file is expected in the ScratchDir, named after the executable.
        QCOMPARE(TGlobal::defaultPath(), dir.file(ini));
        // An empty name undoes the change, so later tests see no altered name.
        AppPaths::setExecutableName(QString());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
