#pragma once

#include "notes/storage/FolderCaseDecision.h"
#include "platform/Installed.h"

#include <functional>
#include <utility>

// Decides, while it lives, whether the folders that `decide` answers for
// ignore letter case (it returns no value for the others, which are asked
// as usual). Construct it before the code under test starts any thread that
// may ask.
class ScriptedFolderCase : public FolderCaseDecision
{
public:
    using Decide = std::function<std::optional<bool>(const QString &folder)>;

    explicit ScriptedFolderCase(Decide decide)
        : m_decide(std::move(decide))
    {
        Installed<const FolderCaseDecision>::install(this);
    }

    std::optional<bool> ignoresCase(const QString &folder) const override { return m_decide(folder); }

private:
    Decide m_decide;
};
