#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The Help menu's actions: the product's web site, its "What’s New" page, the
// Keyboard Shortcuts window and a pre-filled feedback e-mail. The fixed
// addresses live here and nowhere else.
class HelpCommands
{
public:
    struct SystemVersion {
        int major = 0;
        int minor = 0;
        int patch = 0;
    };

    static QUrl websiteUrl();
    static QUrl whatsNewUrl();
    static QString feedbackAddress();

    // The running kernel's version, from a release text such as
    // "6.1.0-18-amd64" (leading numbers only; missing parts count as 0).
    static SystemVersion systemVersion(const QString &kernelRelease);
    static SystemVersion currentSystemVersion();

    // The "mailto" address of the feedback e-mail: subject
    // "Vellomar <version> feedback" and body
    // "Vellomar <version>, Linux <major>.<minor>.<patch>, Intel" plus two line
    // feeds, query-encoded. An empty version is written as "?". None when no
    // valid address can be formed.
    static std::optional<QUrl> feedbackUrl(const QString &version, SystemVersion system);

    // openWindow opens (or brings forward) the window with the given
    // identifier; the Help menu passes the application's own.
    explicit HelpCommands(std::function<void(const QString &)> openWindow = {});

    void openWebsite() const;
    void openWhatsNew() const;
    void showKeyboardShortcuts() const;
    // Builds the e-mail for this application's version and this system and
    // hands it to the desktop (the user's mail program). Silent on failure.
    void sendFeedback() const;

private:
    std::function<void(const QString &)> m_openWindow;
};
