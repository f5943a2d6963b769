#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

#include <algorithm>

// The clock of every animation in the test program while it lives: style
// animations (a scroll bar that fades out some time after the view last
// scrolled) and property animations advance only when the test lets time
// pass, never because the machine was slow between two steps of a test.
// Create one before the widgets it should govern.
class AnimationClock : public QAnimationDriver
{
public:
    explicit AnimationClock(QObject *parent = nullptr) : QAnimationDriver(parent) { install(); }
    ~AnimationClock() override { uninstall(); }

    qint64 elapsed() const override { return m_elapsed; }

    // Lets `ms` of animation time pass in frames of 16 ms, the events each
    // frame posts (repaints) delivered after it.
    void pass(int ms)
    {
        for (int done = 0; done < ms;) {
            const int frame = std::min(16, ms - done);
            m_elapsed += frame;
            done += frame;
            if (isRunning())
                advance();
            QCoreApplication::processEvents();
        }
    }

protected:
    // Animation time counts from the start of each run of animations, as
    // the animation framework expects of a driver.
    void start() override
    {
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsed = 0;
};
