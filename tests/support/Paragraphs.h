#pragma once

#include <QString>
#include <QStringList>

// Splits text at the paragraph ends the editor uses ("\n", "\r", "\r\n",
// U+2029), each paragraph keeping its terminator. Shared by the parser's
// tests and its benchmark, which feed the parser one paragraph at a time.
inline QStringList paragraphsOf(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        else if (c != u'\n' && c != u'\r' && c != QChar(0x2029))
            continue;
        out << text.mid(start, i + 1 - start);
        start = i + 1;
    }
    if (start < text.size())
        out << text.mid(start);
    return out;
}
