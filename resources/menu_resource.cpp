/*
 * Turns a JSON description into a tree of QMenu objects and finds commands in such a tree by
 * number. BuildMenu checks the outer structure and lets AddItems fill each submenu recursively;
 * the first malformed item fails the whole build. AddItems stores a command's id as its action's
 * data, which is what FindMenuCommand compares.
 */
#include "resources/menu_resource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <memory>

namespace zorvik {

namespace {

bool AddItems(QMenu& menu, const QJsonArray& items) {
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        if (item.value(QLatin1String("separator")).toBool()) {
            menu.addSeparator();
            continue;
        }
        const QString text = item.value(QLatin1String("text")).toString();
        // An array entry that is not an object reads as an empty one, so it is refused here too.
        if (text.isEmpty())
            return false;
        if (item.contains(QLatin1String("items"))) {
            QMenu* submenu = menu.addMenu(text);
            if (!AddItems(*submenu, item.value(QLatin1String("items")).toArray()))
                return false;
            continue;
        }
        // A missing or non-numeric id becomes 0 and is refused; 65535 passes, 65536 does not.
        const int id = item.value(QLatin1String("id")).toInt(0);
        if (id <= 0 || id > 0xFFFF)
            return false;
        QAction* action = menu.addAction(text);
        action->setData(id);
        action->setCheckable(item.value(QLatin1String("checkable")).toBool());
        if (item.value(QLatin1String("default")).toBool()) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            menu.setDefaultAction(action);
        }
    }
    return true;
}

}  // namespace

QMenu* BuildMenu(const QByteArray& json, QWidget* parent) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    const QJsonArray menus = document.object().value(QLatin1String("menus")).toArray();
    if (menus.isEmpty())
        return nullptr;
    // Held here until complete, so that an early return deletes the partly filled menu instead of
    // leaving it with the parent.
    auto menu = std::make_unique<QMenu>(parent);
    for (const QJsonValue& value : menus) {
        const QJsonObject description = value.toObject();
        const QString title = description.value(QLatin1String("title")).toString();
        QMenu* submenu = menu->addMenu(title.isEmpty() ? QStringLiteral("-") : title);
        if (!AddItems(*submenu, description.value(QLatin1String("items")).toArray()))
            return nullptr;
    }
    return menu.release();
}

// Searches depth first, so the first of two equal ids wins. Separators are skipped because their
// unset data reads as 0 and would match a commandId of 0.
QAction* FindMenuCommand(const QMenu& menu, int commandId) {
    for (QAction* action : menu.actions()) {
        if (action->menu()) {
            if (QAction* found = FindMenuCommand(*action->menu(), commandId))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == commandId) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace zorvik
