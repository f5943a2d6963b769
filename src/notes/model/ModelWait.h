#pragma once

class QObject;
class QTimer;

// The waits of the notes model (the debounced save and rename, the retry of
// failed saves, the folder pass).
class ModelWait
{
public:
    // A precise single-shot wait of `intervalMs`, a child of `model` named
    // `name`, so that whoever holds the model can find it and wait until it
    // is over. Precise: a coarse timer may end up to 5% early.
    static QTimer *make(QObject *model, int intervalMs, const char *name);
};
