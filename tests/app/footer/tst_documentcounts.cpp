#include "app/footer/DocumentCounts.h"
#include "text/TextCounts.h"
#include "support/MarkdownGenerator.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The counts of the whole text, as the footer gave them by counting it all.
DocumentCounts::Counts whole(const QTextDocument &doc)
{
    const QString text = doc.toRawText(); // paragraphs end in U+2029
    return {TextCounts::characters(text), TextCounts::words(text)};
}

// Pieces that test where the counting joins paragraphs: line breaks of
// every kind (two "\r\n" halves typed apart), a line separator (no new
// paragraph), marks that join the character before them, emoji sequences,
// words that run into punctuation, Thai and Japanese (dictionary words).
const QStringList pieces = {
    QStringLiteral("word"),          QStringLiteral(" "),           QStringLiteral("\n"),
    QStringLiteral("\r\n"),          QStringLiteral("\r"),          QString(QChar(0x2029)),
    QString(QChar(0x2028)),          QStringLiteral("\u0301"),      QStringLiteral("e\u0301t\u00e9"),
    QStringLiteral("👨‍👩‍👧"),           QStringLiteral("🇫🇷"),           QStringLiteral("\u200d"),
    QStringLiteral("don't"),         QStringLiteral("3.14"),        QStringLiteral("…—!?"),
    QStringLiteral("\u00a0"),        QStringLiteral("ภาษาไทย"),     QStringLiteral("日本語のテキスト"),
    QStringLiteral("# Heading *x*"), QStringLiteral("- item\n- two"),
};

} // namespace

class TestDocumentCounts : public QObject
{
    Q_OBJECT
private slots:
    // Edit by edit, the counts kept paragraph by paragraph are those of the
    // whole text: insertions, deletions and replacements anywhere, across
    // paragraphs, of every kind of text that joins or splits.
    void editsKeepTheWholeTextsCounts_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u})
            QTest::addRow("seed %u", seed) << seed;
    }

    void editsKeepTheWholeTextsCounts()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        QTextDocument doc;
        doc.setPlainText(MarkdownGenerator(seed).document(3000));
        DocumentCounts counts;
        counts.follow(&doc);
        QVERIFY(counts.isComplete());
        QCOMPARE(counts.total(), whole(doc));
        for (int step = 0; step < 300; ++step) {
            const int length = doc.characterCount() - 1;
            QTextCursor c(&doc);
            const int at = random.bounded(length + 1);
            c.setPosition(at);
            const int kind = random.bounded(4);
            if (kind > 0 && at < length)
                c.setPosition(std::min(length, at + 1 + random.bounded(kind == 3 ? 400 : 3)), QTextCursor::KeepAnchor);
            QString typed;
            if (kind != 1) {
                for (int n = 1 + random.bounded(3); n > 0; --n)
                    typed += pieces.at(random.bounded(int(pieces.size())));
            }
            c.insertText(typed);
            QVERIFY(counts.isComplete());
            const DocumentCounts::Counts expected = whole(doc);
            QVERIFY2(counts.total() == expected,
                     qPrintable(QStringLiteral("step %1: %2 characters, %3 words; the whole text has %4, %5")
                                    .arg(step)
                                    .arg(counts.total().characters)
                                    .arg(counts.total().words)
                                    .arg(expected.characters)
                                    .arg(expected.words)));
        }
        // Undo and a whole new text take the same road.
        doc.undo();
        QCOMPARE(counts.total(), whole(doc));
        doc.setPlainText(QStringLiteral("two words"));
        QCOMPARE(counts.total(), (DocumentCounts::Counts{9, 2}));
    }

    // A long text coming in at once is counted on a worker; the edits made
    // meanwhile count as usual, and the counts are whole once it is done.
    void longChangeIsCountedOnAWorker()
    {
        QTextDocument doc;
        DocumentCounts counts;
        counts.follow(&doc);
        QCOMPARE(counts.total(), DocumentCounts::Counts{});
        QSignalSpy changed(&counts, &DocumentCounts::countsChanged);
        doc.setPlainText(MarkdownGenerator(7).document(DocumentCounts::inlineLimit * 3));
        QVERIFY(!counts.isComplete());
        // Typed before the worker is done: at the start, in the middle and
        // at the end, one of them joining two paragraphs.
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("Start 👍🏽 "));
        c.setPosition(doc.characterCount() / 2);
        c.deletePreviousChar();
        c.insertText(QStringLiteral("middle\n"));
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral(" the end"));
        QTRY_VERIFY(counts.isComplete());
        QCOMPARE(counts.total(), whole(doc));
        QVERIFY(!changed.isEmpty());
        // A long paste into the middle, then the text given whole.
        c.setPosition(100);
        c.insertText(MarkdownGenerator(8).document(DocumentCounts::inlineLimit + 10).replace(u'\n', u'\r'));
        QVERIFY(!counts.isComplete());
        c.insertText(QStringLiteral("x"));
        QTRY_VERIFY(counts.isComplete());
        QCOMPARE(counts.total(), whole(doc));
        const QString text = MarkdownGenerator(9).document(DocumentCounts::inlineLimit * 2);
        counts.setText(text);
        QVERIFY(!counts.isComplete());
        QTRY_VERIFY(counts.isComplete());
        QCOMPARE(counts.total(), (DocumentCounts::Counts{TextCounts::characters(text), TextCounts::words(text)}));
        // No longer following the document.
        c.insertText(QStringLiteral("more words"));
        QCOMPARE(counts.total(), (DocumentCounts::Counts{TextCounts::characters(text), TextCounts::words(text)}));
    }

    // A worker's late answer for a text replaced since is dropped.
    void lateAnswerForAnOlderTextIsDropped()
    {
        DocumentCounts counts;
        counts.setText(QStringLiteral("word ").repeated(DocumentCounts::inlineLimit));
        QVERIFY(!counts.isComplete());
        counts.setText(QStringLiteral("three short words"));
        QVERIFY(counts.isComplete());
        QCOMPARE(counts.total(), (DocumentCounts::Counts{17, 3}));
        // The worker's answer arrives, and is dropped.
        QThreadPool::globalInstance()->waitForDone();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(counts.total(), (DocumentCounts::Counts{17, 3}));
    }
};

QTEST_MAIN(TestDocumentCounts)
#include "tst_documentcounts.moc"
