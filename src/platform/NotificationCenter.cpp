#include "platform/NotificationCenter.h"

#include <vector>

NotificationCenter &NotificationCenter::shared()
{
    // Never destroyed, so tokens held by static objects can always unregister.
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

void NotificationCenter::post(const QString &name, const UserInfo &userInfo)
{
    // Snapshot the ids first: handlers may subscribe or unsubscribe while we
    // deliver. An observer removed during delivery is not called afterwards.
    std::vector<std::uint64_t> ids;
    for (const auto &[id, entry] : m_entries)
        if (entry.name == name)
            ids.push_back(id);
    for (std::uint64_t id : ids) {
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            continue;
        Handler handler = it->second.handler; // keep alive if the token dies inside
        handler(userInfo);
    }
}

NotificationCenter::Token NotificationCenter::observe(const QString &name, Handler handler)
{
    const std::uint64_t id = m_nextId++;
    m_entries.emplace(id, Entry{name, std::move(handler)});
    return Token(id);
}

int NotificationCenter::observerCount(const QString &name) const
{
    int n = 0;
    for (const auto &[id, entry] : m_entries)
        if (entry.name == name)
            ++n;
    return n;
}

void NotificationCenter::remove(std::uint64_t id)
{
    m_entries.erase(id);
}

NotificationCenter::Token::Token(Token &&other) noexcept : m_id(other.m_id)
{
    other.m_id = 0;
}

NotificationCenter::Token &NotificationCenter::Token::operator=(Token &&other) noexcept
{
    if (this != &other) {
        reset();
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

NotificationCenter::Token::~Token()
{
    reset();
}

void NotificationCenter::Token::reset()
{
    if (m_id != 0) {
        NotificationCenter::shared().remove(m_id);
        m_id = 0;
    }
}
