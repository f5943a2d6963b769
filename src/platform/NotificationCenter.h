#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>

// Process-wide named notifications. post() delivers synchronously, on the
// posting thread, to every observer of the name in the order they subscribed.
// observe() returns a Token; destroying or resetting it ends the observation
// (also from inside a handler that is running).
class NotificationCenter
{
public:
    using UserInfo = QVariantMap;
    using Handler = std::function<void(const UserInfo &)>;

    class Token
    {
    public:
        Token() = default;
        Token(Token &&other) noexcept;
        Token &operator=(Token &&other) noexcept;
        Token(const Token &) = delete;
        Token &operator=(const Token &) = delete;
        ~Token();
        void reset();
        bool isActive() const { return m_id != 0; }

    private:
        friend class NotificationCenter;
        explicit Token(std::uint64_t id) : m_id(id) {}
        std::uint64_t m_id = 0;
    };

    static NotificationCenter &shared();

    void post(const QString &name, const UserInfo &userInfo = {});
    [[nodiscard]] Token observe(const QString &name, Handler handler);
    int observerCount(const QString &name) const;

private:
    NotificationCenter() = default;
    void remove(std::uint64_t id);

    struct Entry {
        QString name;
        Handler handler;
    };
    std::map<std::uint64_t, Entry> m_entries;
    std::uint64_t m_nextId = 1;
};
