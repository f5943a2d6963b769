#include "editor/ColumnDocumentLayout.h"

#include "markdown/ParagraphDirection.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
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
    const QFontMetricsF fm(document()->defaultFont());
    int i = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && i < n; b = b.next(), ++i)
        m_geometry[i].height = estimatedHeight(b, fm);
    m_validTops = 0;
}

qreal ColumnDocumentLayout::estimatedHeight(const QTextBlock &block, const QFontMetricsF &fm) const
{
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
    // The paragraphs holding the new characters; a change that adds
    // paragraphs reaches at least that many further.
    const QTextBlock last = doc->findBlock(std::clamp(from + std::max(charsAdded - 1, 0), 0, docEnd));
    const int delta = n - int(m_geometry.size());
    const int f = first.isValid() ? first.blockNumber() : 0;
    const int l = std::min(n - 1, std::max(last.isValid() ? last.blockNumber() : n - 1, f + std::max(delta, 0)));
    const int oldL = l - delta;
    // The layout handing a paragraph's formats over reports that paragraph
    // alone; nothing on screen changed by it.
    const bool handOver = m_flushingBlock >= 0 && f == m_flushingBlock && l == f && delta == 0;
    bool repaintAll = false;
    if (m_geometry.empty() || oldL < f || oldL >= int(m_geometry.size()) || l < f) {
        resetAll();
        repaintAll = true;
    } else {
        // Paragraphs f..oldL of the old text became f..l; those after keep
        // their geometry.
        const std::vector<Geometry> kept(m_geometry.begin() + f, m_geometry.begin() + oldL + 1);
        if (!handOver) {
            if (delta != 0) {
                noteRepaintBelow(f);
            } else {
                for (int i = f; i <= l; ++i)
                    noteRepaint(i, kept[size_t(i - f)].height);
            }
        }
        m_geometry.erase(m_geometry.begin() + f, m_geometry.begin() + oldL + 1);
        m_geometry.insert(m_geometry.begin() + f, size_t(l - f + 1), Geometry{});
        const QFontMetricsF fm(document()->defaultFont());
        QTextBlock b = first;
        for (int i = f; i <= l && b.isValid(); ++i, b = b.next()) {
            if (i == m_flushingBlock && l == oldL) {
                // The paragraph whose layout is being handed over: its
                // layout is of the current text already.
                m_geometry[i] = kept[size_t(i - f)];
                continue;
            }
            m_geometry[i].height = estimatedHeight(b, fm);
        }
        m_validTops = std::min(m_validTops, f);
    }
    if (m_ghostPos > docEnd)
        clearGhost();
    if (repaintAll)
        emit update();
    noteSizeChange();
    emit documentRangeChanged(from, charsRemoved, charsAdded);
}

void ColumnDocumentLayout::flushFormatChange(const QTextBlock &block) const
{
    const int previous = m_flushingBlock;
    m_flushingBlock = block.blockNumber();
    // QTextLayout::setFormats and setPreeditArea record the paragraph as
    // changed in the document, and that range would widen the next change
    // the document reports. Handing it to the layout now keeps reported
    // edits exact (as a syntax highlighter does).
    document()->markContentsDirty(block.position(), 0);
    m_flushingBlock = previous;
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
    // Laid out again when next drawn or asked for (a keystroke restyles
    // the same paragraph more than once before it is drawn).
    noteRepaint(i, m_geometry[i].height);
    m_geometry[i].laidOut = false;
    m_validTops = std::min(m_validTops, i);
    noteSizeChange();
}

void ColumnDocumentLayout::noteRepaint(int index, qreal heightShown) const
{
    if (m_repaintBelow >= 0 && index >= m_repaintBelow)
        return;
    for (const auto &[i, height] : m_repaintBlocks) {
        if (i == index)
            return; // the height it is shown with was taken first
    }
    // A change over many paragraphs (a paste, a replace-all) repaints
    // from the first of them down.
    constexpr size_t mostParagraphs = 16;
    if (m_repaintBlocks.size() >= mostParagraphs) {
        int first = index;
        for (const auto &entry : m_repaintBlocks)
            first = std::min(first, entry.first);
        noteRepaintBelow(first);
        return;
    }
    m_repaintBlocks.emplace_back(index, heightShown);
    if (!m_repaintQueued) {
        m_repaintQueued = true;
        // Settled before the view paints: its update request is posted at
        // a lower priority than this call.
        QMetaObject::invokeMethod(const_cast<ColumnDocumentLayout *>(this), &ColumnDocumentLayout::flushRepaint,
                                  Qt::QueuedConnection);
    }
}

