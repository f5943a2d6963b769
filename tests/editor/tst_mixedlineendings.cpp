#include "EditorHarness.h"

#include <QRandomGenerator>

// Notes whose lines end in different ways ("\n", "\r\n", "\r"): whatever the
// user does, the text handed on for saving reads back as the lines the
// editor shows, and the lines nobody touched keep their own endings.
class TestMixedLineEndings : public QObject
{
    Q_OBJECT
private slots:
    void emptiedLineKeepsItsBreak_data();
    void emptiedLineKeepsItsBreak();
    void randomEditsReadBackAsEdited_data();
    void randomEditsReadBackAsEdited();
};

namespace {

// The lines of a text as a note file is read: a line ends at "\r\n", "\n",
// "\r" or U+2029.
QStringList linesOf(const QString &text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            lines.append(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.append(line);
    return lines;
}

QStringList linesShown(const QTextDocument *doc)
{
    QStringList lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines.append(b.text());
    return lines;
}

} // namespace

void TestMixedLineEndings::emptiedLineKeepsItsBreak_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("from"); // document positions of the deleted text
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("saved");

    // The text of "b" goes: "\r" and "\n" would meet and read as one break.
    QTest::newRow("CR, then an emptied LF line") << u"Mixed\rb\nc"_qs << 6 << 7 << u"Mixed\r\n\nc"_qs;
    QTest::newRow("CR, emptied LF line, CR") << u"a\rbb\ncc\rd"_qs << 2 << 4 << u"a\r\n\ncc\rd"_qs;
    // Nothing meets: the bytes stay as they are.
    QTest::newRow("LF, then an emptied CR line") << u"a\nb\rc"_qs << 2 << 3 << u"a\n\rc"_qs;
    QTest::newRow("CR, then an emptied CRLF line") << u"a\rb\r\nc"_qs << 2 << 3 << u"a\r\r\nc"_qs;
    QTest::newRow("a whole line deleted") << u"Mixed\rb\nc"_qs << 6 << 8 << u"Mixed\rc"_qs;
}

void TestMixedLineEndings::emptiedLineKeepsItsBreak()
{
    QFETCH(QString, note);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, saved);
    EditorHarness h(note);
    h.setCaret(to, from);
    h.key(Qt::Key_Delete);
    QCOMPARE(h.bound, saved);
    QCOMPARE(linesOf(h.bound), linesShown(h.doc()));
    // Undo gives the note's lines back.
    h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(linesOf(h.bound), linesOf(note));
}

void TestMixedLineEndings::randomEditsReadBackAsEdited_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 30; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// Typing, line deletions, deletions across line breaks and backspaces over
// a note of short lines with random endings: after every step, the text
// handed on for saving reads back as exactly the lines shown.
void TestMixedLineEndings::randomEditsReadBackAsEdited()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    const QStringList endings = {u"\n"_qs, u"\r\n"_qs, u"\r"_qs};
    QString note;
    for (int i = 0; i < 12; ++i) {
        note += QString(rng.bounded(3), QChar(u'a' + i)); // some lines empty
        note += endings.at(rng.bounded(3));
    }
    note += u"end"_qs;
    EditorHarness h(note, false);
    QCOMPARE(linesOf(h.bound), linesShown(h.doc()));

    for (int step = 0; step < 40; ++step) {
        const int length = h.doc()->characterCount() - 1;
        switch (rng.bounded(5)) {
        case 0: // type a letter or a line break
            h.setCaret(rng.bounded(length + 1));
            if (rng.bounded(3) == 0)
                h.key(Qt::Key_Return);
            else
                h.type(u"x"_qs);
            break;
        case 1: { // delete a line's text, or the whole line
            const QTextBlock b = h.doc()->findBlock(rng.bounded(length + 1));
            const int end = b.position() + b.length() - (rng.bounded(2) && b.next().isValid() ? 0 : 1);
            if (end == b.position())
                continue;
            h.setCaret(end, b.position());
            h.key(Qt::Key_Delete);
            break;
        }
        case 2: { // a selection across line breaks
            const int a = rng.bounded(length + 1);
            const int e = std::min(length, a + 1 + rng.bounded(6));
            if (e == a)
                continue;
            h.setCaret(e, a);
            h.key(Qt::Key_Backspace);
            break;
        }
        case 3: // backspace or delete at one place
            h.setCaret(rng.bounded(length + 1));
            h.key(rng.bounded(2) ? Qt::Key_Backspace : Qt::Key_Delete);
            break;
        case 4:
            h.key(Qt::Key_Z, Qt::ControlModifier);
            break;
        }
        QVERIFY2(linesOf(h.bound) == linesShown(h.doc()),
                 qPrintable(QStringLiteral("step %1: saved %2").arg(step).arg(
                     QString::fromLatin1(h.bound.toUtf8().toPercentEncoding()))));
    }
}

QTEST_MAIN(TestMixedLineEndings)
#include "tst_mixedlineendings.moc"
