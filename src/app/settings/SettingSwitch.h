#pragma once

#include <QCheckBox>

// The on/off box of a setting: a 16 × 16 rounded square that takes clicks
// anywhere in the widget, drawn from the palette. Off, an outline in the
// secondary colour that stands out from the panel in both schemes; on,
// filled with the accent colour and a check mark. Faded while disabled.
class SettingSwitch : public QCheckBox
{
    Q_OBJECT
public:
    static constexpr int side = 16;

    using QCheckBox::QCheckBox;

    QSize sizeHint() const override { return {side + 4, side + 4}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent *event) override;
};
