#pragma once
// The core keeps paths and texts as bytes; the windows show them as the
// platform's file names decode.

#include <QFile>
#include <QString>

#include <string>

namespace ravelbox::qt {

inline QString fromBytes(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
inline std::string toBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace ravelbox::qt
