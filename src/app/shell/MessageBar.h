#pragma once

#include <QWidget>

class QLabel;

// A warning shown in the window, above the text, for as long as its owner
// keeps it shown: a bold message and a line or two of detail, as plain
// text. It never takes the keyboard focus, so whatever is being typed goes
// on into the editor while it shows.
class MessageBar : public QWidget
{
    Q_OBJECT
public:
    explicit MessageBar(QWidget *parent = nullptr);

    // Shows the bar with this message and detail.
    void showMessage(const QString &message, const QString &detail);

    QString message() const;
    QString detail() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_message = nullptr;
    QLabel *m_detail = nullptr;
};
