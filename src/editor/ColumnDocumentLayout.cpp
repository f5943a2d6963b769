#include "editor/ColumnDocumentLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// A document position inside the ghost's paragraph, moved past the ghost
// text when it lies after it (the layout's text holds the ghost).
QList<QTextLayout::FormatRange> shiftedForGhost(const QList<QTextLayout::FormatRange> &formats, int at, int length)
{
    QList<QTextLayout::FormatRange> out;
    out.reserve(formats.size() + 1);
    for (const auto &r : formats) {
        const int end = r.start + r.length;
        if (r.start >= at) {
            auto s = r;
            s.start += length;
            out.append(s);
        } else if (end > at) {
            auto before = r;
            before.length = at - r.start;
            auto after = r;
            after.start = at + length;
            after.length = end - at;
            out.append(before);
            out.append(after);
        } else {
            out.append(r);
        }
    }
    return out;
}

} // namespace

ColumnDocumentLayout::ColumnDocumentLayout(QTextDocument *document)
    : QAbstractTextDocumentLayout(document)
{
    resetAll();
}

qreal ColumnDocumentLayout::columnWidth() const
{
    const qreal page = document()->pageSize().width();
    if (page <= 0)
        return 100000;
    return std::max<qreal>(1, page - 2 * m_insetX);
}

void ColumnDocumentLayout::resetAll() const
{
    const int n = document()->blockCount();
    m_geometry.assign(n, Geometry{});
    int i = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && i < n; b = b.next(), ++i)
        m_geometry[i].height = estimatedHeight(b);
    m_validTops = 0;
}

qreal ColumnDocumentLayout::estimatedHeight(const QTextBlock &block) const
{
    const QFontMetricsF fm(document()->defaultFont());
    const qreal lineHeight = fm.height() + 6;
    const qreal natural = fm.averageCharWidth() * std::max(0, block.length() - 1);
    const qreal lines = std::max<qreal>(1, std::ceil(natural / columnWidth()));
    return lines * lineHeight;
}

void ColumnDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    Q_UNUSED(charsRemoved);
    QTextDocument *doc = document();
    const int n = doc->blockCount();
    const int docEnd = std::max(0, doc->characterCount() - 1);
    const QTextBlock first = doc->findBlock(std::clamp(from, 0, docEnd));
    const QTextBlock last = doc->findBlock(std::clamp(from + charsAdded, 0, docEnd));
    const int f = first.isValid() ? first.blockNumber() : 0;
    const int l = last.isValid() ? last.blockNumber() : n - 1;
    const int delta = n - int(m_geometry.size());
    const int oldL = l - delta;
    if (m_geometry.empty() || oldL < f || oldL >= int(m_geometry.size()) || l < f) {
        resetAll();
    } else {
        // Paragraphs f..oldL of the old text became f..l; those after keep
        // their geometry.
        m_geometry.erase(m_geometry.begin() + f, m_geometry.begin() + oldL + 1);
        m_geometry.insert(m_geometry.begin() + f, size_t(l - f + 1), Geometry{});
        QTextBlock b = first;
        for (int i = f; i <= l && b.isValid(); ++i, b = b.next())
            m_geometry[i].height = estimatedHeight(b);
        m_validTops = std::min(m_validTops, f);
    }
    if (m_ghostPos > docEnd)
        clearGhost();
    emit update();
    noteSizeChange();
    emit documentRangeChanged(from, charsRemoved, charsAdded);
}

void ColumnDocumentLayout::flushFormatChange(const QTextBlock &block) const
{
    // QTextLayout::setFormats and setPreeditArea record the paragraph as
    // changed in the document, and that range would widen the next change
    // the document reports. Handing it to the layout now keeps reported
    // edits exact (as a syntax highlighter does).
    document()->markContentsDirty(block.position(), 0);
}

void ColumnDocumentLayout::setTextInset(qreal horizontal, qreal vertical)
{
    if (horizontal == m_insetX && vertical == m_insetY)
        return;
    const bool widthChanged = horizontal != m_insetX;
    m_insetX = horizontal;
    m_insetY = vertical;
    if (widthChanged)
        resetAll();
    emit update();
    noteSizeChange();
}

