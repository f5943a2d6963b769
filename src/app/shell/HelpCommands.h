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
    // The system a report comes from: the distribution's name and version
    // ("Debian GNU/Linux 12 (bookworm)") and the processor architecture
    // ("x86_64", "arm64").
    struct SystemDescription {
        QString name;
        QString architecture;
    };

    static QUrl websiteUrl();
    static QUrl whatsNewUrl();
    static QString feedbackAddress();

    // This machine: QSysInfo's product name and CPU architecture.
    static SystemDescription currentSystem();

    // The "mailto" address of the feedback e-mail: subject
    // "Vellomar <version> feedback" and body
    // "Vellomar <version>, <system name>, <architecture>" plus two line
    // feeds, query-encoded. An empty version, name or architecture is
    // written as "?". None when no valid address can be formed.
    static std::optional<QUrl> feedbackUrl(const QString &version, const SystemDescription &system);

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
