/*
 * Carries out the Help menu's commands. The static functions build the fixed web addresses, parse
 * a kernel release into three numbers, and turn the application version and those numbers into a
 * mailto address with its subject and body in the query. The instance methods hand these addresses
 * to Desktop::current() to open, or pass a window identifier to the callback given at
 * construction. sendFeedback chains currentSystemVersion and feedbackUrl, and opens nothing when
 * no address comes back.
 */
#include "app/HelpCommands.h"

#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrlQuery>

QUrl HelpCommands::websiteUrl()
{
    return QUrl(QStringLiteral("https://vellomar.app"));
}

QUrl HelpCommands::whatsNewUrl()
{
    // Built by appending to the site address, so it always sits under websiteUrl().
    return QUrl(websiteUrl().toString() + QStringLiteral("/download#whats-new"));
}

QString HelpCommands::feedbackAddress()
{
    return QStringLiteral("feedback@vellomar.app");
}

HelpCommands::SystemVersion HelpCommands::systemVersion(const QString &kernelRelease)
{
    SystemVersion version;
    // Minor and patch are optional groups, so "5.15-rc2" matches with "5" and "15" and an empty
    // third capture.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto match = leading.match(kernelRelease.trimmed());
    // Text that does not start with a digit, such as an empty release, keeps all three parts at 0.
    if (!match.hasMatch())
        return version;
    // Written back in decimal without leading zeros by the caller.
    version.major = match.captured(1).toInt();
    // An empty capture converts to 0, so "6.1.0-18-amd64" gives 6, 1, 0 and "5.15" gives 5, 15, 0.
    version.minor = match.captured(2).toInt();
    version.patch = match.captured(3).toInt();
    return version;
}

HelpCommands::SystemVersion HelpCommands::currentSystemVersion()
{
    // QOperatingSystemVersion knows no Linux version; the kernel's release
    // (uname -r) is the running system's version here.
    return systemVersion(QSysInfo::kernelVersion());
}

std::optional<QUrl> HelpCommands::feedbackUrl(const QString &version, SystemVersion system)
{
    const QString shownVersion = version.isEmpty() ? QStringLiteral("?") : version;
    const QString subject = QStringLiteral("Vellomar %1 feedback").arg(shownVersion);
    const QString body = QStringLiteral("Vellomar %1, Linux %2.%3.%4, Intel\n\n")
                             .arg(shownVersion)
                             .arg(system.major)
                             .arg(system.minor)
                             .arg(system.patch);

    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(feedbackAddress());
    // Encode every character that would end or split a query value; the
    // mail program decodes them back.
    auto encode = [](const QString &value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    // StrictMode keeps the already percent-encoded text as given; the encoding turns the spaces,
    // line feeds, "&" and "=" of subject and body into escapes, so only the literal "&" separates
    // the two fields.
    url.setQuery(QStringLiteral("subject=") + encode(subject) + QStringLiteral("&body=") + encode(body),
                 QUrl::StrictMode);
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
    Desktop::current().openUrl(websiteUrl());
}

void HelpCommands::openWhatsNew() const
{
    Desktop::current().openUrl(whatsNewUrl());
}

void HelpCommands::showKeyboardShortcuts() const
{
    // Without a callback, the shortcuts command does nothing.
    if (m_openWindow)
        m_openWindow(QStringLiteral("shortcuts"));
}

void HelpCommands::sendFeedback() const
{
    const auto url = feedbackUrl(QCoreApplication::applicationVersion(), currentSystemVersion());
    if (url)
        Desktop::current().openUrl(*url);
}