void ColumnDocumentLayout::setContentInsets(qreal top, qreal bottom)
{
    m_topInset = top;
    m_bottomInset = bottom;
    emit update();
    noteSizeChange();
}

void ColumnDocumentLayout::styleChanged(const QTextBlock &block)
{
    const int i = block.blockNumber();
    if (i < 0 || i >= int(m_geometry.size()))
        return;
    const bool wasLaidOut = m_geometry[i].laidOut;
    m_geometry[i].laidOut = false;
    if (wasLaidOut) {
        // Lay it out again right away: its height decides where the
        // following paragraphs are drawn.
        layoutBlock(block);
    }
    emit update();
    noteSizeChange();
}

void ColumnDocumentLayout::invalidateAll()
{
    for (auto &g : m_geometry)
        g.laidOut = false;
    m_validTops = 0;
    emit update();
    noteSizeChange();
}

void ColumnDocumentLayout::setGhost(int position, const QString &text, const QTextCharFormat &format)
{
    const QTextBlock old = m_ghostPos >= 0 ? document()->findBlock(m_ghostPos) : QTextBlock();
    m_ghostPos = position;
    m_ghostText = text;
    m_ghostFormat = format;
    if (old.isValid())
        styleChanged(old);
    styleChanged(document()->findBlock(position));
}

void ColumnDocumentLayout::clearGhost()
{
    if (m_ghostPos < 0)
        return;
    const QTextBlock old = document()->findBlock(m_ghostPos);
    m_ghostPos = -1;
    m_ghostText.clear();
    if (old.isValid()) {
        old.layout()->setPreeditArea(-1, QString());
        flushFormatChange(old);
        styleChanged(old);
    }
}

void ColumnDocumentLayout::ensureLaidOut(const QTextBlock &block) const
{
    const int i = block.blockNumber();
    if (i < 0 || i >= int(m_geometry.size()))
        return;
    if (!m_geometry[i].laidOut)
        layoutBlock(block);
}

void ColumnDocumentLayout::layoutBlock(const QTextBlock &block) const
{
    const int i = block.blockNumber();
    if (m_styleProvider)
        m_styleProvider(block);
    const auto *style = dynamic_cast<const BlockStyle *>(block.userData());
    QTextLayout *tl = block.layout();
    QList<QTextLayout::FormatRange> formats = style ? style->formats : QList<QTextLayout::FormatRange>{};
    const bool ghostHere = m_ghostPos >= 0 && m_ghostPos >= block.position()
        && m_ghostPos < block.position() + block.length();
    if (ghostHere) {
        const int at = m_ghostPos - block.position();
        tl->setPreeditArea(at, m_ghostText);
        formats = shiftedForGhost(formats, at, int(m_ghostText.size()));
        QTextLayout::FormatRange g;
        g.start = at;
        g.length = int(m_ghostText.size());
        g.format = m_ghostFormat;
        formats.append(g);
        std::sort(formats.begin(), formats.end(),
                  [](const auto &a, const auto &b) { return a.start < b.start; });
    } else if (!tl->preeditAreaText().isEmpty()) {
        tl->setPreeditArea(-1, QString());
    }
    tl->setFormats(formats);
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    tl->setTextOption(option);
    tl->setFont(document()->defaultFont());

    const qreal spacing = style ? style->lineSpacing : 6;
    const qreal indent = style ? style->headIndent : 0;
    const qreal width = columnWidth();
    qreal y = style ? style->spaceBefore : 0;
    tl->beginLayout();
    for (int n = 0;; ++n) {
        QTextLine line = tl->createLine();
        if (!line.isValid())
            break;
        const qreal x = n == 0 ? 0 : std::min(indent, width - 1);
        line.setLineWidth(std::max<qreal>(1, width - x));
        line.setPosition(QPointF(x, y));
        y += line.height() + spacing;
    }
    tl->endLayout();
    tl->setPosition(QPointF(0, 0));
    ++m_layoutsComputed;
    flushFormatChange(block);

    if (i >= 0 && i < int(m_geometry.size())) {
        if (m_geometry[i].height != y)
            m_validTops = std::min(m_validTops, i);
        m_geometry[i].height = y;
        m_geometry[i].laidOut = true;
    }
}

