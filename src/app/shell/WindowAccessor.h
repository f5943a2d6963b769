#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

// Sets up the window that hosts a view, one event-loop turn after the view
// was made (so it has been put into its window by then), holding the view
// weakly: given an alpha channel where the desktop may blur behind it, and
// sized once on the very first launch.
class WindowAccessor : public QObject
{
    Q_OBJECT
public:
    // Schedules configureWindow(view); the accessor is a child of the view.
    explicit WindowAccessor(QWidget *view);

    static void configureWindow(QWidget *view);

    // The first-launch rule: a frame wider than 1000 or taller than 1050
    // (strictly; the frame includes the title bar) becomes a content size of
    // 860 × 940; anything smaller is left alone.
    static std::optional<QSize> firstLaunchContentSize(const QSize &frame);
    static constexpr QSize firstLaunchSize{860, 940};

signals:
    void configured();

private:
    QPointer<QWidget> m_view;
};
