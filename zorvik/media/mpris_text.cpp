#include "zorvik/media/mpris_text.h"

#include <QDBusArgument>
#include <QStringList>
#include <optional>

namespace zorvik {

namespace {

constexpr const char* kSeparator = " - ";

// A metadata value as text: a list of names (the form of xesam:artist) joined by ", ", a plain
// text as it is. Null for a missing key or a value of another type.
std::optional<QString> ValueText(const QVariantMap& metadata, const char* key) {
    const auto found = metadata.constFind(QString::fromLatin1(key));
    if (found == metadata.constEnd()) {
        return std::nullopt;
    }
    QVariant value = *found;
    if (value.canConvert<QDBusArgument>()) {
        value = qdbus_cast<QStringList>(value.value<QDBusArgument>());
    }
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    return std::nullopt;
}

}  // namespace

QString MprisTrackText(const QVariantMap& metadata, const QString& playerName) {
    QString text;
    for (const char* key : {"xesam:artist", "xesam:title", "xesam:album"}) {
        const std::optional<QString> value = ValueText(metadata, key);
        if (!value) {
            continue;
        }
        if (!text.isEmpty()) {
            text += QLatin1String(kSeparator);
        }
        text += *value;
    }
    if (!text.isEmpty()) {
        text += QLatin1String(kSeparator) + playerName;
    }
    return text;
}

}  // namespace zorvik
