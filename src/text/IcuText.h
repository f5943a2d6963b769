#pragma once

#include <QByteArray>
#include <QStringView>

#include <unicode/ucol.h>

// Qt text handed to ICU's C interface.
class IcuText
{
public:
    // The text's UTF-16 for an ICU call; never null, as ICU rejects a null
    // pointer even with length 0.
    static const UChar *uchars(QStringView text);
    // A collator of `locale` (an ICU locale name) at `strength`, of ICU's
    // root collation when it has none for that locale; null when neither
    // opens. The caller closes it (ucol_close).
    static UCollator *openCollator(const QByteArray &locale, UCollationStrength strength);
};
