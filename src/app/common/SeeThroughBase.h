#pragma once

class QWidget;

// Lets what lies behind a widget show through where its style would fill
// with the base colour. A palette role, not a style sheet: a widget with a
// style sheet keeps the colours it had when the sheet was applied, and would
// stay in the old scheme after a switch between light and dark.
class SeeThroughBase
{
public:
    static void apply(QWidget *widget);
};
