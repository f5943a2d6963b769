#pragma once

#include <QWidget>

// The rounded panel behind one section of the Settings window: filled with
// the base colour and ringed with a faint line of the text colour, both
// read from the palette at paint time so it follows a change of scheme.
// Its rows go in a layout the owner sets on it.
class SectionPanel : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
