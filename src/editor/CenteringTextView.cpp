#include "editor/CenteringTextView.h"

#include "editor/ColumnDocumentLayout.h"
#include "editor/FindBar.h"
#include "markdown/MarkdownRenderer.h"
#include "editor/OverlayScrollBarStyle.h"
#include "editor/TextAttributes.h"
#include "platform/DesktopOpener.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

CenteringTextView::CenteringTextView(QWidget *parent)
    : QTextEdit(parent)
{
    auto *document = new QTextDocument(this);
    m_layout = new ColumnDocumentLayout(document);
    document->setDocumentLayout(m_layout);
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(true);
    setDocument(document);
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The bar floats over the right edge and shows only while scrolling, so
    // a long note's column stands exactly where a short one's does.
    OverlayScrollBarStyle::apply(verticalScrollBar());
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    m_layout->setTextInset(40, 12);
    // Every path that keeps the caret in view (typing, caret moves, undo,
    // find, setTextCursor, ensureCursorVisible) goes through the text
    // control's visibility request; the view's own handler scrolls first,
    // then keepCaretClear moves the line out from under the insets.
    for (QObject *child : children()) {
        if (qstrcmp(child->metaObject()->className(), "QWidgetTextControl") == 0)
            connect(child, SIGNAL(visibilityRequest(QRectF)), this, SLOT(visibilityRequested(QRectF)));
    }
}

CenteringTextView::~CenteringTextView() = default;

void CenteringTextView::updateColumnInset(qreal boundsWidth)
{
    const qreal inset = std::max<qreal>(40, (boundsWidth - m_columnWidth) / 2);
    if (std::abs(inset - m_layout->horizontalInset()) > 0.5)
        m_layout->setTextInset(inset, 12);
}

void CenteringTextView::resizeEvent(QResizeEvent *event)
{
    // Whether the caret was on screen before the resize (the viewport has
    // its new size already, the text still its old layout and scroll).
    const int oldHeight = viewport()->height() - (event->size().height() - event->oldSize().height());
    const QRect caret = cursorRect();
    const bool caretShown = event->oldSize().isValid() && caret.bottom() >= 0 && caret.top() < oldHeight;
    updateColumnInset(viewport()->width());
    QTextEdit::resizeEvent(event);
    updateFadeMask();
    if (caretShown)
        keepCaretClear();
}

void CenteringTextView::visibilityRequested(const QRectF &rect)
{
    // A request for a point is the mouse dragging a selection: the
    // view's own scrolling is left alone there.
    if (rect.height() <= 1)
        return;
    keepCaretClear();
}

void CenteringTextView::setCoveredBottom(qreal covered)
{
    covered = std::max<qreal>(0, covered);
    if (std::abs(covered - m_coveredBottom) < 0.5)
        return;
    m_coveredBottom = covered;
    const QRect caret = cursorRect();
    if (caret.bottom() >= 0 && caret.top() < viewport()->height())
        keepCaretClear();
}

void CenteringTextView::keepCaretClear()
{
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    const qreal covered = std::clamp<qreal>(m_coveredBottom, 0, height);
    const qreal softTop = std::max(m_layout->topContentInset(), m_layout->fadeTop());
    const qreal softBottom = height - std::max({m_layout->bottomContentInset(), m_layout->fadeBottom(), covered});
    int value = bar->value();
    // Paragraphs are laid out lazily: the ones that will be on screen
    // above the caret get their real heights before the caret is placed,
    // or drawing them would move it again.
    for (int pass = 0; pass < 3; ++pass) {
        m_layout->layOutBetween(value, value + height);
        const QRectF caret = QRectF(cursorRect()).translated(0, bar->value());
        qreal clearTop = softTop, clearBottom = softBottom;
        if (clearBottom - clearTop < caret.height()) {
            // A short view (a small window, the find bar open): the room
            // above and below the text and the fades give way, so that the
            // line shows whole above what covers the bottom.
            clearBottom = height - covered;
            clearTop = std::max<qreal>(0, std::min(clearTop, clearBottom - caret.height()));
        }
        int wanted = value;
        if (caret.bottom() - wanted > clearBottom)
            wanted = int(std::ceil(caret.bottom() - clearBottom));
        // A band lower than the line keeps the line's top clear.
        if (caret.top() - wanted < clearTop)
            wanted = int(std::floor(caret.top() - clearTop));
        const int maximum = std::max(0, int(std::ceil(m_layout->documentSize().height())) - height);
        wanted = std::clamp(wanted, 0, maximum);
        if (wanted == value)
            break;
        // The scroll range follows the document's size on the next turn of
        // the event loop; the caret may need the new room now.
        if (maximum > bar->maximum())
            bar->setRange(0, maximum);
        value = wanted;
    }
    bar->setValue(value);
}

