#pragma once

#include <QPushButton>

// A push button with the room of a desktop's standard button around its
// text. The application style widens a button to a minimum width but gives
// a longer text only a few pixels at each side, so a label such as "Open
// Containing Folder" sat tight against its frame.
class StandardPushButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 14;

    explicit StandardPushButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
