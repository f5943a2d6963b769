/*
 * Tests the text rules behind notes: titles taken from content, readable file stems, extension and
 * stem splitting, lowercasing, free numbered file names and Note equality. The data-driven tests
 * compare exact strings, and their rows show that the title and stem limits count user-perceived
 * characters, keeping emoji sequences, CRLF and letters with marks whole at the limit.
 */
#include "notes/storage/FileStorageService.h"
#include "notes/storage/ReadableNames.h"
#include "notes/storage/Note.h"
#include "text/NoteText.h"

#include <QTest>

namespace {
// Fresh id and current times; only the content matters to the tests that use it, and the file name
// is left empty.
Note noteWith(const QString &content)
{
    return Note {QUuid::createUuid(), content, QDateTime::currentDateTime(), QDateTime::currentDateTime(), {}};
}

QString repeated(const QString &piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");                          // emoji + skin tone
const QString eAcuteCircumflex = QStringLiteral("e\u0301\u0302");                      // letter + two marks
} // namespace

class TestNoteText : public QObject
{
    Q_OBJECT
private slots:
    void title_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("title");
        // With no non-blank line, or nothing left after trimming hashes and spaces, the title
        // falls back to "Untitled".
        QTest::newRow("empty") << "" << "Untitled";
        QTest::newRow("blank lines only") << "\n  \n\t\n" << "Untitled";
        // Leading and trailing hashes and spaces are stripped, even a hash stuck to the last word:
        // "# C#" gives "C".
        QTest::newRow("hashes and spaces around") << "  # Hello #  \nbody" << "Hello";
        QTest::newRow("closing hash trimmed") << "# C#" << "C";
        QTest::newRow("only hashes") << "###" << "Untitled";
        QTest::newRow("hash and spaces") << "#  " << "Untitled";
        QTest::newRow("blank first line") << "   \t \nSecond\nThird" << "Second";
        QTest::newRow("inner tab and hash stay") << "a\tb # c" << "a\tb # c";
        QTest::newRow("no-break spaces trimmed") << "\u00A0\u3000Title\u00A0" << "Title";
        // Titles stop at 50 characters: 70 letters give 50.
        QTest::newRow("70 letters") << repeated("x", 70) << repeated("x", 50);
        // "\r\n" is one character: it neither cuts the line nor counts twice.
        QTest::newRow("CRLF lines are one line") << "  One\r\nTwo\r\n" << "One\r\nTwo";
        // "ab", the CRLF and 47 letters make 50 characters, so the CRLF counts as one.
        QTest::newRow("CRLF counted once") << "ab\r\n" + repeated("y", 60) << "ab\r\n" + repeated("y", 47);
        QTest::newRow("leading CRLF blank lines") << "\r\n\r\n# Hi" << "Hi";
        // thumb is four UTF-16 units but one character, so it fills the 50th place whole instead
        // of being cut.
        QTest::newRow("emoji at the 50th") << repeated("a", 49) + thumb + "zz" << repeated("a", 49) + thumb;
        QTest::newRow("marks at the 50th") << repeated("a", 49) + eAcuteCircumflex + "zz"
                                           << repeated("a", 49) + eAcuteCircumflex;
    }
    void title()
    {
        QFETCH(QString, content);
        QFETCH(QString, title);
        QCOMPARE(noteWith(content).title(), title);
    }

