/*
 * Builds a find row and a hidden replace row that drive the CenteringTextView given at
 * construction. perform() maps menu actions onto showing the bar or onto findNext. Searches go
 * through search(), which runs QTextDocument::find from the view's cursor and wraps once; a hit
 * becomes the view's selection, so the next search starts after it. Replace and Replace All edit
 * through text cursors on the view's document, so they join its undo stack. Typing a search text
 * and both replace actions first call the view's beforeFind hook when one is set.
 */
#include "editor/FindBar.h"

#include "editor/CenteringTextView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

FindBar::FindBar(CenteringTextView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    outer->setSpacing(4);

    auto *findRow = new QHBoxLayout;
    m_find = new QLineEdit(this);
    m_find->setPlaceholderText(tr("Find"));
    m_find->setClearButtonEnabled(true);
    auto *previous = new QPushButton(tr("Previous"), this);
    auto *next = new QPushButton(tr("Next"), this);
    m_case = new QCheckBox(tr("Match case"), this);
    m_status = new QLabel(this);
    auto *done = new QPushButton(tr("Done"), this);
    // Room for a word or two however narrow the bar, and a place of its
    // own for the status, as wide as its widest text, so that a status
    // appearing or going moves nothing.
    m_find->setMinimumWidth(m_find->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
    int statusWidth = 0;
    // Measured for the not-found text and for the replace count with four digits.
    for (const QString &status : {tr("Not found"), tr("%n replaced", nullptr, 9999)})
        statusWidth = std::max(statusWidth, m_status->fontMetrics().horizontalAdvance(status));
    m_status->setMinimumWidth(statusWidth);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    findRow->addWidget(m_find, 1);
    findRow->addWidget(previous);
    findRow->addWidget(next);
    findRow->addWidget(m_case);
    findRow->addWidget(m_status);
    findRow->addWidget(done);
    outer->addLayout(findRow);

    m_replaceRow = new QWidget(this);
    auto *replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    m_replace = new QLineEdit(m_replaceRow);
    m_replace->setPlaceholderText(tr("Replace"));
    auto *replaceOne = new QPushButton(tr("Replace"), m_replaceRow);
    auto *all = new QPushButton(tr("All"), m_replaceRow);
    replaceRow->addWidget(m_replace, 1);
    replaceRow->addWidget(replaceOne);
    replaceRow->addWidget(all);
    outer->addWidget(m_replaceRow);
    // Hidden until showBar(true) reveals it.
    m_replaceRow->hide();

    connect(next, &QPushButton::clicked, this, [this] { m_view->performFindPanelAction(CenteringTextView::NextMatch); });
    connect(previous, &QPushButton::clicked, this, [this] { m_view->performFindPanelAction(CenteringTextView::PreviousMatch); });
    connect(m_find, &QLineEdit::returnPressed, this, [this] { m_view->performFindPanelAction(CenteringTextView::NextMatch); });
    // Incremental: each change of the search text finds its first match
    // from where the current selection starts.
    connect(m_find, &QLineEdit::textEdited, this, [this] {
        runHook();
        // Collapsing the selection to its start lets the new text match the current one again:
        // with "ca" selected at 5, typing "cat" finds a "cat" at 5 before any later one.
        QTextCursor from = m_view->textCursor();
        from.setPosition(from.selectionStart());
        m_view->setTextCursor(from);
        findNext(false);
    });
    connect(replaceOne, &QPushButton::clicked, this, [this] { replace(); });
    connect(m_replace, &QLineEdit::returnPressed, this, [this] { replace(); });
    connect(all, &QPushButton::clicked, this, [this] { replaceAll(); });
    connect(done, &QPushButton::clicked, this, &FindBar::closeBar);
    hide();
}

QString FindBar::searchString() const { return m_find->text(); }
void FindBar::setSearchString(const QString &text) { m_find->setText(text); }
QString FindBar::replaceString() const { return m_replace->text(); }
void FindBar::setReplaceString(const QString &text) { m_replace->setText(text); }
bool FindBar::caseSensitive() const { return m_case->isChecked(); }
void FindBar::setCaseSensitive(bool on) { m_case->setChecked(on); }
bool FindBar::replaceVisible() const { return !m_replaceRow->isHidden(); }

void FindBar::runHook()
{
    if (m_view->beforeFind)
        m_view->beforeFind();
}

void FindBar::showBar(bool withReplace)
{
    show();
    m_replaceRow->setVisible(withReplace);
    // Selecting the old search text lets typing replace it.
    m_find->setFocus();
    m_find->selectAll();
}

void FindBar::perform(int action)
{
    switch (action) {
    case CenteringTextView::ShowFindInterface:
        showBar(false);
        break;
    case CenteringTextView::ShowReplaceInterface:
        showBar(true);
        break;
    case CenteringTextView::NextMatch:
        findNext(false);
        break;
    case CenteringTextView::PreviousMatch:
        findNext(true);
        break;
    case CenteringTextView::SetSearchString: {
        const QString selected = m_view->textCursor().selectedText();
        // An empty selection leaves the search text as it was.
        if (!selected.isEmpty())
            setSearchString(selected);
        break;
    }
    default:
        break;
    }
}

QTextCursor FindBar::search(const QTextCursor &from, bool backwards) const
{
    QTextDocument::FindFlags flags;
    if (backwards)
        flags |= QTextDocument::FindBackward;
    if (caseSensitive())
        flags |= QTextDocument::FindCaseSensitively;
    QTextDocument *doc = m_view->document();
    // A selected match is searched past, so repeated calls step from match to match.
    QTextCursor found = doc->find(searchString(), from, flags);
    if (found.isNull()) {
        // Wrap around.
        QTextCursor start(doc);
        // The second search starts at the start, or at the end when going backwards; a null result
        // there means no match in the whole document, and a sole match is found again.
        if (backwards)
            start.movePosition(QTextCursor::End);
        found = doc->find(searchString(), start, flags);
    }
    return found;
}

bool FindBar::findNext(bool backwards)
{
    // An empty search finds nothing and leaves the status as it is.
    if (searchString().isEmpty())
        return false;
    const QTextCursor found = search(m_view->textCursor(), backwards);
    if (found.isNull()) {
        m_status->setText(tr("Not found"));
        return false;
    }
    m_status->clear();
    m_view->setTextCursor(found);
    m_view->ensureCursorVisible();
    return true;
}

bool FindBar::selectionMatches() const
{
    const QTextCursor c = m_view->textCursor();
    if (!c.hasSelection())
        return false;
    // Uses the same case rule as search(), so a match that findNext left selected counts, as "Cat"
    // does for "cat" with Match case off.
    return c.selectedText().compare(searchString(), caseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool FindBar::replace()
{
    runHook();
    if (searchString().isEmpty())
        return false;
    // With no matching selection, the next match is found and replaced in the same call; only a
    // failed search returns without an edit.
    if (!selectionMatches() && !findNext(false))
        return false;
    QTextCursor c = m_view->textCursor();
    c.insertText(replaceString(), QTextCharFormat());
    m_view->setTextCursor(c);
    // Selecting the next match lets repeated Replace walk the note.
    findNext(false);
    return true;
}

int FindBar::replaceAll()
{
    runHook();
    if (searchString().isEmpty())
        return 0;
    QTextDocument *doc = m_view->document();
    QTextDocument::FindFlags flags;
    if (caseSensitive())
        flags |= QTextDocument::FindCaseSensitively;
    QTextCursor edit(doc);
    // The edit block makes every replacement of this call one undo step.
    edit.beginEditBlock();
    int count = 0;
    // Starts at position 0 whatever the caret, so no wrap is needed.
    QTextCursor found = doc->find(searchString(), 0, flags);
    while (!found.isNull()) {
        found.insertText(replaceString(), QTextCharFormat());
        ++count;
        // After insertText the cursor sits past the replacement, so the inserted text is not
        // searched again: replacing "a" with "aa" in "a" gives "aa" and a count of 1.
        found = doc->find(searchString(), found, flags);
    }
    edit.endEditBlock();
    m_status->setText(count ? tr("%n replaced", nullptr, count) : tr("Not found"));
    return count;
}

void FindBar::closeBar()
{
    // The replace row goes first, while the bar still shows, so that the
    // bar's size is told to the window: a closed bar is the find row alone,
    // and the window's least height is again what it is with no replace row.
    m_replaceRow->hide();
    hide();
    m_view->setFocus();
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the bar; every other key goes to QWidget's handling.
    if (event->key() == Qt::Key_Escape) {
        closeBar();
        return;
    }
    QWidget::keyPressEvent(event);
}
