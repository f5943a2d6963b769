/*
 * Holds the Help menu's fixed web and mail addresses and builds the feedback mailto URL from the
 * application version and this system. The instance methods either hand a URL to DesktopOpener or
 * call the window opener given at construction.
 */
#include "app/shell/HelpCommands.h"

#include "platform/DesktopOpener.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUrlQuery>

QUrl HelpCommands::websiteUrl()
{
    return QUrl(QStringLiteral("https://vellomar.app"));
}

QUrl HelpCommands::whatsNewUrl()
{
    // Built by appending a path and a fragment to the website's string, so both share one host.
    return QUrl(websiteUrl().toString() + QStringLiteral("/download#whats-new"));
}

QString HelpCommands::feedbackAddress()
{
    return QStringLiteral("feedback@vellomar.app");
}

HelpCommands::SystemDescription HelpCommands::currentSystem()
{
    // The distribution names the system a Linux user runs (the kernel's
    // release does not), and the architecture the processor it runs on.
    return {QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture()};
}

std::optional<QUrl> HelpCommands::feedbackUrl(const QString &version, const SystemDescription &system)
{
    // An empty part shows as "?"; for example, an empty version gives the subject "… ? feedback".
    auto shown = [](const QString &text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    const QString subject = QStringLiteral("Vellomar %1 feedback").arg(shown(version));
    const QString body = QStringLiteral("Vellomar ") + shown(version) + QStringLiteral(", ") + shown(system.name)
        + QStringLiteral(", ") + shown(system.architecture) + QStringLiteral("\n\n");

    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(feedbackAddress());
    // Encode every character that would end or split a query value; the
    // mail program decodes them back.
    auto encode = [](const QString &value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    url.setQuery(QStringLiteral("subject=") + encode(subject) + QStringLiteral("&body=") + encode(body),
                 QUrl::StrictMode);
    // On an invalid URL sendFeedback opens nothing.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

HelpCommands::HelpCommands(std::function<void(const QString &)> openWindow)
    : m_openWindow(std::move(openWindow))
{
}

void HelpCommands::openWebsite() const
{
    DesktopOpener::openUrl(websiteUrl());
}

void HelpCommands::openWhatsNew() const
{
    DesktopOpener::openUrl(whatsNewUrl());
}

void HelpCommands::showKeyboardShortcuts() const
{
    // Built without an opener, this does nothing.
    if (m_openWindow)
        m_openWindow(QStringLiteral("shortcuts"));
}

void HelpCommands::sendFeedback() const
{
    const auto url = feedbackUrl(QCoreApplication::applicationVersion(), currentSystem());
    if (url)
        DesktopOpener::openUrl(*url);
}