    void readableFileName_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("stem");
        // Slashes and colons become hyphens; leading dots are removed but the space after them
        // stays, while dots and spaces mixed at the end all go.
        QTest::newRow("slash and colon") << "a/b: c" << "a-b- c";
        QTest::newRow("leading dots") << "...hidden" << "hidden";
        QTest::newRow("trailing dots") << "Hello..." << "Hello";
        QTest::newRow("dots and spaces at the end") << "Hello. . ." << "Hello";
        QTest::newRow("leading space after dot stays") << ". Hello" << " Hello";
        QTest::newRow("white space runs") << "two  spaces\ttab" << "two spaces tab";
        QTest::newRow("only a hash") << "# " << "Untitled";
        QTest::newRow("empty") << "" << "Untitled";
        QTest::newRow("only dots") << "..." << "Untitled";
        QTest::newRow("NUL removed") << QString("a") + QChar(0) + "b" << "ab";
        // Heading hashes are dropped as in the title, then the colon and slash become hyphens.
        QTest::newRow("heading with path") << "## Notes: 2024/05 ##\nbody" << "Notes- 2024-05";
        QTest::newRow("CRLF joins words") << "Plans\r\nmore" << "Plans more";
        QTest::newRow("ideographic space") << "\u3000Title\u3000x" << "Title x";
        // Stems stop at 60 characters; the next two rows show a cut that ends in a space or dot is
        // trimmed again, leaving 59.
        QTest::newRow("70 letters") << repeated("x", 70) << repeated("x", 60);
        QTest::newRow("space at the 60th") << repeated("x", 59) + " more" << repeated("x", 59);
        QTest::newRow("dot at the 60th") << repeated("x", 59) + ".more" << repeated("x", 59);
        QTest::newRow("emoji at the 60th") << repeated("x", 59) + family + "tail" << repeated("x", 59) + family;
        QTest::newRow("marks at the 60th") << repeated("x", 59) + eAcuteCircumflex + "tail"
                                           << repeated("x", 59) + eAcuteCircumflex;
        // The combining acute joins the dot into one character that is no longer a dot, so nothing
        // is trimmed.
        QTest::newRow("dot with a mark is no dot") << "Hello.\u0301" << "Hello.\u0301";
        // C0 controls and DEL are dropped, while controls that are white space become a space; FF
        // then CR gives one space because runs collapse.
        QTest::newRow("control characters") << "a\x01" "b\x1B[1mc\x1F" "d\x7F" << "ab[1mcd";
        QTest::newRow("controls that are white space") << "a\x0B" "b\x0C\x0D" "c" << "a b c";
        // Invisible formatting characters are removed without leaving a space, unlike the
        // white-space controls.
        QTest::newRow("bidirectional overrides") << "evil\u202Edm.exe" << "evildm.exe";
        QTest::newRow("bidirectional embeddings and isolates")
            << "\u202Aa\u202B\u202Cb\u202D\u2066c\u2067\u2068d\u2069" << "abcd";
        QTest::newRow("C1 controls") << "a\u0080b\u009B1mc\u009F" << "ab1mc";
        // U+0085, though a C1 control, counts as white space and becomes a space.
        QTest::newRow("next line is white space") << "a\u0085b" << "a b";
        QTest::newRow("direction marks") << "\u200Ea\u200Fb\u061Cc" << "abc";
        QTest::newRow("zero-width space and byte-order mark") << "\uFEFFa\u200Bb" << "ab";
        // Removal comes before the leading-dot rule: once the mark is gone the dot leads and is
        // stripped.
        QTest::newRow("a mark before a dot") << "\u200E.hidden" << "hidden";
        QTest::newRow("only invisible characters") << "\u200B\u200F\u009B" << "Untitled";
        // Zero-width joiner and non-joiner are kept; the Persian and family rows show both inside
        // real text.
        QTest::newRow("joiners stay") << "a\u200Cb\u200Dc" << "a\u200Cb\u200Dc";
        QTest::newRow("Persian with a non-joiner") << "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"
                                                   << "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645";
        QTest::newRow("family emoji") << family + " at home" << family + " at home";
    }
    void readableFileName()
    {
        QFETCH(QString, content);
        QFETCH(QString, stem);
        QCOMPARE(ReadableNames::readableFileName(content), stem);
    }

    void pathExtensionAndStem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("stem");
        // The extension is what follows the last dot; a name whose only dot is its first character
        // has no extension and is all stem.
        QTest::newRow("plain") << "Note.md" << "md" << "Note";
        QTest::newRow("two dots") << "a.tar.gz" << "gz" << "a.tar";
        QTest::newRow("leading dot only") << ".md" << "" << ".md";
        QTest::newRow("hidden with extension") << ".hidden.md" << "md" << ".hidden";
        QTest::newRow("placeholder") << ".Note.md.icloud" << "icloud" << ".Note.md";
        QTest::newRow("none") << "README" << "" << "README";
    }
    void pathExtensionAndStem()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, stem);
        QCOMPARE(FileStorageService::pathExtension(name), extension);
        QCOMPARE(FileStorageService::stem(name), stem);
    }

    void lowercased_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("ASCII letters") << QStringLiteral("Plans.MD") << QStringLiteral("plans.md");
        // The characters right before and after each run of letters.
        QTest::newRow("ASCII around the letters") << QStringLiteral("@AZ[`az{ 09") << QStringLiteral("@az[`az{ 09");
        QTest::newRow("accented capital") << QStringLiteral("\u00C0B") << QStringLiteral("\u00E0b");
        // Full Unicode lowercasing: İ becomes i plus a combining dot above, so the result is one
        // UTF-16 unit longer than the input.
        QTest::newRow("dotted capital I") << QStringLiteral("\u0130stanbul.md") << QStringLiteral("i\u0307stanbul.md");
        // The last Σ becomes final ς and the first a plain σ, so the mapping looks at the letter's
        // place in the word.
        QTest::newRow("final sigma") << QStringLiteral("\u03A3\u0391\u03A3") << QStringLiteral("\u03C3\u03B1\u03C2");
        // An ASCII start followed by É must still lowercase both parts.
        QTest::newRow("ASCII then not") << QStringLiteral("NOTE \u00C9T\u00C9") << QStringLiteral("note \u00E9t\u00E9");
    }

    void lowercased()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(NoteText::lowercased(text), expected);
    }

    void freeFileNameWalksNumberedCandidates()
    {
        const QStringList taken {"Untitled.md", "Untitled 2.md"};
        auto isTaken = [&](const QString &n) { return taken.contains(n); };
        // Numbering starts at 2, so with "Untitled.md" and "Untitled 2.md" taken the first free
        // name is "Untitled 3.md"; a free name comes back unchanged.
        QCOMPARE(ReadableNames::freeFileName("Untitled.md", isTaken), QString("Untitled 3.md"));
        QCOMPARE(ReadableNames::freeFileName("Other.md", isTaken), QString("Other.md"));
        QStringList asked;
        // The callback reports the first two names as taken and records every name asked, showing
        // the number goes before the last extension only.
        ReadableNames::freeFileName("a.tar.gz", [&](const QString &n) {
            asked << n;
            return asked.size() < 3;
        });
        QCOMPARE(asked, QStringList({"a.tar.gz", "a.tar 2.gz", "a.tar 3.gz"}));
        QCOMPARE(ReadableNames::freeFileName("README", [](const QString &n) { return n == "README"; }),
                 QString("README 2"));
    }

    void equalityIsCanonical()
    {
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(1000);
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(2000);
        const QUuid id = QUuid::createUuid();
        const Note composed {id, QStringLiteral("Caf\u00E9"), created, modified, QStringLiteral("Caf\u00E9.md")};
        const Note decomposed {id, QStringLiteral("Cafe\u0301"), created, modified, QStringLiteral("Cafe\u0301.md")};
        // Content and file name compare by canonical equivalence: composed é equals e plus a
        // combining acute.
        QVERIFY(composed == decomposed);

        Note other = composed;
        other.content = QStringLiteral("Cafe");
        QVERIFY(composed != other);
        other = composed;
        other.id = QUuid::createUuid();
        QVERIFY(composed != other);
        other = composed;
        other.modifiedAt = modified.addMSecs(1);
        QVERIFY(composed != other);
        other = composed;
        other.createdAt = created.addSecs(1);
        QVERIFY(composed != other);
        other = composed;
        // Letter case is not folded: a lowercase c makes the file names differ.
        other.filename = QStringLiteral("cafe\u0301.md");
        QVERIFY(composed != other);
    }
};

QTEST_GUILESS_MAIN(TestNoteText)
#include "tst_notetext.moc"
