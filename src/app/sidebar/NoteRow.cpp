/*
 * Builds, measures and paints one sidebar note card and gives it a context menu. Both fonts derive
 * from a base font: a demi-bold title and a caption 1.5 points smaller. height() adds the padding,
 * both line heights and the line spacing, and paint() lays the two text lines out with the same
 * fonts and spacing, so a measured row fits what is drawn. The card's colour depends on selection
 * and, when unselected, on whether the palette's window colour is dark or light.
 */
#include "app/sidebar/NoteRow.h"

#include "text/RelativeTime.h"
#include "app/common/RoleMenu.h"
#include "app/common/Symbols.h"
#include "export/ExportService.h"
#include "notes/storage/FileStorageService.h"
#include "platform/DesktopOpener.h"

#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

void NoteRow::revealInFinder() const
{
    // The path is the note's filename joined onto the storage service's notes folder.
    DesktopOpener::revealFiles({QDir(FileStorageService::shared().notesDirectory()).filePath(note.filename)});
}

QMenu *NoteRow::contextMenu(QWidget *parent) const
{
    auto *menu = new RoleMenu(parent);
    // Without a parent the icons fall back to black ink and the destructive colour to one taken
    // from a default palette.
    const QColor ink = parent ? parent->palette().color(QPalette::WindowText) : QColor(Qt::black);
    // Each action's lambda holds this copy by value, so the menu keeps working after the row
    // object it was built from is gone.
    NoteRow row = *this;
    menu->addAction(Symbols::icon(QStringLiteral("folder"), ink), QStringLiteral("Open Containing Folder"),
                    [row] { row.revealInFinder(); });
    menu->addAction(Symbols::icon(QStringLiteral("square.and.arrow.up"), ink), QStringLiteral("Export…"),
                    [row] { ExportService::exportNote(row.note); });
    menu->addSeparator();
    const QPalette palette = parent ? parent->palette() : QPalette();
    QAction *trash = menu->addAction(Symbols::icon(QStringLiteral("trash"), RoleMenu::destructiveColour(palette)),
                                     QStringLiteral("Move to Trash"), [row] {
                                         // An empty onDelete makes Move to Trash do nothing.
                                         if (row.onDelete)
                                             row.onDelete();
                                     });
    RoleMenu::markDestructive(trash);
    return menu;
}

QColor NoteRow::thinMaterial(const QPalette &palette)
{
    // The base colour tinted by the window colour. Opaque: an item view's
    // viewport does not always have the backdrop beneath it, and without a
    // compositor translucent pixels show black.
    const QColor base = palette.color(QPalette::Base);
    const QColor window = palette.color(QPalette::Window);
    // A window lightness under 128 counts as a dark scheme.
    if (window.lightness() < 128)
        return window.lighter(125); // dark scheme: a shade lighter than the window
    // Light scheme: per channel 72 % base and 28 % window; for example base 1.0 and window 0.9
    // give 0.72 + 0.252 = 0.972.
    return QColor::fromRgbF(base.redF() * 0.72 + window.redF() * 0.28, base.greenF() * 0.72 + window.greenF() * 0.28,
                            base.blueF() * 0.72 + window.blueF() * 0.28);
}

QFont NoteRow::titleFont(const QFont &base)
{
    QFont f = base;
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont NoteRow::captionFont(const QFont &base)
{
    QFont f = base;
    // One and a half points smaller but never below 8; a 9-point base gives 8 rather than 7.5.
    f.setPointSizeF(std::max(8.0, base.pointSizeF() - 1.5));
    return f;
}

int NoteRow::height(const QFont &base)
{
    return verticalPadding * 2 + QFontMetrics(titleFont(base)).height() + lineSpacing
        + QFontMetrics(captionFont(base)).height();
}

void NoteRow::paint(QPainter *p, const QRect &rect, const QPalette &palette, const QFont &base,
                    const QDateTime &now) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Half-pixel insets put the antialiased edges on pixel centres, and the extra pixel at the
    // bottom leaves room for the shadow's 1 px downward shift.
    const QRectF card = QRectF(rect).adjusted(0.5, 0.5, -0.5, -1.5);
    // Shadow: black at 8 % opacity, blurred ~3 px, 1 px down.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, 1).adjusted(-i * 0.5, -i * 0.5 + 0.5, i * 0.5, i * 0.5),
                              radius + i * 0.5, radius + i * 0.5);
        p->fillPath(shadow, QColor(0, 0, 0, int(255 * 0.08 / 3)));
    }
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    const QColor fill = isSelected ? palette.color(QPalette::Highlight) : thinMaterial(palette);
    p->fillPath(path, fill);

    // The text area is the card rect minus 12 px at each side and 10 px at top and bottom,
    // matching what height() reserves.
    const QRect content = rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QFont tf = titleFont(base);
    const QFont cf = captionFont(base);
    const int titleHeight = QFontMetrics(tf).height();
    p->setFont(tf);
    p->setPen(isSelected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::WindowText));
    // The title is cut with an ellipsis to the content width, so it stays on one line.
    p->drawText(QRect(content.left(), content.top(), content.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(tf).elidedText(title, Qt::ElideRight, content.width()));
    p->setFont(cf);
    QColor secondary = palette.color(QPalette::PlaceholderText);
    if (isSelected)
        secondary = palette.color(QPalette::HighlightedText);
    // Selected rows draw the caption in the highlighted text colour at 70 % opacity; others use
    // the placeholder colour.
    if (isSelected)
        secondary.setAlphaF(0.7);
    p->setPen(secondary);
    p->drawText(QRect(content.left(), content.top() + titleHeight + lineSpacing, content.width(),
                      QFontMetrics(cf).height()),
                Qt::AlignLeft | Qt::AlignVCenter, RelativeTime::text(note.modifiedAt, now));
    // Restoring undoes the antialiasing hint, font and pen set above, leaving the caller's painter
    // as it was.
    p->restore();
}