void CenteringTextView::setFadeMask(qreal top, qreal bottom)
{
    m_fadeTop = top;
    m_fadeBottom = bottom;
    updateFadeMask();
}

void CenteringTextView::updateFadeMask()
{
    m_layout->setFade(m_fadeTop, m_fadeBottom, viewport()->height());
}

void CenteringTextView::keyPressEvent(QKeyEvent *event)
{
    if (commandHandler) {
        const auto mods = event->modifiers() & ~Qt::KeypadModifier;
        std::optional<Command> command;
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (mods == Qt::NoModifier || mods == Qt::ShiftModifier))
            command = Command::InsertNewline;
        else if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier)
            command = Command::InsertTab;
        else if (event->key() == Qt::Key_Space && mods == Qt::ControlModifier)
            command = Command::RequestSuggestion;
        else if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier)
            command = Command::CancelOperation;
        if (command && commandHandler(*command)) {
            event->accept();
            return;
        }
        if (command == Command::InsertNewline && mods == Qt::ShiftModifier) {
            // Shift+Enter is Enter: a line break, never a Unicode line
            // separator inside the note's text.
            QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                            event->isAutoRepeat(), ushort(event->count()));
            QTextEdit::keyPressEvent(&plain);
            event->setAccepted(plain.isAccepted());
            return;
        }
        if (command == Command::RequestSuggestion) {
            // Not handled: Ctrl+Space types nothing.
            event->ignore();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

bool CenteringTextView::openLinkAt(const QPointF &viewportPoint)
{
    const QPointF point = viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int index = m_layout->characterAt(point);
    if (index < 0 || index >= document()->characterCount() - 1)
        return false;
    const QTextBlock block = document()->findBlock(index);
    const int rel = index - block.position();
    QVariant target;
    for (const auto &range : m_layout->formatsFor(block)) {
        if (rel >= range.start && rel < range.start + range.length && range.format.hasProperty(TextAttributes::VelloLink))
            target = range.format.property(TextAttributes::VelloLink);
    }
    if (target.typeId() != QMetaType::QString)
        return false;
    if (const auto url = MarkdownRenderer::linkURL(target.toString()))
        DesktopOpener::openUrl(*url);
    return true;
}

void CenteringTextView::mousePressEvent(QMouseEvent *event)
{
    m_swallowMouse = false;
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)
        && openLinkAt(event->position())) {
        // Consumed: no caret move, no selection.
        m_swallowMouse = true;
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void CenteringTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_swallowMouse) {
        event->accept();
        return;
    }
    QTextEdit::mouseMoveEvent(event);
}

void CenteringTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_swallowMouse) {
        m_swallowMouse = false;
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void CenteringTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)
        && openLinkAt(event->position())) {
        m_swallowMouse = true;
        event->accept();
        return;
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

bool CenteringTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void CenteringTextView::insertFromMimeData(const QMimeData *source)
{
    // Plain text only, and no formats carried into the document.
    if (!source->hasText())
        return;
    QTextCursor c = textCursor();
    c.insertText(source->text(), QTextCharFormat());
    setTextCursor(c);
}

void CenteringTextView::performTextFinderAction(int action)
{
    performFindPanelAction(action);
}

void CenteringTextView::performFindPanelAction(int action)
{
    if (beforeFind)
        beforeFind();
    if (m_findBar)
        m_findBar->perform(action);
}
