/*
 * Sets up a search-clear button sized exactly to its symbol, with no focus, frame, padding or
 * fill, and starts it hidden.
 */
#include "app/ClearSearchButton.h"

ClearSearchButton::ClearSearchButton(int symbolSize, QWidget *parent) : QToolButton(parent)
{
    setAccessibleName(QStringLiteral("Clear search"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setIconSize(QSize(symbolSize, symbolSize));
    setFixedSize(symbolSize, symbolSize);
    setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; margin: 0; background: transparent; }"));
    setVisible(false);
}
