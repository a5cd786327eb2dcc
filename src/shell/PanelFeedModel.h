// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OddlarkController.h"

#include <QAbstractListModel>
#include <QList>

namespace zorvik {

// The feed's entries as list rows keyed by entry id: an entry that stays in the feed keeps its row
// (and the focus on it) while its mark or title changes in place.
class PanelFeedModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { EntryIdRole = Qt::UserRole + 1, TitleRole, IsNewRole, AccessibleNameRole, IsLastRole };

    using QAbstractListModel::QAbstractListModel;

    void setItems(const QList<OddlarkDisplayItem>& items);
    const QList<OddlarkDisplayItem>& items() const { return items_; }
    int count() const { return int(items_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<OddlarkDisplayItem> items_;
};

} // namespace zorvik