void ColumnDocumentLayout::ensureTops() const
{
    const int n = int(m_geometry.size());
    if (int(m_tops.size()) != n + 1) {
        m_tops.assign(n + 1, 0);
        m_validTops = 0;
    }
    for (int i = m_validTops; i < n; ++i)
        m_tops[i + 1] = m_tops[i] + m_geometry[i].height;
    m_validTops = n;
}

qreal ColumnDocumentLayout::totalHeight() const
{
    ensureTops();
    return m_tops.back();
}

int ColumnDocumentLayout::blockIndexAtY(qreal y) const
{
    ensureTops();
    const int n = int(m_geometry.size());
    if (n == 0)
        return -1;
    // The last paragraph whose top is at or above y.
    auto it = std::upper_bound(m_tops.begin(), m_tops.begin() + n, y);
    const int i = int(it - m_tops.begin()) - 1;
    return std::clamp(i, 0, n - 1);
}

QSizeF ColumnDocumentLayout::documentSize() const
{
    const qreal page = document()->pageSize().width();
    return QSizeF(page > 0 ? page : columnWidth() + 2 * m_insetX,
                  contentTop() + totalHeight() + m_insetY + m_bottomInset);
}

void ColumnDocumentLayout::noteSizeChange() const
{
    if (m_sizeSignalQueued)
        return;
    m_sizeSignalQueued = true;
    // Told on the next turn of the event loop: sizes change while drawing,
    // and the view must not resize its scroll bars in the middle of a paint.
    QTimer::singleShot(0, this, [this] {
        m_sizeSignalQueued = false;
        const QSizeF size = documentSize();
        if (size.height() != m_lastTotal) {
            m_lastTotal = size.height();
            emit const_cast<ColumnDocumentLayout *>(this)->documentSizeChanged(size);
        }
    });
}

QRectF ColumnDocumentLayout::frameBoundingRect(QTextFrame *) const
{
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF ColumnDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid())
        return {};
    ensureLaidOut(block);
    ensureTops();
    const int i = block.blockNumber();
    if (i < 0 || i >= int(m_geometry.size()))
        return {};
    return QRectF(m_insetX, contentTop() + m_tops[i], columnWidth(), m_geometry[i].height);
}

void ColumnDocumentLayout::draw(QPainter *painter, const PaintContext &context)
{
    QTextDocument *doc = document();
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, 1e9, 1e9);
    int i = blockIndexAtY(clip.top() - contentTop());
    if (i < 0)
        return;
    QTextBlock block = doc->findBlockByNumber(i);
    bool cursorWidthOk = false;
    int cursorWidth = property("cursorWidth").toInt(&cursorWidthOk);
    if (!cursorWidthOk)
        cursorWidth = 1;
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    while (block.isValid()) {
        ensureLaidOut(block);
        ensureTops();
        const qreal top = contentTop() + m_tops[i];
        if (top > clip.bottom())
            break;
        const QPointF origin(m_insetX, top);
        QTextLayout *tl = block.layout();
        const int bpos = block.position();
        const int blen = block.length();
        const bool ghostHere = m_ghostPos >= bpos && m_ghostPos < bpos + blen;
        const int ghostAt = ghostHere ? m_ghostPos - bpos : -1;
        const int ghostLen = ghostHere ? int(m_ghostText.size()) : 0;
        auto toLayout = [&](int rel) { return ghostHere && rel > ghostAt ? rel + ghostLen : rel; };

        QList<QTextLayout::FormatRange> selections;
        for (const auto &sel : context.selections) {
            const int s = std::max(sel.cursor.selectionStart(), bpos);
            const int e = std::min(sel.cursor.selectionEnd(), bpos + blen);
            if (e <= s)
                continue;
            QTextLayout::FormatRange r;
            r.start = toLayout(s - bpos);
            r.length = toLayout(e - bpos) - r.start;
            r.format = sel.format;
            selections.append(r);
        }
        tl->draw(painter, origin, selections, clip);

        const auto *style = dynamic_cast<const BlockStyle *>(block.userData());
        if (style && style->bulletAt >= 0 && style->bulletAt < blen) {
            const int at = toLayout(style->bulletAt);
            const QTextLine line = tl->lineForTextPosition(at);
            if (line.isValid()) {
                const qreal x = line.cursorToX(at);
                const QFontMetricsF fm(style->bulletFont);
                painter->save();
                painter->setFont(style->bulletFont);
                painter->setPen(style->bulletColor);
                painter->drawText(QPointF(origin.x() + x, origin.y() + line.y() + line.ascent()),
                                  QString(QChar(0x2022)));
                painter->restore();
            }
        }

        const int cpos = context.cursorPosition;
        if (cpos >= bpos && cpos < bpos + blen)
            tl->drawCursor(painter, origin, toLayout(cpos - bpos), cursorWidth);

        block = block.next();
        ++i;
    }
    painter->restore();
}

