#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

// The content of the "Keyboard Shortcuts" window: one row per shortcut, the
// keys in a monospaced secondary colour, then what they do. Fixed at its
// ideal size.
class ShortcutsView : public QWidget
{
    Q_OBJECT
public:
    using Row = QPair<QString, QString>; // keys, description

    // The eight rows, keys written as this desktop writes them.
    static QList<Row> defaultRows();

    explicit ShortcutsView(QList<Row> rows = defaultRows(), QWidget *parent = nullptr);
    QList<Row> rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};
