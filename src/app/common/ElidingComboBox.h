#pragma once

#include <QComboBox>

// A drop-down whose closed width is set by a number of characters, not by
// its entries, so a window that holds one keeps its layout whatever the
// entries are (the families a machine has installed, say). A current entry
// longer than the box is drawn shortened with "…"; the open list is as wide
// as its widest entry, within the screen, so every entry reads whole there.
class ElidingComboBox : public QComboBox
{
    Q_OBJECT
public:
    // characters: the closed box's width, in characters of its font.
    explicit ElidingComboBox(int characters, QWidget *parent = nullptr);

    // The current entry's text as drawn in the closed box.
    QString shownText() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString shownText(const QStyleOptionComboBox &option) const;
};
