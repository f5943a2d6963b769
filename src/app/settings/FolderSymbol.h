#pragma once

#include <QWidget>

// The symbol of the view shown when the notes folder is missing: a folder
// outline with a question-mark badge, drawn in the accent colour at the
// size of a 34-point glyph (its size is fixed from the font). Colours come
// from the palette at paint time, so it follows a change of scheme.
class FolderSymbol : public QWidget
{
    Q_OBJECT
public:
    explicit FolderSymbol(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
