#pragma once

#include "notes/storage/Note.h"

#include <QDateTime>
#include <QRect>
#include <QString>

#include <functional>

class QMenu;
class QColor;
class QPainter;
class QPalette;
class QFont;
class QWidget;

// One row of the sidebar: the note's title on one line over its live
// relative modification time, on a rounded card (radius 8) that takes the
// selection colour when the note is the current one, with a soft shadow.
// Rows are drawn by the sidebar's list as they scroll into view.
class NoteRow
{
public:
    static constexpr int radius = 8;
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 10;
    static constexpr int lineSpacing = 4;

    Note note;
    QString title;
    bool isSelected = false;
    std::function<void()> onSelect;
    std::function<void()> onDelete;

    // Shows the note's file selected in the file manager.
    void revealInFinder() const;
    // "Open Containing Folder", "Export…" (the export service with this note), a
    // divider, "Move to Trash".
    QMenu *contextMenu(QWidget *parent) const;

    // The thin material of a card: the rows' fill and the drag image's.
    static QColor thinMaterial(const QPalette &palette);
    static QFont titleFont(const QFont &base);
    static QFont captionFont(const QFont &base);
    static int height(const QFont &base);
    // Draws the card; the relative time is the one at `now`.
    void paint(QPainter *painter, const QRect &rect, const QPalette &palette, const QFont &base,
               const QDateTime &now) const;
};
