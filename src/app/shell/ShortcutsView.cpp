/*
 * Shows the keyboard shortcuts as a grid. defaultRows spells each key combination as the desktop
 * writes it and pairs it with a description. The constructor gives each row a grid row: the keys
 * in a fixed-pitch font at the widget's own point size in the secondary colour, then the
 * description. The widget's size is held to the layout's.
 */
#include "app/shell/ShortcutsView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>

// NativeText writes the modifiers as this platform shows them, so the rows read like the menus'
// shortcut texts.
static QString nativeKeys(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

QList<ShortcutsView::Row> ShortcutsView::defaultRows()
{
    return {
        {nativeKeys(QKeySequence(Qt::CTRL | Qt::Key_N)), QStringLiteral("New note")},
        {nativeKeys(QKeySequence(Qt::CTRL | Qt::Key_S)), QStringLiteral("Show or hide the sidebar")},
        {nativeKeys(QKeySequence(Qt::CTRL | Qt::Key_F)), QStringLiteral("Find in the note")},
        {nativeKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)), QStringLiteral("Search notes")},
        {nativeKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)), QStringLiteral("Export the note")},
        {nativeKeys(QKeySequence(Qt::Key_Tab)), QStringLiteral("Accept a suggestion")},
        {nativeKeys(QKeySequence(Qt::CTRL | Qt::Key_Space)), QStringLiteral("Ask for a suggestion")},
        {nativeKeys(QKeySequence(Qt::Key_Escape)), QStringLiteral("Dismiss a suggestion")},
    };
}

ShortcutsView::ShortcutsView(QList<Row> rows, QWidget *parent) : QWidget(parent), m_rows(std::move(rows))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(28, 28, 28, 28);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    // The widget takes exactly the layout's size and cannot be resized; it grows only with more
    // rows.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font can differ in size, so it takes the widget font's point size to
    // match the descriptions.
    mono.setPointSizeF(font().pointSizeF());
    // Row i of the list goes to grid row i, keys in column 0 and description in column 1; an empty
    // list leaves only the margins.
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *keys = new QLabel(m_rows.at(i).first, this);
        keys->setObjectName(QStringLiteral("shortcutKeys"));
        keys->setFont(mono);
        keys->setForegroundRole(QPalette::PlaceholderText); // the secondary text colour
        auto *description = new QLabel(m_rows.at(i).second, this);
        description->setObjectName(QStringLiteral("shortcutDescription"));
        grid->addWidget(keys, i, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(description, i, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
}
