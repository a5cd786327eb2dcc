// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/PanelFeedModel.h"

namespace zorvik {

namespace {
QStringList idsOf(const QList<OddlarkDisplayItem>& items) {
    QStringList ids;
    for (const OddlarkDisplayItem& item : items)
        ids << item.id();
    return ids;
}
} // namespace

void PanelFeedModel::setItems(const QList<OddlarkDisplayItem>& items) {
    // An identical list emits nothing, so repeated reloads from the panel cause no view updates.
    if (items == items_)
        return;
    const int before = count();
    // Comparing ids in order decides between in-place updates and a reset: [a, b] becoming [a, b]
    // with a new mark on a updates row 0 only, while [a, b] becoming [b] resets.
    if (idsOf(items) == idsOf(items_)) {
        // The same entries: only marks or titles changed.
        for (int row = 0; row < count(); ++row) {
            if (items[row] == items_[row])
                continue;
            items_[row] = items[row];
            Q_EMIT dataChanged(index(row), index(row));
        }
        return;
    }
    // The feed holds two entries at most; a new set is simply a new list.
    beginResetModel();
    items_ = items;
    endResetModel();
    // countChanged is left out when a reset keeps the size, for instance when two entries are
    // replaced by two others.
    if (count() != before)
        Q_EMIT countChanged();
}

int PanelFeedModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant PanelFeedModel::data(const QModelIndex& index, int role) const {
    // The row check also guarantees that items_ is not empty, which the last() call for IsLastRole
    // needs.
    if (!index.isValid() || index.row() >= count())
        return {};
    const OddlarkDisplayItem& item = items_[index.row()];
    switch (role) {
    case EntryIdRole:
        return item.id();
    case Qt::DisplayRole:
    case TitleRole:
        return item.entry.title;
    case IsNewRole:
        return item.isNew;
    case AccessibleNameRole:
        return item.accessibilityLabel();
    case IsLastRole:
        return item.id() == items_.last().id();
    default:
        return {};
    }
}

QHash<int, QByteArray> PanelFeedModel::roleNames() const {
    return {{EntryIdRole, "entryId"},
            {TitleRole, "title"},
            {IsNewRole, "isNew"},
            {AccessibleNameRole, "accessibleName"},
            {IsLastRole, "isLast"}};
}

} // namespace zorvik
