#include "app/shell/AIStatusIndicator.h"

#include "suggestions/QwenEngine.h"

AIStatusIndicator::AIStatusIndicator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aiStatusIndicator"));
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden rather than merely empty, so the layout that stacks it above
    // the pill gives it no spacing either.
    hide();
    connect(&QwenEngine::shared(), &QwenEngine::stateChanged, this, [this] { updateGeometry(); });
}
