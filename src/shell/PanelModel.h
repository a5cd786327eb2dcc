#pragma once

#include "AppDelegate.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace zorvik {

// One row of the panel: what it shows and whether it can be used. The QML only lays rows out.
struct PanelRow {
    QString id;   // names the action activate() runs
    QString kind; // "switch"
    QString title;
    QString symbol; // system symbol name; the QML maps it to an icon
    bool on = false;
    QString subtitle; // empty when the row has none
    bool enabled = true;

    QVariantMap toVariant() const;
    bool operator==(const PanelRow&) const = default;
};

// The rules that decide each row's texts, on-state and enabling, read afresh from the shell and
// the store whenever the shell bumps panelRevision.
class PanelModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList quickSwitchRows READ quickSwitchRowsVariant NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool errorVisible READ errorVisible NOTIFY changed)

public:
    explicit PanelModel(AppDelegate& owner, QObject* parent = nullptr);

    QList<PanelRow> quickSwitchRows() const;
    QVariantList quickSwitchRowsVariant() const;
    QString errorText() const;
    bool errorVisible() const { return !errorText().isEmpty(); }

    // A control of row `id` was used (switch flipped in either direction, button pressed).
    Q_INVOKABLE void activate(const QString& id);
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void changed();

private:
    AppDelegate& owner_;
};

} // namespace zorvik
