/*
 * Renders a gate as a C string allocated with new[], such as delay 0.4 or skip "reason".
 */
#include "suggestions/SuggestionGate.h"

#include <cstring>

char *toString(const SuggestionGate &gate)
{
    const QByteArray text = gate.isDelay()
        ? QByteArray("delay ") + QByteArray::number(gate.seconds())
        : QByteArray("skip \"") + gate.reason().toUtf8() + '"';
    // Copies size()+1 bytes so QByteArray's terminating null comes along.
    char *out = new char[text.size() + 1];
    std::memcpy(out, text.constData(), text.size() + 1);
    return out;
}
