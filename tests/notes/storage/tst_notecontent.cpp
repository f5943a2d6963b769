// A note's text held as the file's UTF-8 bytes or as the editor's UTF-16:
// both forms must read, compare and title the same.

#include "support/NotesFixture.h"

#include "notes/storage/Note.h"
#include "notes/storage/NoteContent.h"
#include "text/NoteText.h"

#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>

#include <string_view>

namespace {

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

NoteContent asUtf8(const QString &text)
{
    const std::optional<NoteContent> content = NoteContent::fromUtf8(text.toUtf8());
    return content ? *content : NoteContent();
}

// The title as the text rules give it for the whole first line.
QString referenceTitle(const QString &text)
{
    return *NoteText::title(NoteText::firstLine(text), true);
}

// UTF-16 code units exactly as given, lone surrogates included.
QString units(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD"); // emoji + skin tone: one character
const QString acute = QStringLiteral("\u0301");

} // namespace

class TestNoteContent : public QObject
{
    Q_OBJECT
private slots:
    void titleIsTheSameInBothForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << "" << "Untitled";
        QTest::newRow("blank lines") << "  \n\t\n" << "Untitled";
        QTest::newRow("hashes and spaces") << "  # Hello #  \nbody" << "Hello";
        QTest::newRow("closing hash") << "# C#" << "C";
        QTest::newRow("blank first line") << " \u00A0 \nSecond" << "Second";
        QTest::newRow("CRLF is one line") << "One\r\nTwo\r\n" << "One\r\nTwo";
        QTest::newRow("byte-order mark inside the text") << QStringLiteral("\uFEFF# Title") << QStringLiteral("\uFEFF# Title");
        QTest::newRow("emoji") << thumb + " Trip" << thumb + " Trip";
        QTest::newRow("cut at 50") << repeated("x", 70) << repeated("x", 50);
        QTest::newRow("emoji at the 50th") << repeated("a", 49) + thumb + "zz" << repeated("a", 49) + thumb;
        // Lines longer than the part of a long line looked at first.
        QTest::newRow("long line") << repeated("word ", 4000) << repeated("word ", 10);
        QTest::newRow("long line of emoji") << repeated(thumb, 3000) << repeated(thumb, 50);
        QTest::newRow("emoji across the first cut") << "a" + repeated(thumb, 3000) << "a" + repeated(thumb, 49);
        QTest::newRow("spaces then more words far on")
            << "Hello" + repeated(" ", 6000) + "World" << "Hello" + repeated(" ", 45);
        QTest::newRow("spaces to the end") << "Hello" + repeated(" ", 6000) << "Hello";
        QTest::newRow("spaces and a hash to the end") << "Hello" + repeated(" ", 6000) + "#" << "Hello";
        QTest::newRow("long blank start") << repeated(" ", 6000) + "# Title" << "Title";
        QTest::newRow("long blank start then long") << repeated("#", 6000) + repeated("y", 9000) << repeated("y", 50);
        QTest::newRow("one character of many marks") << "e" + repeated(acute, 5000) + "x" << "e" + repeated(acute, 5000) + "x";
        QTest::newRow("second line long") << "Short\n" + repeated("z", 9000) << "Short";
    }
    void titleIsTheSameInBothForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(referenceTitle(text), title);
        QCOMPARE(NoteContent(text).title(), title);
        const NoteContent utf8 = asUtf8(text);
        QVERIFY(utf8.isUtf8());
        QCOMPARE(utf8.title(), title);
        QCOMPARE(utf8.firstLine(), NoteText::firstLine(text));
    }

    void onlyValidUtf8IsTaken_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("plain text");
        QTest::newRow("accents and emoji") << QByteArray("caf\xC3\xA9 \xF0\x9F\x91\x8D");
        QTest::newRow("noncharacter") << QByteArray("\xEF\xBF\xBF");
        QTest::newRow("byte-order mark inside") << QByteArray("a\xEF\xBB\xBF" "b");
        // The file's own mark is not part of the text: one at the start of
        // the text is a character of it.
        QTest::newRow("byte-order mark at the start") << QByteArray("\xEF\xBB\xBF" "b");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("cut short") << QByteArray("ab\xE2\x82");
        QTest::newRow("stray continuation") << QByteArray("a\x80" "b");
        QTest::newRow("Latin-1") << QByteArray("caf\xE9");
    }
    void onlyValidUtf8IsTaken()
    {
        // Exactly what a strict decoder accepts, and the same text.
        QFETCH(QByteArray, bytes);
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString decoded = decoder.decode(bytes);
        const std::optional<NoteContent> content = NoteContent::fromUtf8(bytes);
        QCOMPARE(content.has_value(), !decoder.hasError());
        if (content) {
            QCOMPARE(content->toString(), decoded);
            QCOMPARE(content->toUtf8(), bytes);
        }
    }

    void compactedKeepsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("words") << "# Ideas\r\nfirst\n" << true;
        QTest::newRow("emoji and accents") << "caf\u00E9 " + thumb << true;
        // UTF-8 cannot carry a lone surrogate: such a text stays as it is.
        QTest::newRow("lone high surrogate") << units(u"a\xD83D" u"b") << false;
        QTest::newRow("lone low surrogate at the end") << units(u"ab\xDC4D") << false;
    }
    void encodesExactlyAsQt_data() { compactedKeepsTheText_data(); }
    void encodesExactlyAsQt()
    {
        // The bytes a save writes, the very bytes QString::toUtf8() gives
        // (a lone surrogate as '?'), and in a buffer of their own size.
        QFETCH(QString, text);
        QFETCH(bool, utf8);
        const QString wide = text + u"\u00E9\u20AC\U0001F600\u0800\u07FF"_qs;
        for (const QString &t : {text, wide}) {
            const QByteArray bytes = NoteContent(t).toUtf8();
            QCOMPARE(bytes, t.toUtf8());
            if (utf8)
                QCOMPARE(bytes.capacity(), bytes.size());
        }
    }
    void compactedKeepsTheText()
    {
        QFETCH(QString, text);
        QFETCH(bool, utf8);
        const NoteContent compact = NoteContent(text).compacted();
        QCOMPARE(compact.isUtf8(), utf8);
        QCOMPARE(compact.toString(), text);
        QVERIFY(NoteContent::identical(compact, NoteContent(text)));
    }

    void comparisons_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("identical");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << "caf\u00E9 " + thumb << "caf\u00E9 " + thumb << true << true;
        QTest::newRow("composed and decomposed") << "Caf\u00E9" << "Cafe\u0301" << false << true;
        QTest::newRow("Kelvin sign and K") << "\u212A" << "K" << false << true;
        QTest::newRow("ascii differs") << "abc" << "abd" << false << false;
        QTest::newRow("prefix") << "abc" << "ab" << false << false;
        QTest::newRow("accent differs") << "caf\u00E9" << "caf\u00E8" << false << false;
        QTest::newRow("emoji differs") << thumb << QStringLiteral("\U0001F44D") << false << false;
        QTest::newRow("empty and text") << "" << "a" << false << false;
    }
    void comparisons()
    {
        // In every pairing of the two forms.
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, identical);
        QFETCH(bool, equal);
        const QList<NoteContent> as = {NoteContent(a), asUtf8(a)};
        const QList<NoteContent> bs = {NoteContent(b), asUtf8(b)};
        for (const NoteContent &x : as) {
            for (const NoteContent &y : bs) {
                QCOMPARE(NoteContent::identical(x, y), identical);
                QCOMPARE(NoteContent::identical(y, x), identical);
                QCOMPARE(x == y, equal);
                QCOMPARE(y == x, equal);
            }
        }
    }

    void loneSurrogateIsNotIdenticalToItsReplacement()
    {
        const NoteContent lone(units(u"a\xD83D" u"b"));
        QVERIFY(!NoteContent::identical(lone, asUtf8(QStringLiteral("a\uFFFDb"))));
        QVERIFY(!NoteContent::identical(lone, asUtf8(QStringLiteral("ab"))));
    }

    void copiesShareTheBuffer()
    {
        const NoteContent utf8 = asUtf8(QStringLiteral("text"));
        const NoteContent copy = utf8;
        QVERIFY(copy.sharesBufferWith(utf8));
        const NoteContent decoded(utf8.toString());
        QVERIFY(!decoded.sharesBufferWith(utf8));
        const NoteContent edited(QStringLiteral("texts"));
        QVERIFY(!edited.sharesBufferWith(decoded));
    }

    void notesCompareAcrossForms()
    {
        const QUuid id = QUuid::createUuid();
        const QDateTime when = QDateTime::currentDateTimeUtc();
        Note a{id, QStringLiteral("Caf\u00E9"), when, when, QStringLiteral("Cafe.md")};
        Note b = a;
        b.content = asUtf8(QStringLiteral("Cafe\u0301"));
        QCOMPARE(a, b);
        QCOMPARE(a.title(), QStringLiteral("Caf\u00E9"));
        QCOMPARE(b.title(), QStringLiteral("Cafe\u0301"));
        b.byteOrderMark = true;
        QVERIFY(a != b);
        QCOMPARE(b.fileBytes(), QByteArray("\xEF\xBB\xBF" "Cafe\xCC\x81"));
    }

    void editedNotesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QByteArray("# Plans\nfirst");
        QTest::newRow("marked, accents, emoji, CRLF")
            << QByteArray("\xEF\xBB\xBF# Caf\xC3\xA9 \xF0\x9F\x91\x8D\r\nfirst");
        // A second mark after the file's own one is a character of the text.
        QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "first");
        QTest::newRow("decomposed") << QByteArray("Cafe\xCC\x81\nfirst");
    }
    void editedNotesKeepTheirBytes()
    {
        // Loaded, opened, edited, left for another note, opened again and
        // saved: the file holds its bytes with only the edit added, and the
        // text in the model never changes on the way.
        QFETCH(QByteArray, bytes);
        NotesFixture f;
        f.write("other.md", "Other", 60);
        f.write("note.md", bytes, 30);
        NotesManager m(*f.storage);
        const Note *other = noteNamed(m, "other.md");
        const Note *note = noteNamed(m, "note.md");
        QVERIFY(other && note);
        const QString loaded = note->content.toString();
        m.select(*note);
        QCOMPARE(m.currentNote()->content.toString(), loaded);
        m.updateContent(loaded + QStringLiteral(" more"));
        m.select(*noteNamed(m, "other.md"));
        QCOMPARE(noteNamed(m, "note.md")->content.toString(), loaded + QStringLiteral(" more"));
        m.flushPendingSaves();
        QCOMPARE(f.read("note.md"), bytes + " more");
        m.select(*noteNamed(m, "note.md"));
        QCOMPARE(m.currentNote()->content.toString(), loaded + QStringLiteral(" more"));
        m.updateContent(m.currentNote()->content.toString() + QStringLiteral(" again"));
        m.flushPendingSaves();
        QCOMPARE(f.read("note.md"), bytes + " more again");
        // Nothing on disk differs from what the model holds: a pass changes nothing.
        QSignalSpy changes(&m, &NotesManager::notesChanged);
        m.reconcileWithDisk();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(f.read("note.md"), bytes + " more again");
    }

    void anotherNormalFormOnDiskIsTheSameText()
    {
        // Another program writes a note's text with its accents decomposed:
        // the text is the same, so the pass changes nothing.
        NotesFixture f;
        f.write("Cafe.md", "Caf\xC3\xA9 cr\xC3\xA8me", 60);
        NotesManager m(*f.storage);
        const Note before = m.notes().first();
        f.write("Cafe.md", "Cafe\xCC\x81 cre\xCC\x80me");
        QSignalSpy changes(&m, &NotesManager::notesChanged);
        m.reconcileWithDisk();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m.notes().first().content.toString(), QStringLiteral("Caf\u00E9 cr\u00E8me"));
        QCOMPARE(m.notes().first().modifiedAt, before.modifiedAt);
    }

    void aNoteLeftInTheEditorKeepsEveryUnit()
    {
        // Typed text that UTF-8 cannot carry (a lone surrogate) stays in the
        // model exactly as typed once another note is opened.
        NotesFixture f;
        f.write("a.md", "A", 60);
        f.write("b.md", "B", 30);
        NotesManager m(*f.storage);
        m.select(*noteNamed(m, "a.md"));
        const QString typed = units(u"A \xD83D typed");
        m.updateContent(typed);
        m.select(*noteNamed(m, "b.md"));
        QCOMPARE(noteNamed(m, "a.md")->content.toString(), typed);
        m.select(*noteNamed(m, "a.md"));
        QCOMPARE(m.currentNote()->content.toString(), typed);
    }
};

QTEST_MAIN(TestNoteContent)
#include "tst_notecontent.moc"
