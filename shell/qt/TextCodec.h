// How the editor turns a file's bytes into text and back: UTF-8 when the
// bytes are valid UTF-8, else Latin-1, so that every byte of a file comes
// back unchanged on save.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace tarvik {

/// The text of `bytes`; `latin1` tells that they were not valid UTF-8.
inline QString decodeText(const std::string& bytes, bool& latin1)
{
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    latin1 = text.toUtf8() != QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    if (latin1)
        text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return text;
}

/// The bytes of `text` as the file had them: Latin-1 for a Latin-1 file as
/// long as every character fits, else UTF-8.
inline QByteArray encodeText(const QString& text, bool latin1)
{
    bool wide = false;
    for (QChar c : text)
        if (c.unicode() > 0xFF) {
            wide = true;
            break;
        }
    return latin1 && !wide ? text.toLatin1() : text.toUtf8();
}

} // namespace tarvik
