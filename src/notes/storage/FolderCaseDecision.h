#pragma once

#include <QString>

#include <optional>

// Whether a folder ignores letter case, where that is known without asking
// the folder itself (no value: ask the folder). This plain one knows nothing.
// FolderCase::of asks the one installed through
// Installed<const FolderCaseDecision> before it looks at the folder, so a
// folder on a disk that tells case apart can be given the behaviour of one
// that ignores it. One uninstalls itself when it goes away; install it before
// any other thread may ask, and let it go only once none does.
class FolderCaseDecision
{
public:
    virtual ~FolderCaseDecision();

    virtual std::optional<bool> ignoresCase(const QString &folder) const;
};
