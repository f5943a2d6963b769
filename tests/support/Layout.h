#pragma once

// Checks on laid-out windows, for tests that need every text and control a
// window places to be whole: drawn inside the window, given the room its
// text needs, and clear of its neighbours.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace Layout {

// Where a widget stands in its window.
inline QRect placeIn(const QWidget *window, const QWidget *widget)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The controls and texts of a window as the user meets them: labels,
// buttons, fields, sliders, lists; not their inner parts (a list's scroll
// bars, a field's own buttons).
inline QList<QWidget *> parts(QWidget *window)
{
    QList<QWidget *> found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->isWindow() || qobject_cast<QScrollBar *>(w))
            continue;
        const bool part = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)
            || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSlider *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractScrollArea *>(w);
        if (!part)
            continue;
        bool inner = false;
        for (QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget())
            inner |= qobject_cast<QAbstractScrollArea *>(up) || qobject_cast<QComboBox *>(up)
                || qobject_cast<QLineEdit *>(up);
        if (!inner)
            found << w;
    }
    return found;
}

// Whether the widget is placed by a layout of its parent (at any depth of
// nested layouts), rather than laid over the others by hand.
inline bool laidOut(const QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && laidOut(item->layout(), widget)))
            return true;
    }
    return false;
}

inline QString describe(const QWidget *window, const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (const auto *label = qobject_cast<const QLabel *>(w))
        name += QStringLiteral(" \"%1\"").arg(label->text().left(24));
    else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        name += QStringLiteral(" \"%1\"").arg(button->text().left(24));
    const QRect r = placeIn(window, w);
    return name + QStringLiteral(" at %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What is not whole in the window: a part outside the window or outside its
// parent, a text given less room than it needs (a wrapped text less height
// than it takes at its width), two parts on top of each other. Empty when
// everything is whole.
inline QStringList faults(QWidget *window)
{
    QStringList found;
    const QList<QWidget *> all = parts(window);
    for (QWidget *w : all) {
        const QRect r = placeIn(window, w);
        if (!window->rect().contains(r))
            found << QStringLiteral("outside the window: ") + describe(window, w);
        else if (w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry()))
            found << QStringLiteral("outside its parent: ") + describe(window, w);
        const auto *label = qobject_cast<const QLabel *>(w);
        // A size the widget was given outright stands for its hint, as in
        // any layout.
        QSize least = w->minimumSizeHint();
        if (w->minimumWidth() > 0)
            least.setWidth(w->minimumWidth());
        if (w->minimumHeight() > 0)
            least.setHeight(w->minimumHeight());
        if (label && label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (w->height() < needed)
                found << QStringLiteral("cut (needs %1 high): ").arg(needed) + describe(window, w);
        } else if (least.isValid() && (w->height() < least.height() || w->width() < least.width())) {
            found << QStringLiteral("cut (needs %1x%2): ").arg(least.width()).arg(least.height())
                    + describe(window, w);
        }
    }
    for (int i = 0; i < all.size(); ++i)
        for (int j = i + 1; j < all.size(); ++j)
            if (placeIn(window, all[i]).intersects(placeIn(window, all[j])))
                found << QStringLiteral("overlap: ") + describe(window, all[i]) + QStringLiteral(" and ")
                        + describe(window, all[j]);
    // Boxes of one layout that run into each other: a layout given less
    // room than its fixed parts need.
    QList<QWidget *> boxes = window->findChildren<QWidget *>();
    boxes.removeIf([window](QWidget *w) {
        return !w->isVisibleTo(window) || w->isWindow() || !w->parentWidget()
            || !laidOut(w->parentWidget()->layout(), w);
    });
    for (int i = 0; i < boxes.size(); ++i)
        for (int j = i + 1; j < boxes.size(); ++j)
            if (boxes[i]->parentWidget() == boxes[j]->parentWidget()
                && boxes[i]->geometry().intersects(boxes[j]->geometry()))
                found << QStringLiteral("overlap: ") + describe(window, boxes[i]) + QStringLiteral(" and ")
                        + describe(window, boxes[j]);
    return found;
}

} // namespace Layout
