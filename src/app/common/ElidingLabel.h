#pragma once

#include <QLabel>

// A one-line label that gives way when its row is short of room: it can be
// laid out narrower than its text, which it then draws shortened with "…"
// at the end or in the middle, as the owner chose. text() keeps the whole
// text, which is plain text, shown as it stands even when it looks like
// markup.
class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidingLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    // The text as drawn at the label's present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode m_mode;
};
