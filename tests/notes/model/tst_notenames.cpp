// File names that must fit the file system (255 bytes of UTF-8 per name):
// readable names, numbered free names and conflict copies give way at a
// character boundary instead of failing.

#include "notes/storage/ReadableNames.h"
#include "support/NotesFixture.h"

#include <QDate>

namespace {

const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"); // 25 bytes
const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");                                          // 8 bytes
const QString grin = QStringLiteral("\U0001F600");                                                     // 4 bytes
const QString eAcute = QStringLiteral("\u00E9");                                                       // 2 bytes
const QString eMark = QStringLiteral("e\u0301");                                                       // 3 bytes

QString times(const QString &text, int count)
{
    return text.repeated(count);
}

qsizetype bytes(const QString &name)
{
    // Sizes are counted in UTF-8 bytes, the unit of the limit, not in QChar units.
    return name.toUtf8().size();
}

} // namespace

class TestNoteNames : public QObject
{
    Q_OBJECT
private slots:
    void readableNameFits_data();
    void readableNameFits();
    void readableRenameOfALongTitle();
    void numberedNamesNearTheLimit_data();
    void numberedNamesNearTheLimit();
    void conflictCopyOfALongName();
};

void TestNoteNames::readableNameFits_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stem");
    // 10 sequences are 250 bytes, 253 with .md; an 11th would reach 278, so the cut falls between
    // whole sequences.
    QTest::newRow("60 family emoji") << times(family, 60) << times(family, 10);
    // 31 flags take 248 bytes, 251 with .md; a 32nd would reach 259.
    QTest::newRow("60 flags") << times(flag, 60) << times(flag, 31);
    // 60 emoji are 240 bytes, 243 with .md, so nothing is cut.
    QTest::newRow("60 four-byte emoji fit") << times(grin, 60) << times(grin, 60);
    // Each word is 26 bytes; eight words and one more sequence make 233, and the space that would
    // follow the cut is not kept.
    QTest::newRow("words of emoji") << times(family + u' ', 20) << times(family + u' ', 8) + family;
    // 225 bytes of sequences, a space and three flags make 250, 253 with .md; a fourth flag would
    // make 261.
    QTest::newRow("flags after emoji") << times(family, 9) + u' ' + times(flag, 10)
                                       << times(family, 9) + u' ' + times(flag, 3);
    // The text up to and including the space is 251 bytes, but the trailing space is dropped,
    // leaving 250.
    QTest::newRow("a cut after a space drops it") << times(family, 10) + u' ' + flag << times(family, 10);
}

void TestNoteNames::readableNameFits()
{
    QFETCH(QString, title);
    QFETCH(QString, stem);
    const QString readable = ReadableNames::readableFileName(title);
    QCOMPARE(readable, stem);
    QVERIFY(bytes(readable + ".md") <= ReadableNames::maxNameBytes);
}

void TestNoteNames::readableRenameOfALongTitle()
{
    NotesFixture f;
    const QString title = times(family, 60);
    const QString stem = times(family, 10);
    f.write("Untitled.md", title.toUtf8());
    f.write("Other.md", "other");
    NotesManager m(*f.storage);
    Note note = *noteNamed(m, "Untitled.md");
    // The title's first 10 sequences become the name, 253 bytes with .md.
    QCOMPARE(f.storage->renameToReadableName(note), std::optional<QString>(stem + ".md"));
    QCOMPARE(f.read(stem + ".md"), title.toUtf8());
    note.filename = stem + ".md";
    // A note that already carries its readable name gets nullopt, and nothing is renamed.
    QCOMPARE(f.storage->renameToReadableName(note), std::nullopt);

    // A second note with that title: the numbered name is shortened further,
    // and it counts as carrying its readable name while the plain one is taken.
    f.write("Untitled.md", title.toUtf8());
    note.filename = "Untitled.md";
    const QString numbered = times(family, 10) + " 2.md";
    // 250 bytes of sequences plus the 5 bytes of " 2.md" land exactly on the limit.
    QCOMPARE(bytes(numbered), 255);
    QCOMPARE(f.storage->renameToReadableName(note), std::optional<QString>(numbered));
    QCOMPARE(f.read(numbered), title.toUtf8());
    note.filename = numbered;
    QCOMPARE(f.storage->renameToReadableName(note), std::nullopt);
    // The numbered stem matches only with exactly that base; 9 sequences plus " 2" do not.
    QVERIFY(f.storage->fileNameMatches(times(family, 10) + " 2", stem));
    QVERIFY(!f.storage->fileNameMatches(times(family, 9) + " 2", stem));
    QVERIFY(QFile::remove(f.path(stem + ".md")));
    // Once the plain name's file is gone, the numbered name no longer counts as carrying the
    // readable one.
    QVERIFY(!f.storage->fileNameMatches(times(family, 10) + " 2", stem));
}

