/*
 * Builds the allowed layering from text and answers questions about it. read loads a file and
 * passes its text to parse. parse walks the lines in order, drops '#' comments and records each
 * area together with every area beneath it, directly or through others. Each lower area must
 * already be recorded, so its stored set is already complete and one pass is enough. Errors pile
 * up while parsing goes on past bad lines. mayUse, beneath and areaOf only query m_areas and
 * m_beneath.
 */
#include "LayerOrder.h"

#include <QFile>
#include <QRegularExpression>

LayerOrder LayerOrder::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LayerOrder order;
        order.m_errors.append({0, QStringLiteral("cannot read the order file: %1").arg(file.errorString())});
        return order;
    }
    return parse(QString::fromUtf8(file.readAll()));
}

LayerOrder LayerOrder::parse(const QString &text)
{
    LayerOrder order;
    // Slash-separated folder segments, such as "text" or "gui/widgets". A leading, trailing or
    // doubled slash fails.
    static const QRegularExpression areaName(QStringLiteral("^[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        QString line = lines.at(i);
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            order.m_errors.append({lineNumber, QStringLiteral("expected \"area: areas beneath it\"")});
            continue;
        }
        const QString area = line.left(colon).trimmed();
        if (!areaName.match(area).hasMatch()) {
            order.m_errors.append({lineNumber, QStringLiteral("\"%1\" is not a folder name").arg(area)});
            continue;
        }
        // A second declaration is reported and dropped whole, so the first one stands.
        if (order.m_beneath.contains(area)) {
            order.m_errors.append({lineNumber, QStringLiteral("%1 is declared twice").arg(area)});
            continue;
        }
        QSet<QString> beneath;
        const QStringList named = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &lower : named) {
            // Only areas on earlier lines are known here. This rejects a forward or self
            // reference, and that is what keeps the order free of cycles.
            if (!order.m_beneath.contains(lower)) {
                order.m_errors.append(
                    {lineNumber, QStringLiteral("%1 names %2 beneath it, which is not declared above it").arg(area, lower)});
                continue;
            }
            beneath.insert(lower);
            // The lower area's set is already transitive, so one union completes this one. With
            // "text: platform" then "storage: text", storage gets {text, platform}.
            beneath.unite(order.m_beneath.value(lower));
        }
        // The area is declared even if some of its named areas were rejected; only the accepted
        // ones lie beneath it.
        order.m_areas.append(area);
        order.m_lines.insert(area, lineNumber);
        order.m_beneath.insert(area, beneath);
    }
    return order;
}

bool LayerOrder::mayUse(const QString &user, const QString &used) const
{
    // An undeclared user gets an empty set, so it may use only itself.
    return user == used || m_beneath.value(user).contains(used);
}

QStringList LayerOrder::beneath(const QString &area) const
{
    QStringList result;
    const QSet<QString> lower = m_beneath.value(area);
    // Walking m_areas instead of the set gives declaration order, lowest first.
    for (const QString &candidate : m_areas) {
        if (lower.contains(candidate))
            result.append(candidate);
    }
    return result;
}

QString LayerOrder::areaOf(const QString &relativePath) const
{
    QString best;
    for (const QString &area : m_areas) {
        // The added slash keeps "text" from matching "textual/X.cpp". The longest match wins: with
        // "gui" and "gui/widgets", "gui/widgets/Button.cpp" maps to "gui/widgets". A path equal to
        // an area name matches nothing.
        if (relativePath.startsWith(area + QLatin1Char('/')) && area.size() > best.size())
            best = area;
    }
    return best;
}
