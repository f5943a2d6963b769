#pragma once

#include <QString>

// The automatic gate's answer: either a suggestion may be asked for after a
// delay in seconds, or none now, with a fixed diagnostic reason that nothing shows.
class SuggestionGate
{
public:
    enum class Kind { delay, skip };

    static SuggestionGate delay(double seconds) { return SuggestionGate(Kind::delay, seconds, QString()); }
    static SuggestionGate skip(const QString &reason) { return SuggestionGate(Kind::skip, 0.0, reason); }

    Kind kind() const { return m_kind; }
    bool isDelay() const { return m_kind == Kind::delay; }
    bool isSkip() const { return m_kind == Kind::skip; }
    // The delay in seconds; 0 for a skip.
    double seconds() const { return m_seconds; }
    // The skip's reason; empty for a delay.
    QString reason() const { return m_reason; }

    friend bool operator==(const SuggestionGate &a, const SuggestionGate &b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        return a.m_kind == Kind::delay ? a.m_seconds == b.m_seconds : a.m_reason == b.m_reason;
    }

private:
    SuggestionGate(Kind kind, double seconds, const QString &reason)
        : m_kind(kind), m_seconds(seconds), m_reason(reason)
    {
    }

    Kind m_kind;
    double m_seconds;
    QString m_reason;
};

// Readable in test failures.
char *toString(const SuggestionGate &gate);
