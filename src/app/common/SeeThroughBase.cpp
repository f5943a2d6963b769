/*
 * Replaces the widget's Base brush with transparent and keeps the rest of its palette.
 */
#include "app/common/SeeThroughBase.h"

#include <QPalette>
#include <QWidget>

void SeeThroughBase::apply(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Base, Qt::transparent);
    widget->setPalette(palette);
}
