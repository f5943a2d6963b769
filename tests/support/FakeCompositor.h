#pragma once

// Stands in for the desktop's compositor: installed while it lives, it
// plays a desktop without a compositor, one that composites without
// blurring, or one that blurs behind windows, and can start or stop either
// while the test runs.
#include "platform/Compositor.h"

#include <QWindow>

class FakeCompositor : public Compositor
{
public:
    enum class Desktop { NoCompositor, NoBlur, Blur };

    explicit FakeCompositor(Desktop desktop) : m_desktop(desktop) { Compositor::setCurrent(this); }

    bool isCompositing() const override { return m_desktop != Desktop::NoCompositor; }
    bool blursBehindWindows() const override { return m_desktop == Desktop::Blur; }
    // Like an X11 desktop: a compositor that blurs may start at any time.
    bool blurMayAppear() const override { return true; }
    bool setBlurBehind(QWindow *window, bool on) override
    {
        if (!window)
            return false;
        m_blurRequested = on && blursBehindWindows();
        return m_blurRequested == on;
    }

    bool blurRequested() const { return m_blurRequested; }

    // The compositor or its blur starts or stops.
    void become(Desktop desktop)
    {
        m_desktop = desktop;
        emit changed();
    }

private:
    Desktop m_desktop;
    bool m_blurRequested = false;
};
