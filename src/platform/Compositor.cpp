/*
 * Gives the plain Compositor answers: compositing only under a Wayland platform plugin, never
 * blur, and blur requests refused. current() hands out an installed implementation or a static
 * plain one.
 */
#include "platform/Compositor.h"

#include "platform/Installed.h"

#include <QGuiApplication>

Compositor::~Compositor()
{
    // Clears the installed pointer only if it is this one, so current() never hands out a
    // destroyed object.
    Installed<Compositor>::forget(this);
}

bool Compositor::isCompositing() const
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool Compositor::blursBehindWindows() const
{
    return false;
}

bool Compositor::blurMayAppear() const
{
    return blursBehindWindows();
}

bool Compositor::setBlurBehind(QWindow *, bool)
{
    return false;
}

Compositor &Compositor::current()
{
    static Compositor plain;
    return Installed<Compositor>::current(plain);
}

void Compositor::setCurrent(Compositor *compositor)
{
    Installed<Compositor>::install(compositor);
}
