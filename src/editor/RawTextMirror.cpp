#include "editor/RawTextMirror.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

} // namespace

QString RawTextMirror::terminatorText(Terminator t)
{
    switch (t) {
    case LF: return QStringLiteral("\n");
    case CRLF: return QStringLiteral("\r\n");
    case CR: return QStringLiteral("\r");
    case ParagraphSeparator: return QString(QChar(QChar::ParagraphSeparator));
    case FrameStart: return QString(QChar(kFrameStart));
    case FrameEnd: return QString(QChar(kFrameEnd));
    }
    return QStringLiteral("\n");
}

void RawTextMirror::reset(const QString &raw, const QTextDocument &document)
{
    m_raw = raw;
    m_terminators.clear();
    m_default = LF;
    bool haveDefault = false;
    // The same split as QTextCursor::insertText.
    const int n = int(raw.size());
    for (int i = 0; i < n; ++i) {
        const char16_t c = raw.at(i).unicode();
        Terminator t;
        if (c == u'\r' && i + 1 < n && raw.at(i + 1) == u'\n') {
            t = CRLF;
            ++i;
        } else if (c == u'\n') {
            t = LF;
        } else if (c == u'\r') {
            t = CR;
        } else if (c == QChar::ParagraphSeparator) {
            t = ParagraphSeparator;
        } else if (c == kFrameStart) {
            t = FrameStart;
        } else if (c == kFrameEnd) {
            t = FrameEnd;
        } else {
            continue;
        }
        if (!haveDefault && (t == LF || t == CRLF || t == CR)) {
            m_default = t;
            haveDefault = true;
        }
        m_terminators.push_back(t);
    }
    m_terminators.push_back(LF); // the last block's, unused
    if (int(m_terminators.size()) != document.blockCount()
        || int(m_raw.size()) != document.characterCount() - 1 + extraBefore(document.blockCount() - 1))
        rebuild(document);
}

void RawTextMirror::rebuild(const QTextDocument &document)
{
    // The document split the text otherwise than expected: take its text
    // with the default terminator, the only safe reading left.
    m_terminators.assign(std::max(1, document.blockCount()), m_default);
    m_raw.clear();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        m_raw += b.text();
        if (b.next().isValid())
            m_raw += terminatorText(m_default);
    }
}

void RawTextMirror::keepBreaksApart(const QTextDocument &document, int fromBlock, int toBlock)
{
    // A line ending in "\r" followed by an empty line ending in "\n" would
    // be written as "\r\n", which reads back as one line break: the empty
    // line would be lost. Such a "\r" becomes "\r\n".
    const int last = int(m_terminators.size()) - 2; // the last block's terminator is unused
    for (int i = std::max(0, fromBlock); i <= std::min(toBlock, last - 1); ++i) {
        if (m_terminators[size_t(i)] != CR || m_terminators[size_t(i) + 1] != LF)
            continue;
        const QTextBlock empty = document.findBlockByNumber(i + 1);
        if (!empty.isValid() || empty.length() != 1)
            continue;
        const int carriageReturn = empty.position() - 1 + extraBefore(i);
        if (carriageReturn < 0 || carriageReturn >= int(m_raw.size()) || m_raw.at(carriageReturn) != u'\r')
            continue;
        m_raw.insert(carriageReturn + 1, u'\n');
        m_terminators[size_t(i)] = CRLF;
    }
}

int RawTextMirror::extraBefore(int blockNumber) const
{
    const int upTo = std::clamp(blockNumber, 0, int(m_terminators.size()));
    return int(std::count(m_terminators.begin(), m_terminators.begin() + upTo, CRLF));
}

