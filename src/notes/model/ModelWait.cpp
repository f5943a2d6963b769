/*
 * Builds the model's waits as precise single-shot timers owned by the model, which callers start.
 */
#include "notes/model/ModelWait.h"

#include <QTimer>

QTimer *ModelWait::make(QObject *model, int intervalMs, const char *name)
{
    auto *timer = new QTimer(model);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    return timer;
}
