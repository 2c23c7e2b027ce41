#pragma once
// The core keeps paths and texts as bytes; the windows show them as the
// platform's file names decode. Qt 6 on Linux takes file names as UTF-8 in
// any locale; the UTF-8 calls say so directly, and QFile::decodeName's
// general path is a hundred times slower on a long compile log.

#include <QString>

#include <string>

namespace ravelbox::qt {

inline QString fromBytes(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string toBytes(const QString& text) { return text.toStdString(); }

}  // namespace ravelbox::qt
