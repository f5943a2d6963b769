// Quitting while a generation's answer is still queued for the main thread
// must not hang: the application's destructor drops that queued answer, and
// with it the last owner of the generation task.
#include "ScriptedContainer.h"

#include "suggestions/QwenEngine.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    {
        QCoreApplication app(argc, argv);
        QwenEngine engine;
        auto container = std::make_shared<ScriptedContainer>(
            QList<ScriptedContainer::Script>{{{}, {ScriptedContainer::chunk("fine words")}}});
        engine.setContainer(container);
        auto request = engine.suggest(QStringLiteral("Draft "), 0.3f);
        if (!container->waitForGenerations(1)) {
            std::fprintf(stderr, "FAIL: the generation did not start\n");
            return 1;
        }
        // Let the worker read, release the stream and queue its answer.
        while (container->openStreams() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine.unload();
        request.reset();
        // The engine goes first, the application last, with the answer still queued.
    }
    std::puts("PASS: quit with a queued answer");
    return 0;
}
