#pragma once

#include <QPushButton>

// One checkable segment of the theme picker ("Auto", "Light", "Dark"): at
// least 64 wide, drawn from the palette at paint time so it follows a
// change of scheme at once, the chosen one in the selection colour. The
// owner keeps the segments in a group and checks the one that matches.
class ThemeSegment : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int narrowest = 64;

    ThemeSegment(const QString &title, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