RawTextMirror::Change RawTextMirror::apply(const QTextDocument &document, int position, int charsRemoved,
                                           int charsAdded, const std::function<void()> &beforeChange)
{
    Q_UNUSED(charsRemoved);
    const auto aboutToChange = [&] {
        if (beforeChange)
            beforeChange();
    };
    const int n = document.blockCount();
    const int docLen = document.characterCount() - 1;
    const int pos = std::clamp(position, 0, docLen);
    const int addEnd = std::clamp(position + charsAdded, pos, docLen);
    const QTextBlock first = document.findBlock(pos);
    const QTextBlock last = document.findBlock(addEnd);
    const int f = first.blockNumber();
    const int l = last.blockNumber();
    const int oldN = int(m_terminators.size());
    const int oldL = l - (n - oldN);
    if (f < 0 || l < f || oldL < f || oldL >= oldN) {
        aboutToChange();
        rebuild(document);
        return {pos, addEnd - pos};
    }

    const int rawStart = pos + extraBefore(f);
    // The text after the reported range is untouched; its length in the
    // note's text gives where the replaced part ended.
    const int tailExtra = int(std::count(m_terminators.begin() + oldL, m_terminators.end() - 1, CRLF));
    const int tailRaw = (docLen - addEnd) + tailExtra;
    const int oldRawEnd = int(m_raw.size()) - tailRaw;
    if (oldRawEnd < rawStart) {
        aboutToChange();
        rebuild(document);
        return {pos, addEnd - pos};
    }

    // Qt may report more than what changed (a layout that gives a block its
    // formats widens the next reported change), so the old and new texts of
    // the range are compared: only line breaks in the part that really
    // changed are new, the others keep their terminators.
    QString oldDoc;
    std::vector<Terminator> oldKinds(m_terminators.begin() + f, m_terminators.begin() + oldL);
    {
        const QStringView raw = QStringView(m_raw).mid(rawStart, oldRawEnd - rawStart);
        oldDoc.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw.at(i);
            if (c == u'\r' && i + 1 < raw.size() && raw.at(i + 1) == u'\n') {
                ++i;
                oldDoc += QChar::ParagraphSeparator;
            } else if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == kFrameStart
                       || c == kFrameEnd) {
                oldDoc += QChar::ParagraphSeparator;
            } else {
                oldDoc += c;
            }
        }
    }
    QString newDoc;
    for (QTextBlock b = first; b.isValid() && b.blockNumber() <= l; b = b.next()) {
        const int bs = b.position();
        const int s = std::max(pos, bs) - bs;
        const int e = std::min(addEnd, bs + b.length() - 1) - bs;
        if (e > s)
            newDoc += QStringView(b.text()).mid(s, e - s);
        if (b.blockNumber() < l)
            newDoc += QChar::ParagraphSeparator;
    }

    const int oldLen = int(oldDoc.size());
    const int newLen = int(newDoc.size());
    if (oldDoc == newDoc && l == oldL)
        return {pos, 0, false};
    aboutToChange();
    // The common end is taken first: a line break typed at the end of a
    // line then counts as the new one, and the line's own terminator moves
    // on with the text after it.
    int suffix = 0;
    while (suffix < oldLen && suffix < newLen && oldDoc.at(oldLen - 1 - suffix) == newDoc.at(newLen - 1 - suffix))
        ++suffix;
    int prefix = 0;
    while (prefix < oldLen - suffix && prefix < newLen - suffix && oldDoc.at(prefix) == newDoc.at(prefix))
        ++prefix;
    const auto separators = [](QStringView v) { return int(v.count(QChar::ParagraphSeparator)); };
    const int keptBefore = separators(QStringView(oldDoc).left(prefix));
    const int keptAfter = separators(QStringView(oldDoc).right(suffix));
    const int added = separators(QStringView(newDoc).mid(prefix, newLen - prefix - suffix));

    std::vector<Terminator> kinds;
    kinds.reserve(size_t(keptBefore + added + keptAfter));
    kinds.insert(kinds.end(), oldKinds.begin(), oldKinds.begin() + keptBefore);
    kinds.insert(kinds.end(), size_t(added), m_default);
    kinds.insert(kinds.end(), oldKinds.end() - keptAfter, oldKinds.end());
    if (int(kinds.size()) != l - f) {
        rebuild(document);
        return {pos, addEnd - pos};
    }

    QString region;
    region.reserve(newLen + int(kinds.size()));
    size_t k = 0;
    for (const QChar c : std::as_const(newDoc)) {
        if (c == QChar::ParagraphSeparator)
            region += terminatorText(kinds[k++]);
        else
            region += c;
    }
    m_raw.replace(rawStart, oldRawEnd - rawStart, region);
    m_terminators.erase(m_terminators.begin() + f, m_terminators.begin() + oldL);
    m_terminators.insert(m_terminators.begin() + f, kinds.begin(), kinds.end());

    if (int(m_terminators.size()) != n) {
        rebuild(document);
        return {pos + prefix, newLen - prefix - suffix};
    }
    // Line endings that now meet may sit on either side of the region.
    keepBreaksApart(document, f - 1, f + int(kinds.size()) + 1);
    return {pos + prefix, newLen - prefix - suffix};
}

int RawTextMirror::rawPosition(const QTextDocument &document, int documentPosition) const
{
    const QTextBlock b = document.findBlock(documentPosition);
    if (!b.isValid())
        return int(m_raw.size());
    return documentPosition + extraBefore(b.blockNumber());
}

int RawTextMirror::documentPosition(int rawPosition) const
{
    const int end = std::clamp(rawPosition, 0, int(m_raw.size()));
    int pairs = 0;
    for (int i = 1; i < end; ++i)
        if (m_raw.at(i) == u'\n' && m_raw.at(i - 1) == u'\r')
            ++pairs;
    return end - pairs;
}
