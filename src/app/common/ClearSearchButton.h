#pragma once

#include <QToolButton>

// The "xmark.circle.fill" button at the end of a search box: just the
// symbol, no frame, and never taller than the symbol, so that showing it
// while a search is typed does not make the box grow. It takes no focus, so
// clicking it leaves the keyboard in the field. The owner sets the icon (its
// colour follows the palette) and what a click does.
class ClearSearchButton : public QToolButton
{
    Q_OBJECT
public:
    ClearSearchButton(int symbolSize, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
