/*
 * Exercises the shared NotificationCenter, whose observe call registers a handler under a name and
 * returns a Token. post then calls every handler registered for that name, passing an optional
 * QVariantMap. Ending a token, by leaving its scope, moving from it or calling reset, unregisters
 * its handler. The tests check this in each of those ways, including while a delivery is in
 * progress. Each test uses its own name on the one shared instance.
 */
#include "platform/NotificationCenter.h"

#include <QTest>

#include <optional>

class TestNotificationCenter : public QObject
{
    Q_OBJECT
private slots:
    void deliversToObserversInOrder()
    {
        auto &center = NotificationCenter::shared();
        QStringList calls;
        // Only handlers registered under the posted name run, so the "other" handler adds nothing.
        // Handler a reads the "k" entry of the info map.
        auto a = center.observe(QStringLiteral("n"), [&](const QVariantMap &info) { calls << QStringLiteral("a") + info.value("k").toString(); });
        auto b = center.observe(QStringLiteral("n"), [&](const QVariantMap &) { calls << QStringLiteral("b"); });
        auto other = center.observe(QStringLiteral("other"), [&](const QVariantMap &) { calls << QStringLiteral("x"); });
        center.post(QStringLiteral("n"), {{QStringLiteral("k"), 1}});
        // Handlers run in the order they were registered: a, then b.
        QCOMPARE(calls, (QStringList{QStringLiteral("a1"), QStringLiteral("b")}));
    }

    void tokenEndsObservation()
    {
        auto &center = NotificationCenter::shared();
        int count = 0;
        {
            auto token = center.observe(QStringLiteral("t"), [&](const QVariantMap &) { ++count; });
            center.post(QStringLiteral("t"));
            QCOMPARE(center.observerCount(QStringLiteral("t")), 1);
        }
        // The token was destroyed at the end of the scope, so this post reaches no handler and
        // observerCount drops to 0.
        center.post(QStringLiteral("t"));
        QCOMPARE(count, 1);
        QCOMPARE(center.observerCount(QStringLiteral("t")), 0);

        NotificationCenter::Token moved = center.observe(QStringLiteral("t"), [&](const QVariantMap &) { ++count; });
        // After the move, moved is inactive and target holds the single registration. The post
        // therefore raises count by exactly one, to 2.
        NotificationCenter::Token target = std::move(moved);
        QVERIFY(!moved.isActive());
        center.post(QStringLiteral("t"));
        QCOMPARE(count, 2);
    }

    void observerRemovedDuringDeliveryIsSkipped()
    {
        auto &center = NotificationCenter::shared();
        std::optional<NotificationCenter::Token> second;
        int secondCalls = 0;
        int firstCalls = 0;
        auto first = center.observe(QStringLiteral("r"), [&](const QVariantMap &) {
            ++firstCalls;
            // Resetting the optional destroys the second token while the post is still delivering
            // to this name's handlers.
            second.reset();
        });
        second = center.observe(QStringLiteral("r"), [&](const QVariantMap &) { ++secondCalls; });
        center.post(QStringLiteral("r"));
        QCOMPARE(firstCalls, 1);
        // The second handler was registered when the post began, yet it does not run once its
        // token has ended.
        QCOMPARE(secondCalls, 0);
    }

    void handlerMayEndItsOwnObservation()
    {
        auto &center = NotificationCenter::shared();
        int calls = 0;
        // The token is default-constructed first, so the handler can reset it by reference from
        // inside its own call.
        NotificationCenter::Token self;
        self = center.observe(QStringLiteral("s"), [&](const QVariantMap &) {
            ++calls;
            self.reset();
        });
        center.post(QStringLiteral("s"));
        center.post(QStringLiteral("s"));
        // Only the first post reaches the handler; the second finds it unregistered.
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
