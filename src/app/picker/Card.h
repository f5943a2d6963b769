#pragma once

#include <QWidget>

// A rounded card of the typeface picker (the preview, the search field, the
// size row): filled with the text colour at a faint alpha, read from the
// palette at paint time so it reads on the light and the dark backdrop
// alike. The corner radius is fixed at construction; the content goes in a
// layout the owner sets on it.
class Card : public QWidget
{
    Q_OBJECT
public:
    explicit Card(int radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
};