void TestNoteNames::numberedNamesNearTheLimit_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("taken"); // how many candidates are taken
    QTest::addColumn<QString>("free");
    // 252 letters and .md fill 255 bytes; " 2.md" needs two bytes more than .md, so two letters
    // go: 250 + 5 = 255.
    QTest::newRow("ASCII at the limit") << QString(252, u'a') + ".md" << 1 << QString(250, u'a') + " 2.md";
    // 126 two-byte letters fill 252 bytes; dropping one frees the two bytes the number needs.
    QTest::newRow("two-byte letters") << times(eAcute, 126) + ".md" << 1 << times(eAcute, 125) + " 2.md";
    // 63 emoji take 252 bytes; 62 take 248, or 253 with " 2.md".
    QTest::newRow("four-byte emoji") << times(grin, 63) + ".md" << 1 << times(grin, 62) + " 2.md";
    // 10 sequences take 250 bytes, so " 2.md" fits without a cut.
    QTest::newRow("emoji sequences stay whole") << times(family, 10) + ".md" << 1 << times(family, 10) + " 2.md";
    // With nine candidates taken the number reaches 10; " 10.md" is 6 bytes, and 250 + 6 = 256, so
    // one whole sequence goes.
    QTest::newRow("two-digit number") << times(family, 10) + ".md" << 9 << times(family, 9) + " 10.md";
    // Each letter with its mark is 3 bytes: 84 fill 252, and 83 leave 249 plus 5.
    QTest::newRow("combining marks stay whole") << times(eMark, 84) + ".md" << 1 << times(eMark, 83) + " 2.md";
    QTest::newRow("short name") << "Untitled.md" << 2 << "Untitled 3.md";
    // The number goes before the final dot even when nothing follows it.
    QTest::newRow("name ending in a dot") << "x." << 1 << "x 2.";
    QTest::newRow("no extension") << "x" << 1 << "x 2";
}

void TestNoteNames::numberedNamesNearTheLimit()
{
    QFETCH(QString, wanted);
    QFETCH(int, taken);
    QFETCH(QString, free);
    QStringList asked;
    const QString name = ReadableNames::freeFileName(wanted, [&](const QString &candidate) {
        asked << candidate;
        // Reports the first `taken` candidates as taken and every later one as free; the first
        // candidate asked is the wanted name itself, as the short-name row shows.
        return asked.size() <= taken;
    });
    QCOMPARE(name, free);
    // The search stops at the first free candidate, so exactly one more name is asked than were
    // taken.
    QCOMPARE(asked.size(), taken + 1);
    for (const QString &candidate : std::as_const(asked))
        QVERIFY2(bytes(candidate) <= ReadableNames::maxNameBytes, qPrintable(candidate));
}

void TestNoteNames::conflictCopyOfALongName()
{
    // A 250-byte file name leaves no room for " (conflict DATE)": the copy's
    // base gives way, the date stays, and the unsaved words are kept.
    NotesFixture f;
    const QString base(247, u'a');
    // 247 letters and .md make the 250-byte name.
    const QString name = base + ".md";
    f.write(name, "their first words", 100);
    NotesManager m(*f.storage);
    m.setConflictClock(conflictMoment);
    const QString dated = " (conflict " + conflictDate + ")";
    // The copy keeps the whole dated suffix and extension and cuts the base to the bytes that
    // remain; the second copy's " 2" takes two more bytes from the base.
    const QString first = base.left(255 - bytes(dated + ".md")) + dated + ".md";
    const QString second = base.left(255 - bytes(dated + " 2.md")) + dated + " 2.md";

    m.updateContent("my unsaved words");
    QFile other(f.path(name));
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("their second words");
    other.close();
    m.reconcileWithDisk();
    // The unsaved words go to the copy while the disk's text stays under the original name.
    QCOMPARE(f.read(first), QByteArray("my unsaved words"));
    QCOMPARE(fileNames(m.notes()), (QStringList{first, name}));
    QVERIFY(m.dirtyIDs().isEmpty());

    m.updateContent("more unsaved words");
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("their third words");
    other.close();
    m.reconcileWithDisk();
    // The first copy's name is taken, so the second conflict takes the numbered form.
    QCOMPARE(f.read(second), QByteArray("more unsaved words"));
    QCOMPARE(f.read(name), QByteArray("their third words"));
    QVERIFY(m.dirtyIDs().isEmpty());
}

QTEST_MAIN(TestNoteNames)
#include "tst_notenames.moc"
