#pragma once

#include <QProxyStyle>

// A style for a combo box that opens its menu as a list under the box, so
// that the menu's height follows the box's number of visible items instead
// of filling the screen around the current item. Everything else is the
// base style's.
class ListPopupStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes ownership of base.
    explicit ListPopupStyle(QStyle *base);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
