/*
 * Answers no folder itself, so FolderCase::of asks the folder; destruction uninstalls.
 */
#include "notes/storage/FolderCaseDecision.h"

#include "platform/Installed.h"

FolderCaseDecision::~FolderCaseDecision()
{
    Installed<const FolderCaseDecision>::forget(this);
}

std::optional<bool> FolderCaseDecision::ignoresCase(const QString &) const
{
    // No value means the folder is probed.
    return std::nullopt;
}
