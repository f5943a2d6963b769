#include "app/footer/DocumentCounts.h"

#include <QFutureWatcher>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

DocumentCounts::DocumentCounts(QObject *parent)
    : QObject(parent)
{
}

void DocumentCounts::follow(QTextDocument *document)
{
    disconnect(m_connection);
    m_document = document;
    if (document) {
        // A document tells its changes only once it has a layout (an
        // editor's always has one).
        document->documentLayout();
        m_connection = connect(document, &QTextDocument::contentsChange, this, &DocumentCounts::contentsChange);
    }
    recountDocument();
}

void DocumentCounts::setText(const QString &text)
{
    disconnect(m_connection);
    m_document = nullptr;
    // One paragraph: the counts of the whole text are those of its parts
    // and its line breaks, split or not.
    if (text.size() > inlineLimit) {
        // The worker splits at U+2029, which counts the same as unsplit.
        countLater(0, m_table.size(), text, false);
    } else {
        m_table.replace(0, m_table.size(), {ParagraphCounts::count(text, false)});
    }
    emit countsChanged();
}

void DocumentCounts::recountDocument()
{
    if (!m_document) {
        m_table.replace(0, m_table.size(), {Counts{}});
        emit countsChanged();
        return;
    }
    countBlocks(0, m_table.size(), m_document->blockCount() - 1);
    emit countsChanged();
}

void DocumentCounts::contentsChange(int position, int charsRemoved, int charsAdded)
{
    if (!m_document || (charsRemoved == 0 && charsAdded == 0))
        return;
    // The blocks before the change and after it are what they were; the
    // blocks from the one holding `position` to the one holding the end of
    // the new text replace those from the same first block to the one that
    // held the end of the old text.
    const QTextDocument &doc = *m_document;
    const int length = doc.characterCount() - 1;
    const int n = doc.blockCount();
    const int oldN = m_table.size();
    const QTextBlock first = doc.findBlock(std::clamp(position, 0, length));
    const QTextBlock last = doc.findBlock(std::clamp(position + charsAdded, 0, length));
    const int f = first.blockNumber();
    const int l = last.blockNumber();
    const int oldL = l - (n - oldN);
    if (f < 0 || l < f || oldL < f || oldL >= oldN) {
        recountDocument();
        return;
    }
    countBlocks(f, oldL - f + 1, l);
    emit countsChanged();
}

void DocumentCounts::countBlocks(int first, int removed, int lastBlock)
{
    QTextDocument &doc = *m_document;
    const QTextBlock from = doc.findBlockByNumber(first);
    const QTextBlock to = doc.findBlockByNumber(lastBlock);
    if (!from.isValid() || !to.isValid()) {
        m_table.replace(0, m_table.size(), {});
        return;
    }
    const int span = to.position() + to.length() - from.position();
    if (span > inlineLimit) {
        // Counts still waiting from an earlier long change go with this
        // one: the worker then counts the whole document again.
        QTextBlock a = from;
        QTextBlock b = to;
        if (m_table.waiting() > 0) {
            first = 0;
            removed = m_table.size();
            a = doc.firstBlock();
            b = doc.lastBlock();
        }
        QTextCursor c(&doc);
        c.setPosition(a.position());
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        // The selection's text ends each paragraph but the last in U+2029.
        countLater(first, removed, c.selectedText(), b.next().isValid());
        return;
    }
    std::vector<Counts> counts;
    counts.reserve(size_t(lastBlock - first + 1));
    for (QTextBlock b = from; b.isValid() && b.blockNumber() <= lastBlock; b = b.next())
        counts.push_back(ParagraphCounts::count(b.text(), b.next().isValid()));
    m_table.replace(first, removed, counts);
}

void DocumentCounts::countLater(int first, int removed, const QString &paragraphs, bool lastTerminated)
{
    const int taken = int(paragraphs.count(QChar(QChar::ParagraphSeparator))) + 1;
    const quint64 generation = m_table.replaceWaiting(first, removed, taken);
    auto *watcher = new QFutureWatcher<std::vector<Counts>>(this);
    connect(watcher, &QFutureWatcher<std::vector<Counts>>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (m_table.fill(generation, watcher->result()))
            emit countsChanged();
    });
    watcher->setFuture(QtConcurrent::run(
        [paragraphs, lastTerminated] { return ParagraphCounts::countParagraphs(paragraphs, lastTerminated); }));
}
