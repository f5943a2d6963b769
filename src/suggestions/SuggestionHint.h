#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QTimer;

// The transient one-line message of writing suggestions. The footer shows
// text() until it clears itself 2 s after the latest show(). Main thread only.
class SuggestionHint final : public QObject
{
    Q_OBJECT
public:
    static constexpr int clearDelayMs = 2000;

    explicit SuggestionHint(QObject *parent = nullptr);
    ~SuggestionHint() override;

    // The process-wide instance, created on first use.
    static SuggestionHint &shared();

    // The message on show, or none.
    std::optional<QString> text() const { return m_text; }

    // Shows message at once and restarts the 2 s after which the line clears.
    void show(const QString &message);

signals:
    // Only when text() differs from what it was.
    void textChanged();

private:
    void setText(const std::optional<QString> &text);

    std::optional<QString> m_text;
    QTimer *m_clearTimer = nullptr;
};
