#pragma once

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QRegion>
#include <QTextBlockUserData>
#include <QTextCharFormat>
#include <QTextLayout>

#include <functional>
#include <vector>

// How one paragraph looks: kept beside its text as block user data and read
// only when the paragraph is laid out and drawn. Nothing here is a document
// format, so styling never enters the undo stack, never marks the document
// modified and never changes a character.
struct BlockStyle : public QTextBlockUserData {
    QList<QTextLayout::FormatRange> formats; // paragraph-relative, sorted by start
    qreal lineSpacing = 6;
    qreal spaceBefore = 0;
    qreal headIndent = 0;   // wrapped lines start this far in from the side the first starts at
    // Which way the paragraph reads; a right-to-left one starts at the
    // column's right edge, and its hanging indent is taken on that side.
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int bulletAt = -1;      // paragraph position of a typed bullet drawn as "•"
    QFont bulletFont;
    QColor bulletColor;
    quint64 generation = 0; // the styling pass that produced it
};

// The editor's layout of its document: one column of paragraphs, each laid
// out with its BlockStyle (line spacing, space before, hanging indent, the
// formats a syntax highlighter would give it), a "•" drawn in place of a
// styled bullet, and ghost text shown as the layout's pre-edit text, which
// never enters the document.
//
// Paragraphs are laid out lazily: only those that are drawn, hit or asked
// for get a real layout; the others carry an estimated height. A keystroke
// therefore lays out only the paragraph it changed, whatever the size of
// the note, and opening a long note lays out one screenful.
class ColumnDocumentLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT
public:
    explicit ColumnDocumentLayout(QTextDocument *document);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // The text container's inset inside the view (horizontal on both
    // sides, vertical above and below the text).
    void setTextInset(qreal horizontal, qreal vertical);
    qreal horizontalInset() const { return m_insetX; }
    qreal verticalInset() const { return m_insetY; }
    // The text fades out over `top` pixels at the top of the view and
    // `bottom` pixels at its bottom edge.
    void setFade(qreal top, qreal bottom, qreal viewportHeight);
    qreal fadeTop() const { return m_fadeTop; }
    qreal fadeBottom() const { return m_fadeBottom; }
    // Extra room above and below the text inside the scrolled area.
    void setContentInsets(qreal top, qreal bottom);
    qreal topContentInset() const { return m_topInset; }
    qreal bottomContentInset() const { return m_bottomInset; }
    // Lays out the paragraphs between two heights of the document that are
    // still estimated, so that what lies there has its real height.
    void layOutBetween(qreal top, qreal bottom) const;

    // Called before a paragraph is laid out, so that styling can be brought
    // up to date lazily (see needsStyle).
    void setStyleProvider(std::function<void(const QTextBlock &)> provider) { m_styleProvider = std::move(provider); }
    // The paragraph's style was replaced: lay it out again and repaint.
    void styleChanged(const QTextBlock &block);
    // Every paragraph must be styled again before it is next laid out.
    void invalidateAll();

    // Ghost text: shown after `position` (a document position), never part
    // of the document.
    void setGhost(int position, const QString &text, const QTextCharFormat &format);
    void clearGhost();
    bool hasGhost() const { return m_ghostPos >= 0; }
    int ghostPosition() const { return m_ghostPos; }
    QString ghostText() const { return m_ghostText; }
    QTextCharFormat ghostFormat() const { return m_ghostFormat; }

    // The character under a point (not the nearest caret position), or -1.
    int characterAt(const QPointF &point) const;
    // How many paragraph layouts were computed since the last reset (for
    // measurements: a keystroke must not grow it with the document).
    int layoutsComputed() const { return m_layoutsComputed; }
    void resetLayoutsComputed() { m_layoutsComputed = 0; }

    // The formats a paragraph is drawn with, ghost excluded (paragraph
    // positions). Lays the paragraph out first, so it is current.
    QList<QTextLayout::FormatRange> formatsFor(const QTextBlock &block) const;

signals:
    // Every change the document reports to its layout: edits (before the
    // document's contentsChanged) and the wider ranges Qt reports after a
    // layout gave a paragraph its formats. Listeners must compare texts to
    // find what really changed (RawTextMirror does).
    void documentRangeChanged(int from, int charsRemoved, int charsAdded);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    struct Geometry {
        qreal height = 0;
        bool laidOut = false;
    };

    qreal columnWidth() const;
    qreal contentTop() const { return m_topInset + m_insetY; }
    void resetAll() const;
    void ensureLaidOut(const QTextBlock &block) const;
    void layoutBlock(const QTextBlock &block) const;
    qreal estimatedHeight(const QTextBlock &block, const QFontMetricsF &metrics) const;
    void ensureTops() const;
    int blockIndexAtY(qreal y) const;
    qreal totalHeight() const;
    void noteSizeChange() const;
    int layoutToDocument(const QTextBlock &block, int layoutPos) const;
    // Repaints owed to paragraphs whose text or style changed, settled
    // once the change is complete (a keystroke restyles a paragraph more
    // than once): a paragraph whose height stayed is repainted where it
    // stands, one whose height changed from its top to the end of the view.
    void noteRepaint(int index, qreal heightShown) const;
    void noteRepaintBelow(int index) const;
    void flushRepaint();
    bool paintReachesEndFrom(int index) const;
    void flushFormatChange(const QTextBlock &block) const;
    void drawFaded(QPainter *painter, const PaintContext &context, const QRectF &clip);
    void drawBlocks(QPainter *painter, const PaintContext &context, const QRectF &clip);

    std::function<void(const QTextBlock &)> m_styleProvider;
    mutable std::vector<Geometry> m_geometry;
    mutable std::vector<qreal> m_tops; // m_tops[i]: top of paragraph i below contentTop
    mutable int m_validTops = 0;        // m_tops[0..m_validTops] are valid
    mutable qreal m_lastTotal = -1;
    mutable bool m_sizeSignalQueued = false;
    mutable int m_layoutsComputed = 0;
    mutable int m_flushingBlock = -1;
    mutable std::vector<std::pair<int, qreal>> m_repaintBlocks; // paragraph, height it is shown with
    mutable int m_repaintBelow = -1;
    mutable bool m_repaintQueued = false;
    mutable bool m_settlingRepaint = false;
    // While drawing: what the paint covers, in document coordinates, and
    // the top of the view.
    bool m_drawing = false;
    QRegion m_paintRegion;
    qreal m_paintViewTop = 0;
    qreal m_insetX = 40;
    qreal m_insetY = 12;
    qreal m_topInset = 0;
    qreal m_bottomInset = 0;
    qreal m_fadeTop = 0;
    qreal m_fadeBottom = 0;
    qreal m_viewportHeight = 0;
    int m_ghostPos = -1;
    QString m_ghostText;
    QTextCharFormat m_ghostFormat;
};
