#pragma once

// What kind a font is, told from the font's own glyphs rather than from its
// name or from what fontconfig says of it. Fontconfig gives a family a
// "spacing" only when every glyph has one width, so monospaced families
// with a few wide or zero-width glyphs (Noto Sans Mono among them) are not
// fixed pitch to QFontInfo; and which family stands for "serif",
// "sans-serif" or "monospace" is each machine's own choice.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

namespace FontTraits {

// Whether the letters a text is made of all advance by one width: "i" as
// far as "W", and so on.
inline bool isMonospaced(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char('W'));
    for (const QChar c : QStringLiteral("iIlmM.0 ")) {
        if (!qFuzzyCompare(metrics.horizontalAdvance(c), width))
            return false;
    }
    return width > 0;
}

// The ink width of each row of a large small "l", from the top of the
// letter down. Antialiasing off: a pixel is ink or it is not.
inline QList<int> letterLRows(QFont font)
{
    font.setPixelSize(200);
    font.setStyleStrategy(QFont::NoAntialias);
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(100, 300, QStringLiteral("l"));
    }
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (left < 0)
                    left = x;
                right = x;
            }
        if (left >= 0)
            rows << right - left + 1;
    }
    return rows;
}

// Whether the font's letters end in serifs: the foot of an "l" (its
// bottom row) is well over half again as wide as its stem (at half its
// height). A sans-serif "l" is one bar, foot and stem alike; a serif "l"
// stands on a slab two to three stems wide. (The capital "I" will not do:
// some sans-serif families, Noto Sans among them, give it slabs to tell it
// from "l".)
inline bool hasSerifs(const QFont &font)
{
    const QList<int> rows = letterLRows(font);
    if (rows.size() < 20)
        return false;
    const int stem = rows.at(rows.size() / 2);
    const int foot = rows.at(rows.size() - 1 - rows.size() / 100);
    return foot * 2 > stem * 3;
}

} // namespace FontTraits
