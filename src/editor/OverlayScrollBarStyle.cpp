#include "editor/OverlayScrollBarStyle.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>

OverlayScrollBarStyle::OverlayScrollBarStyle()
    : QProxyStyle(nullptr)
{
}

void OverlayScrollBarStyle::apply(QScrollBar *bar)
{
    static QPointer<OverlayScrollBarStyle> shared;
    if (!shared) {
        shared = new OverlayScrollBarStyle;
        shared->setParent(qApp);
    }
    bar->setStyle(shared);
}

int OverlayScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                     QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
