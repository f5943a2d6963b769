#pragma once

#include <QRect>
#include <QWidget>

class QScreen;
class TypefacePicker;

// The popup that holds the footer's typeface picker: as large as the
// picker asks, above the footer's button and inside the screen, its list
// shortened on a screen too short for it. It closes (and deletes itself) on
// "Done" or a click outside it; that click is not replayed, so a second
// click on the footer button closes the picker instead of reopening it.
class PickerPopup : public QWidget
{
    Q_OBJECT
public:
    explicit PickerPopup(QWidget *parent);

    TypefacePicker *picker() const { return m_picker; }

    // Above the button (global rectangle), its right edge on the button's,
    // and always inside the screen's available area; kept so whenever the
    // panel's size changes.
    void placeAbove(const QRect &button);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const QScreen *screenOfButton() const;
    // A screen too short for the whole panel takes the difference from its
    // list.
    void fitToScreen();
    void place();

    TypefacePicker *m_picker;
    QRect m_button;
};