void ColumnDocumentLayout::noteRepaintBelow(int index) const
{
    m_repaintBelow = m_repaintBelow < 0 ? index : std::min(m_repaintBelow, index);
    if (!m_repaintQueued) {
        m_repaintQueued = true;
        QMetaObject::invokeMethod(const_cast<ColumnDocumentLayout *>(this), &ColumnDocumentLayout::flushRepaint,
                                  Qt::QueuedConnection);
    }
}

bool ColumnDocumentLayout::paintReachesEndFrom(int index) const
{
    // (Without the view's height the paint's reach is not known.)
    if (!m_drawing || m_viewportHeight <= 0 || index > m_validTops || index >= int(m_tops.size()))
        return false;
    // The paint under way repaints this paragraph and all below it in view.
    // (Of a paragraph that starts above the view, only what is in view.)
    const qreal top = std::max(contentTop() + m_tops[size_t(index)], m_paintViewTop);
    const qreal bottom = m_paintViewTop + m_viewportHeight;
    if (top >= bottom)
        return true;
    const QRectF rest(0, top, document()->pageSize().width(), bottom - top);
    return (QRegion(rest.toAlignedRect()) - m_paintRegion).isEmpty();
}

void ColumnDocumentLayout::flushRepaint()
{
    m_repaintQueued = false;
    const std::vector<std::pair<int, qreal>> blocks = std::move(m_repaintBlocks);
    m_repaintBlocks.clear();
    int below = m_repaintBelow;
    m_repaintBelow = -1;
    const int n = int(m_geometry.size());
    if (n == 0 || (blocks.empty() && below < 0))
        return;
    // Lay the paragraphs out now (they are about to be drawn) to learn
    // whether they kept their heights.
    std::vector<int> inPlace;
    m_settlingRepaint = true;
    for (const auto &[i, heightShown] : blocks) {
        if (i >= n || (below >= 0 && i >= below))
            continue;
        ensureLaidOut(document()->findBlockByNumber(i));
        if (m_geometry[size_t(i)].height != heightShown)
            below = below < 0 ? i : std::min(below, i);
        else
            inPlace.push_back(i);
    }
    m_settlingRepaint = false;
    ensureTops();
    // Glyphs and the caret may reach a little beyond their paragraph.
    constexpr qreal margin = 3;
    constexpr qreal everything = 1e9;
    for (const int i : inPlace) {
        if (below < 0 || i < below)
            emit update(QRectF(0, contentTop() + m_tops[size_t(i)] - margin, everything,
                               m_geometry[size_t(i)].height + 2 * margin));
    }
    if (below >= 0)
        emit update(QRectF(0, contentTop() + m_tops[size_t(std::min(below, n - 1))] - margin, everything, everything));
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
    if (ghostHere)
        tl->setPreeditArea(m_ghostPos - block.position(), m_ghostText);
    // Pre-edit text (the ghost, or an input method's composition) sits
    // inside the layout's text: the paragraph's formats after it move on.
    const int preeditLength = int(tl->preeditAreaText().size());
    if (preeditLength > 0)
        formats = shiftedForGhost(formats, tl->preeditAreaPosition(), preeditLength);
    if (ghostHere) {
        QTextLayout::FormatRange g;
        g.start = m_ghostPos - block.position();
        g.length = int(m_ghostText.size());
        g.format = m_ghostFormat;
        formats.append(g);
        std::sort(formats.begin(), formats.end(),
                  [](const auto &a, const auto &b) { return a.start < b.start; });
    }
    tl->setFormats(formats);
    // The paragraph's own direction, not one guessed from the layout's text
    // (which holds the ghost) or taken from the widget: its lines start on
    // that side and the bidirectional order follows it.
    const Qt::LayoutDirection direction = style ? style->direction : ParagraphDirection::ofPlain(block.text());
    const bool rightToLeft = direction == Qt::RightToLeft;
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    option.setAlignment((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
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
        // Wrapped lines stand `indent` in from the side the paragraph
        // starts at: the left, or the right for right-to-left text.
        const qreal in = n == 0 ? 0 : std::min(indent, width - 1);
        line.setLineWidth(std::max<qreal>(1, width - in));
        line.setPosition(QPointF(rightToLeft ? 0 : in, y));
        y += line.height() + spacing;
    }
    tl->endLayout();
    tl->setPosition(QPointF(0, 0));
    ++m_layoutsComputed;
    flushFormatChange(block);

    if (i >= 0 && i < int(m_geometry.size())) {
        if (m_geometry[i].height != y) {
            m_validTops = std::min(m_validTops, i);
            // Shown until now with another height: what lies below moves.
            // (A paragraph waiting for its repaint is settled by
            // flushRepaint against the height it is shown with.)
            const bool waiting = std::any_of(m_repaintBlocks.begin(), m_repaintBlocks.end(),
                                             [i](const auto &entry) { return entry.first == i; });
            if (!m_settlingRepaint && !waiting && !paintReachesEndFrom(i))
                noteRepaintBelow(i);
        }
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

void ColumnDocumentLayout::layOutBetween(qreal top, qreal bottom) const
{
    const int n = int(m_geometry.size());
    if (n == 0)
        return;
    QTextBlock block = document()->findBlockByNumber(blockIndexAtY(std::max<qreal>(0, top - contentTop())));
    for (int i = block.blockNumber(); block.isValid() && i < n; block = block.next(), ++i) {
        ensureLaidOut(block);
        ensureTops();
        if (contentTop() + m_tops[i] > bottom)
            break;
    }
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

void ColumnDocumentLayout::setFade(qreal top, qreal bottom, qreal viewportHeight)
{
    m_fadeTop = top;
    m_fadeBottom = bottom;
    m_viewportHeight = viewportHeight;
    emit update();
}

void ColumnDocumentLayout::draw(QPainter *painter, const PaintContext &context)
{
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, 1e9, 1e9);
    m_drawing = true;
    m_paintViewTop = -painter->worldTransform().dy();
    // What this paint reaches: the clip it was given, within the region
    // the window repaints (the engine's system clip, in device pixels).
    m_paintRegion = QRegion(clip.toAlignedRect());
    if (painter->hasClipping())
        m_paintRegion &= painter->clipRegion();
    if (const QPaintEngine *engine = painter->paintEngine()) {
        const QRegion system = engine->systemClip();
        if (!system.isEmpty())
            m_paintRegion &= painter->deviceTransform().inverted().map(system);
    }
    // Every paragraph in the clip is laid out before anything is drawn: the
    // view's edges are drawn apart from its middle, and a paragraph laid
    // out for the first time moves those below it.
    for (int i = blockIndexAtY(clip.top() - contentTop()); i >= 0 && i < int(m_geometry.size()); ++i) {
        ensureTops();
        if (contentTop() + m_tops[size_t(i)] > clip.bottom())
            break;
        ensureLaidOut(document()->findBlockByNumber(i));
    }
    drawFaded(painter, context, clip);
    m_drawing = false;
}

void ColumnDocumentLayout::drawFaded(QPainter *painter, const PaintContext &context, const QRectF &clip)
{
    if (m_viewportHeight <= 0 || (m_fadeTop <= 0 && m_fadeBottom <= 0)) {
        drawBlocks(painter, context, clip);
        return;
    }
    // The text fades out over the top and bottom edges of the view: the
    // middle is drawn directly, each edge into a small image whose alpha is
    // then cut by a gradient (the backdrop behind the text stays as it is).
    const qreal top = -painter->worldTransform().dy();
    const QRectF topZone(clip.left(), top, clip.width(), m_fadeTop);
    const QRectF bottomZone(clip.left(), top + m_viewportHeight - m_fadeBottom, clip.width(), m_fadeBottom);
    const QRectF middle = QRectF(clip.left(), topZone.bottom(), clip.width(), bottomZone.top() - topZone.bottom())
                              .intersected(clip);
    if (!middle.isEmpty()) {
        painter->save();
        painter->setClipRect(middle, Qt::IntersectClip);
        drawBlocks(painter, context, middle);
        painter->restore();
    }
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    for (const bool isTop : {true, false}) {
        const QRectF zone = isTop ? topZone : bottomZone;
        const QRectF r = zone.intersected(clip);
        if (r.isEmpty())
            continue;
        QImage image(QSize(int(std::ceil(r.width() * dpr)), int(std::ceil(r.height() * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter ip(&image);
            ip.setRenderHints(painter->renderHints());
            ip.translate(-r.topLeft());
            ip.setFont(painter->font());
            drawBlocks(&ip, context, r);
            QLinearGradient g(0, zone.top(), 0, zone.bottom());
            g.setColorAt(0, QColor(0, 0, 0, isTop ? 0 : 255));
            g.setColorAt(1, QColor(0, 0, 0, isTop ? 255 : 0));
            ip.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            ip.fillRect(r, g);
        }
        painter->drawImage(r.topLeft(), image);
    }
}

void ColumnDocumentLayout::drawBlocks(QPainter *painter, const PaintContext &context, const QRectF &clip)
{
    QTextDocument *doc = document();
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
    while (block.isValid() && i < int(m_geometry.size())) {
        ensureLaidOut(block);
        ensureTops();
        const qreal top = contentTop() + m_tops[i];
        if (top > clip.bottom())
            break;
        const QPointF origin(m_insetX, top);
        QTextLayout *tl = block.layout();
        const int bpos = block.position();
        const int blen = block.length();
        const int ghostLen = int(tl->preeditAreaText().size());
        const int ghostAt = ghostLen > 0 ? tl->preeditAreaPosition() : -1;
        auto toLayout = [&](int rel) { return ghostLen > 0 && rel > ghostAt ? rel + ghostLen : rel; };

        const auto *style = dynamic_cast<const BlockStyle *>(block.userData());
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
            // A selected bullet keeps its typed character hidden under the
            // drawn "•".
            if (style && style->bulletAt >= s - bpos && style->bulletAt < e - bpos) {
                QTextLayout::FormatRange bullet = r;
                bullet.start = toLayout(style->bulletAt);
                bullet.length = 1;
                bullet.format.setForeground(QColor(Qt::transparent));
                selections.append(bullet);
            }
        }
        tl->draw(painter, origin, selections, clip);

        if (style && style->bulletAt >= 0 && style->bulletAt < blen) {
            const int at = toLayout(style->bulletAt);
            const QTextLine line = tl->lineForTextPosition(at);
            if (line.isValid()) {
                // The typed bullet's left edge: its leading edge in a
                // left-to-right run, its trailing edge in a right-to-left one.
                const qreal x = std::min(line.cursorToX(at, QTextLine::Leading), line.cursorToX(at, QTextLine::Trailing));
                painter->save();
                painter->setFont(style->bulletFont);
                painter->setPen(style->bulletColor);
                painter->drawText(QPointF(origin.x() + x, origin.y() + line.y() + line.ascent()),
                                  QString(QChar(0x2022)));
                painter->restore();
            }
        }

        const int cpos = context.cursorPosition;
        if (cpos >= bpos && cpos < bpos + blen) {
            // The caret in the accent colour, painted over the text (the
            // layout's own caret inverts what lies under it).
            const int at = toLayout(cpos - bpos);
            const QTextLine line = tl->lineForTextPosition(at);
            if (line.isValid()) {
                const qreal x = origin.x() + line.cursorToX(at);
                const QRectF caret(std::round(x), origin.y() + line.y(), cursorWidth, line.ascent() + line.descent());
                painter->fillRect(caret, context.palette.color(QPalette::Highlight));
            }
        }

        block = block.next();
        ++i;
    }
    painter->restore();
}

int ColumnDocumentLayout::layoutToDocument(const QTextBlock &block, int layoutPos) const
{
    const int bpos = block.position();
    const QTextLayout *tl = block.layout();
    if (!tl->preeditAreaText().isEmpty()) {
        const int at = tl->preeditAreaPosition();
        const int len = int(tl->preeditAreaText().size());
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
    // Where the line's text stands (a right-to-left line is aligned right).
    const QRectF text = line.naturalTextRect();
    if (accuracy == Qt::ExactHit && (local.x() < text.left() || local.x() > text.right()))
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
            const QRectF text = line.naturalTextRect();
            if (local.x() < text.left() || local.x() >= text.right())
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
