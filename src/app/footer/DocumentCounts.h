#pragma once

#include "text/ParagraphCounts.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QTextDocument;

// The character and word counts of the text a footer shows, kept current
// without counting the whole text again on every change.
//
// Following a text document (the editor's), an edit recounts only the
// paragraphs it touched: typing in a 1 MB note costs what typing in a
// one-paragraph note does. A change that brings in more than
// `inlineLimit` UTF-16 units at once (opening a long note, a big paste) is
// counted on a worker thread from a copy of the new paragraphs taken then;
// edits made meanwhile are counted as usual, and the counts are complete
// again when the worker is done.
//
// A text given whole (setText) is counted the same way: at once when short,
// else on a worker. Nothing keeps a reference to the text afterwards.
class DocumentCounts : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype inlineLimit = 64 * 1024;
    using Counts = ParagraphCounts::Counts;

    explicit DocumentCounts(QObject *parent = nullptr);

    // Follows `document` (none: counts nothing).
    void follow(QTextDocument *document);
    // Counts this text; no document is followed any more.
    void setText(const QString &text);

    // Whether total() counts the whole text as it is now.
    bool isComplete() const { return m_table.waiting() == 0; }
    Counts total() const { return m_table.total(); }

signals:
    // total() or isComplete() changed.
    void countsChanged();

private:
    void contentsChange(int position, int charsRemoved, int charsAdded);
    void recountDocument();
    // Paragraphs [first, first + removed) of the table give way to the
    // document's blocks [firstBlock, lastBlock].
    void countBlocks(int first, int removed, int lastBlock);
    void countLater(int first, int removed, const QString &paragraphs, bool lastTerminated);

    QPointer<QTextDocument> m_document;
    QMetaObject::Connection m_connection;
    ParagraphCounts m_table;
};