int ColumnDocumentLayout::layoutToDocument(const QTextBlock &block, int layoutPos) const
{
    const int bpos = block.position();
    if (m_ghostPos >= bpos && m_ghostPos < bpos + block.length()) {
        const int at = m_ghostPos - bpos;
        const int len = int(m_ghostText.size());
        if (layoutPos > at + len)
            layoutPos -= len;
        else if (layoutPos > at)
            layoutPos = at;
    }
    return bpos + layoutPos;
}

int ColumnDocumentLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    QTextDocument *doc = document();
    const qreal y = point.y() - contentTop();
    if (y < 0)
        return accuracy == Qt::ExactHit ? -1 : 0;
    int i = blockIndexAtY(y);
    if (i < 0)
        return -1;
    QTextBlock block = doc->findBlockByNumber(i);
    ensureLaidOut(block);
    ensureTops();
    // Laying it out may have moved it; look again once.
    const int again = blockIndexAtY(y);
    if (again != i) {
        i = again;
        block = doc->findBlockByNumber(i);
        ensureLaidOut(block);
        ensureTops();
    }
    const QPointF local(point.x() - m_insetX, y - m_tops[i]);
    QTextLayout *tl = block.layout();
    if (tl->lineCount() == 0)
        return block.position();
    QTextLine line = tl->lineAt(tl->lineCount() - 1);
    for (int n = 0; n < tl->lineCount(); ++n) {
        const QTextLine candidate = tl->lineAt(n);
        if (local.y() < candidate.y() + candidate.height() + (n + 1 < tl->lineCount() ? 0 : 1e9)) {
            line = candidate;
            break;
        }
    }
    if (accuracy == Qt::ExactHit && (local.x() < line.x() || local.x() > line.x() + line.naturalTextWidth()))
        return -1;
    return layoutToDocument(block, line.xToCursor(local.x()));
}

int ColumnDocumentLayout::characterAt(const QPointF &point) const
{
    QTextDocument *doc = document();
    const qreal y = point.y() - contentTop();
    if (y < 0)
        return -1;
    const int i = blockIndexAtY(y);
    if (i < 0)
        return -1;
    const QTextBlock block = doc->findBlockByNumber(i);
    ensureLaidOut(block);
    ensureTops();
    const QPointF local(point.x() - m_insetX, y - m_tops[i]);
    QTextLayout *tl = block.layout();
    for (int n = 0; n < tl->lineCount(); ++n) {
        const QTextLine line = tl->lineAt(n);
        if (local.y() >= line.y() && local.y() < line.y() + line.height()) {
            if (local.x() < line.x() || local.x() >= line.x() + line.naturalTextWidth())
                return -1;
            const int pos = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
            const int docPos = layoutToDocument(block, pos);
            return docPos < block.position() + block.length() - 1 ? docPos : -1;
        }
    }
    return -1;
}

QList<QTextLayout::FormatRange> ColumnDocumentLayout::formatsFor(const QTextBlock &block) const
{
    ensureLaidOut(block);
    const auto *style = dynamic_cast<const BlockStyle *>(block.userData());
    return style ? style->formats : QList<QTextLayout::FormatRange>{};
}
