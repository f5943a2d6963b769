/*
 * Tests RecoveryFallback, which keeps the text of an unsaved note when the notes folder cannot be
 * written and nobody can be asked. XDG_DATA_HOME and XDG_STATE_HOME point either into a temporary
 * folder or below a plain file, so each place can or cannot be made. The user's folder under the
 * shared base is prepared in one of several states. The note model is then destroyed with its
 * folder removed, and the test checks which place holds the note and what the log, captured by
 * NotesLog, says. A second case uses FakeMounts to take the home folder away and bring it back.
 */
#include "support/NotesFixture.h"

#include "notes/storage/RecoveryFallback.h"
#include "notes/storage/RecoveryFolder.h"
#include "support/FakeMounts.h"
#include "support/FolderFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the notes category logs while it lives.
class NotesLog
{
public:
    // The handler is a plain function, so the list it fills is reached through a static pointer;
    // only one NotesLog should live at a time.
    NotesLog()
    {
        s_lines = &m_lines;
        s_previous = qInstallMessageHandler(&NotesLog::handle);
    }
    ~NotesLog()
    {
        // Putting the previous handler back first means no message reaches a handler whose list is
        // gone.
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Only messages of the notes category are kept; every other message goes on to the
        // previous handler as before.
        if (s_lines && context.category && qstrcmp(context.category, "com.vellomar.app.notes") == 0)
            s_lines->append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_lines;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // "<unreadable>" makes a missing file fail a byte comparison instead of looking empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// A note that cannot be written to the notes folder when nobody can be asked
// (here: its model goes away, as when the application ends on a signal)
// goes to the recovery folder, else the state folder, else a folder of the
// user's own under the shared base, else the log. Never nowhere.
class TestRecoveryFallback : public QObject
{
    Q_OBJECT
public:
    // Places where the kept text can end up, in the order they are tried.
    enum class Place { Recovered, State, UserFolder, Log };
    // What is at the user folder's path before the text is kept.
    enum class UserFolder { Missing, Ours, SymbolicLink, OpenToOthers, SomeoneElses, BaseCannotBeMade };
    Q_ENUM(Place)
    Q_ENUM(UserFolder)

private slots:
    void initTestCase()
    {
        // The environment is saved once and put back after every test function by cleanup, since
        // each case changes it.
        m_dataHome = qgetenv("XDG_DATA_HOME");
        m_stateHome = qgetenv("XDG_STATE_HOME");
    }
    void cleanup()
    {
        qputenv("XDG_DATA_HOME", m_dataHome);
        // qgetenv gives a null array for an unset variable, which tells "unset" apart from "set
        // but empty".
        if (m_stateHome.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", m_stateHome);
    }

    void textGoesToTheFirstPlaceThatTakesIt_data()
    {
        QTest::addColumn<bool>("recoveredWritable");
        QTest::addColumn<bool>("stateWritable");
        QTest::addColumn<UserFolder>("userFolder");
        QTest::addColumn<Place>("expected");

        QTest::newRow("recovery folder") << true << true << UserFolder::Missing << Place::Recovered;
        QTest::newRow("recovery folder cannot be made: state folder")
            << false << true << UserFolder::Missing << Place::State;
        QTest::newRow("state folder cannot be made either: a new user folder")
            << false << false << UserFolder::Missing << Place::UserFolder;
        QTest::newRow("the user folder made earlier") << false << false << UserFolder::Ours << Place::UserFolder;
        QTest::newRow("user folder is a symbolic link: the log")
            << false << false << UserFolder::SymbolicLink << Place::Log;
        QTest::newRow("user folder open to others: the log")
            << false << false << UserFolder::OpenToOthers << Place::Log;
        QTest::newRow("user folder of someone else: the log")
            << false << false << UserFolder::SomeoneElses << Place::Log;
        QTest::newRow("nowhere: the log") << false << false << UserFolder::BaseCannotBeMade << Place::Log;
    }

    void textGoesToTheFirstPlaceThatTakesIt()
    {
        QFETCH(bool, recoveredWritable);
        QFETCH(bool, stateWritable);
        QFETCH(UserFolder, userFolder);
        QFETCH(Place, expected);

        // A folder below a plain file can be made by nobody, root included.
        QTemporaryDir places;
        // The plain file blocks: any folder asked for below it cannot be made.
        const QString blocker = places.filePath(QStringLiteral("plain file"));
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // For example, with recoveredWritable false the data home becomes "<temp>/plain
        // file/data", which nothing can make.
        qputenv("XDG_DATA_HOME", QFile::encodeName((recoveredWritable ? places.path() : blocker) + "/data"));
        qputenv("XDG_STATE_HOME", QFile::encodeName((stateWritable ? places.path() : blocker) + "/state"));
        const QString sharedBase =
            (userFolder == UserFolder::BaseCannotBeMade ? blocker : places.path()) + QStringLiteral("/shared");
        const RecoveryFallback fallback(sharedBase);
        const QString own = fallback.userFolder();
        // The user folder is named by the effective user id, so each user gets a folder of their
        // own under the shared base.
        QCOMPARE(own, sharedBase + QStringLiteral("/vellomar-") + QString::number(::geteuid()));
        QCOMPARE(RecoveryFallback::stateFolder(),
                 (stateWritable ? places.path() : blocker) + QStringLiteral("/state/Vellomar/Recovered"));

        // Someone planted the name, or it is left from an earlier run.
        const QString elsewhere = places.filePath(QStringLiteral("elsewhere"));
        // The target for the planted link; it must stay empty whatever happens.
        QVERIFY(QDir().mkpath(elsewhere));
        if (userFolder != UserFolder::BaseCannotBeMade)
            QVERIFY(QDir().mkpath(sharedBase));
        switch (userFolder) {
        case UserFolder::Missing:
        case UserFolder::BaseCannotBeMade:
            break;
        case UserFolder::Ours:
            QCOMPARE(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
            break;
        case UserFolder::SymbolicLink:
            // The target itself gets mode 0700, so only its being reached through a link can make
            // it refused.
            QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
            QVERIFY(QFile::link(elsewhere, own));
            break;
        case UserFolder::OpenToOthers:
            QCOMPARE(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
            // Made first as 0700 and then opened to others with 0755, so the check must look at
            // the mode as it is now.
            QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0755), 0);
            break;
        case UserFolder::SomeoneElses:
            if (::geteuid() != 0)
                QSKIP("Only root can give a folder to another user");
            QCOMPARE(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
            // Changing the owner to another user id needs root, hence the skip above.
            QCOMPARE(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
            break;
        }

        const QString text = QStringLiteral("Plans\nkept somewhere \u00E9\r\n- one\n");
        NotesFixture f;
        auto model = std::make_unique<NotesManager>(*f.storage);
        model->createNote();
        model->updateContent(text);
        // The file name is taken while the model lives; the kept copy must carry the same name.
        const QString name = model->currentNote()->filename;
        // With the notes folder removed, the destruction below cannot save to it.
        FolderFault broken(f.folder(), FolderFault::Kind::Removed);
        QVERIFY(broken.applied());
        model->setRecoveryFallback(fallback);

        // Made just before the reset, so only what the model logs on its way out is captured.
        NotesLog log;
        model.reset(); // goes away with the edit unsaved; nobody is asked

        // Only the expected place may hold the file; in the Log case all three must be empty.
        const std::pair<Place, QString> folders[] = {{Place::Recovered, RecoveryFolder::path()},
                                                     {Place::State, RecoveryFallback::stateFolder()},
                                                     {Place::UserFolder, own}};
        QString keptIn;
        for (const auto &[place, folder] : folders) {
            if (place == expected) {
                QCOMPARE(filesIn(folder), QStringList{name});
                keptIn = folder + QLatin1Char('/') + name;
            } else {
                QVERIFY2(filesIn(folder).isEmpty(), qPrintable(folder));
            }
        }
        QVERIFY2(filesIn(elsewhere).isEmpty(), "nothing is written where a planted link points");
        if (expected == Place::Log) {
            QVERIFY2(log.text().contains(text), qPrintable(log.text()));
            QVERIFY2(log.text().contains(QStringLiteral("its text is in the log")), qPrintable(log.text()));
        } else {
            QCOMPARE(readAll(keptIn), text.toUtf8());
            QVERIFY2(log.text().contains(QStringLiteral("its text is in ") + keptIn), qPrintable(log.text()));
            // When a file holds the text, the log tells where it is and leaves the text itself
            // out.
            QVERIFY2(!log.text().contains(text), "the text stays out of the log when a file holds it");
        }
        if (expected == Place::UserFolder) {
            struct stat st {};
            // lstat does not follow links, so a link in place of the folder would fail the S_ISDIR
            // check.
            QCOMPARE(::lstat(QFile::encodeName(own).constData(), &st), 0);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(st.st_mode & 07777, mode_t(0700));
            QCOMPARE(st.st_uid, ::geteuid());
        }
    }

    void homeOnADriveThatWentAway()
    {
        // The home folder is a drive of its own, with the data and state
        // folders on it; the shared base is elsewhere. FakeMounts tells the
        // mounts, so this runs where nothing can be mounted.
        FakeMounts mounts;
        QTemporaryDir places;
        const QString home = places.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/data/Vellomar")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(home + QStringLiteral("/state")));
        // Home becomes a mount of its own; the data and state folders are below it.
        mounts.mount(home, 90, 90);
        const RecoveryFallback fallback(places.filePath(QStringLiteral("shared")));
        QVERIFY(QDir().mkpath(places.filePath(QStringLiteral("shared"))));

        // After the unmount, home is the empty mount point left behind.
        mounts.unmount(home);
        // Neither the recovery folder nor the state folder: both would be
        // made at the mount point left behind.
        const RecoveryFolder::Outcome told = fallback.keepInFolder(QStringLiteral("Plans.md"), "told");
        // The error text is printed when the write fails.
        QVERIFY2(told.written(), qPrintable(told.error));
        QCOMPARE(told.folder, fallback.userFolder());
        QCOMPARE(readAll(told.path), QByteArray("told"));
        // keep returns the path where the text was written.
        const QString kept = fallback.keep(QStringLiteral("Plans.md"), "kept at exit");
        QCOMPARE(QFileInfo(kept).absolutePath(), fallback.userFolder());
        QCOMPARE(readAll(kept), QByteArray("kept at exit"));
        // Nothing was made at the mount point left behind.
        QVERIFY(QDir(home).isEmpty());

        // Back, under another number: the recovery folder takes it again.
        mounts.mount(home, 91, 91);
        const RecoveryFolder::Outcome back = fallback.keepInFolder(QStringLiteral("Plans.md"), "back");
        // Once home is mounted again, the recovery folder is used again even under the new number.
        QCOMPARE(back.folder, RecoveryFolder::path());
        QCOMPARE(readAll(back.path), QByteArray("back"));
    }

private:
    QByteArray m_dataHome;
    QByteArray m_stateHome;
};

QTEST_MAIN(TestRecoveryFallback)
#include "tst_recoveryfallback.moc"
