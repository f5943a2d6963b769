#pragma once

#include <QWidget>

// The place above the glass pill for the suggestion engine's state. This
// build has no suggestion capability, so it shows nothing and takes no
// space, whatever "autocompleteEnabled" and the engine's state hold; it
// still follows the engine so a build with the capability only needs to
// draw something here.
class AIStatusIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit AIStatusIndicator(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};
