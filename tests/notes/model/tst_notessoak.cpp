// Soak test: a stream of edits in the model while another thread keeps
// changing the notes folder the way sync clients, editors and file managers
// do. Fixed seeds; the run takes about 20 s.

#include "support/NotesFixture.h"

#include "support/ScriptedDialogs.h"

#include <QGuiApplication>

#include <atomic>
#include <random>
#include <thread>

#include <unistd.h>

namespace {

constexpr int kOutsideChanges = 1000;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList markdownNames(const QString &folder)
{
    return QDir(folder).entryList({"*.md", "*.MD", "*.Md", "*.mD"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// The other program. Every text it writes is unique and starts with the
// file's own stem, so the model never has a reason to rename such a file.
class OutsideWriter
{
public:
    explicit OutsideWriter(QString folder)
        : m_folder(std::move(folder))
    {
    }

    void run()
    {
        std::mt19937 random(20261216);
        int n = 0;
        while (m_changes < kOutsideChanges) {
            // Bursts of changes with pauses between them, so that some
            // reconciliations run in the middle of the stream.
            const int burst = std::uniform_int_distribution<int>(1, 40)(random);
            for (int i = 0; i < burst && m_changes < kOutsideChanges; ++i) {
                if (change(random, ++n))
                    ++m_changes;
                std::this_thread::sleep_for(std::chrono::microseconds(
                    std::uniform_int_distribution<int>(0, 4000)(random)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(
                std::uniform_int_distribution<int>(50, 650)(random)));
        }
    }

    int changes() const { return m_changes; }
    // Texts the other side wrote that it did not later overwrite or remove.
    QList<QByteArray> liveWrites() const { return m_live; }
    // Invalid UTF-8 files it made, with their bytes.
    QHash<QString, QByteArray> refused() const { return m_refused; }
    QHash<QString, int> counts() const { return m_counts; }

private:
    QString path(const QString &name) const { return m_folder + '/' + name; }

    QStringList candidates() const
    {
        QStringList names;
        for (const QString &name : markdownNames(m_folder))
            if (!m_refused.contains(name))
                names.append(name);
        return names;
    }

    QByteArray text(const QString &name, int n, std::mt19937 &random) const
    {
        QByteArray t = FileStorageService::stem(name).toUtf8() + "\noutside write " + QByteArray::number(n) + "\n";
        const int words = std::uniform_int_distribution<int>(0, 60)(random);
        for (int i = 0; i < words; ++i)
            t += "w" + QByteArray::number(random() % 1000) + ' ';
        return t;
    }

    // What was in the file is about to be replaced or removed: every text of
    // ours that it held is superseded by ourselves.
    void supersede(const QString &name)
    {
        const QByteArray old = readFile(path(name));
        m_live.removeIf([&](const QByteArray &x) { return old.contains(x); });
    }

    bool change(std::mt19937 &random, int n)
    {
        const QStringList names = candidates();
        const int kind = std::uniform_int_distribution<int>(0, 99)(random);
        // Often one of the files the model is editing, so that clashes happen.
        QStringList edited;
        for (const QString &name : names)
            if (name.startsWith(QLatin1String("Note ")) || name.startsWith(QLatin1String("Untitled")))
                edited.append(name);
        auto pick = [&]() {
            if (!edited.isEmpty() && random() % 100 < 40)
                return edited.at(int(random() % edited.size()));
            return names.at(int(random() % names.size()));
        };
        if (kind < 16 || names.isEmpty()) { // create
            const QString name = QStringLiteral("out-%1.md").arg(n);
            return write(name, text(name, n, random), "create");
        }
        if (kind < 38) { // rewrite in place
            const QString name = pick();
            return write(name, text(name, n, random), "rewrite");
        }
        if (kind < 58) { // atomic replace by rename
            const QString name = pick();
            const QByteArray t = text(name, n, random);
            const QString temp = path(QStringLiteral(".out-%1.tmp").arg(n));
            QFile f(temp);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write(t);
            f.close();
            supersede(name);
            if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path(name)).constData()) != 0) {
                QFile::remove(temp);
                return false;
            }
            m_live.append(t);
            ++m_counts["replace"];
            return true;
        }
        if (kind < 70) { // rename to another name
            const QString name = pick();
            return move(name, QStringLiteral("ren-%1.md").arg(n), "rename");
        }
        if (kind < 80) { // rename changing letter case only
            const QString name = pick();
            QString other = name.toUpper();
            if (other == name)
                other = name.toLower();
            if (other == name || QFileInfo::exists(path(other)))
                return false;
            return move(name, other, "case rename");
        }
        if (kind < 92) { // delete
            const QString name = pick();
            supersede(name);
            if (!QFile::remove(path(name)))
                return false;
            ++m_counts["delete"];
            return true;
        }
        // a new file that is not UTF-8
        const QString name = QStringLiteral("bad-%1.md").arg(n);
        const QByteArray bytes = "bad " + QByteArray::number(n) + " \xff\xfe\xc3\x28 end";
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        f.write(bytes);
        m_refused.insert(name, bytes);
        ++m_counts["invalid"];
        return true;
    }

    bool write(const QString &name, const QByteArray &t, const char *what)
    {
        supersede(name);
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(t);
        f.close();
        m_live.append(t);
        ++m_counts[what];
        return true;
    }

    bool move(const QString &from, const QString &to, const char *what)
    {
        if (::rename(QFile::encodeName(path(from)).constData(), QFile::encodeName(path(to)).constData()) != 0)
            return false;
        ++m_counts[what];
        return true;
    }

    QString m_folder;
    int m_changes = 0;
    QList<QByteArray> m_live;
    QHash<QString, QByteArray> m_refused;
    QHash<QString, int> m_counts;
};

} // namespace

class TestNotesSoak : public QObject
{
    Q_OBJECT
private slots:
    void editsAndOutsideChangesLoseNothing();
};

void TestNotesSoak::editsAndOutsideChangesLoseNothing()
{
    ScriptedDialogs dialogs;
    NotesFixture f;
    for (int i = 0; i < 5; ++i)
        f.write(QStringLiteral("Note %1.md").arg(i), QStringLiteral("Note %1\nstart\n").arg(i).toUtf8(), 100 + i);
    NotesManager m(*f.storage);
    QSet<QUuid> own;
    for (const Note &note : m.notes())
        own.insert(note.id);

    OutsideWriter outside(f.folder());
    std::atomic<bool> finished = false;
    std::thread thread([&] {
        outside.run();
        finished = true;
    });

    // The edit stream: appended lines, so a text the model took from the
    // disk stays inside everything it writes later.
    std::mt19937 random(7);
    int edits = 0;
    QElapsedTimer clock;
    clock.start();
    while (!finished) {
        QList<Note> mine;
        for (const Note &note : m.notes())
            if (own.contains(note.id))
                mine.append(note);
        if (mine.size() < 2) {
            m.createNote();
            own.insert(m.currentNote()->id);
            continue;
        }
        const Note target = mine.at(int(random() % mine.size()));
        if (!m.currentNote() || m.currentNote()->id != target.id)
            m.select(target);
        m.updateContent(m.currentNote()->content.toString() + QStringLiteral("edit %1\n").arg(++edits));

        const int roll = int(random() % 1000);
        int wait = 5 + int(random() % 25);
        if (roll < 40)
            wait = 550 + int(random() % 200); // a pause: the save runs
        else if (roll < 44)
            wait = 2100; // a longer one: the rename runs
        else if (roll < 60)
            emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(wait);
    }
    thread.join();
    QVERIFY(outside.changes() >= kOutsideChanges);

    // Let the last folder events settle, then flush as at quit; the passes
    // that the flush's own writes ask for are let in before a last flush.
    QVERIFY(settle(m));
    m.flushPendingSaves();
    QVERIFY(settle(m));
    m.flushPendingSaves();

    const QStringList names =
        QDir(f.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QHash<QString, QByteArray> disk;
    for (const QString &name : names)
        disk.insert(name, readFile(f.path(name)));
    auto onDiskSomewhere = [&](const QByteArray &text, bool exact) {
        for (const QByteArray &bytes : std::as_const(disk))
            if (exact ? bytes == text : bytes.contains(text))
                return true;
        return false;
    };
    qInfo("%d edits, %d outside changes, %lld files at the end, %lld notes, %lld conflict copies, %d ms", edits,
          outside.changes(), qlonglong(names.size()), qlonglong(m.notes().size()),
          qlonglong(names.filter(QStringLiteral(" (conflict ")).size()), int(clock.elapsed()));
    const QHash<QString, int> counts = outside.counts();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        qInfo("  %s: %d", qPrintable(it.key()), it.value());

    QVERIFY2(dialogs.alerts().isEmpty(),
             qPrintable(dialogs.alerts().isEmpty() ? QString() : dialogs.alerts().first().informativeText));
    QVERIFY(m.dirtyIDs().isEmpty());

    // The last text the model holds for each note is on disk, in its file or
    // in a conflict copy.
    for (const Note &note : m.notes()) {
        const QByteArray text = note.content.toUtf8();
        QVERIFY2(disk.value(note.filename) == text || onDiskSomewhere(text, true),
                 qPrintable("lost: " + note.filename));
    }
    // No file was emptied: only notes created empty have empty files.
    for (auto it = disk.cbegin(); it != disk.cend(); ++it) {
        if (!it.value().isEmpty())
            continue;
        const Note *note = noteNamed(m, it.key());
        QVERIFY2(note && note->content.isEmpty(), qPrintable("emptied: " + it.key()));
    }
    // Refused files are untouched.
    const QHash<QString, QByteArray> refused = outside.refused();
    for (auto it = refused.cbegin(); it != refused.cend(); ++it)
        QVERIFY2(disk.value(it.key()) == it.value(), qPrintable("refused file changed: " + it.key()));
    // No outside write was lost: each text the other side wrote and did not
    // itself replace or remove is still in some file (the model only ever
    // writes a file it has seen, and then with that text inside its own).
    for (const QByteArray &text : outside.liveWrites())
        QVERIFY2(onDiskSomewhere(text, false), text.left(40).constData());
    // The index names only files that exist, and every listed note has its file.
    for (const QString &name : f.indexFiles())
        QVERIFY2(disk.contains(name), qPrintable("indexed but missing: " + name));
    for (const Note &note : m.notes())
        QVERIFY2(disk.contains(note.filename), qPrintable("note without file: " + note.filename));
    // No temporary files are left behind.
    for (const QString &name : names)
        QVERIFY2(!name.startsWith(".vellomar-save-"), qPrintable(name));
}

QTEST_MAIN(TestNotesSoak)
#include "tst_notessoak.moc"
