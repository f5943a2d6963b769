/*
 * Passes Qt text to ICU as a non-null UTF-16 pointer, and opens collators, retrying once with
 * ICU's root collation when the locale's open reports failure.
 */
#include "text/IcuText.h"

const UChar *IcuText::uchars(QStringView text)
{
    static const UChar empty = 0;
    return text.isEmpty() ? &empty : reinterpret_cast<const UChar *>(text.utf16());
}

UCollator *IcuText::openCollator(const QByteArray &locale, UCollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(locale.constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    if (collator)
        ucol_setStrength(collator, strength);
    return collator;
}
