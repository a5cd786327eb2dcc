#include "PanelModel.h"

namespace zorvik {

namespace {
const QString screenRowId = QStringLiteral("keepScreenOn");
const QString workingRowId = QStringLiteral("keepWorking");
} // namespace

QVariantMap PanelRow::toVariant() const {
    return {{QStringLiteral("id"), id},          {QStringLiteral("kind"), kind},
            {QStringLiteral("title"), title},    {QStringLiteral("symbol"), symbol},
            {QStringLiteral("on"), on},          {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("enabled"), enabled}};
}

PanelModel::PanelModel(AppDelegate& owner, QObject* parent) : QObject(parent), owner_(owner) {
    connect(&owner_, &AppDelegate::panelRevisionChanged, this, &PanelModel::changed);
}

QList<PanelRow> PanelModel::quickSwitchRows() const {
    const StateStore& store = owner_.store();
    const PowerAssertionManager& power = store.power();

    QString screenSubtitle;
    if (power.isDisplaySuspended())
        screenSubtitle = QStringLiteral("暫時離開期間已暫停");
    else if (store.hasCafePowerClaim(PowerMode::keepScreenOn))
        screenSubtitle = QStringLiteral("咖啡廳模式也正在使用");

    QString workingSubtitle = QStringLiteral("避免閒置系統睡眠，不保證任務完成");
    if (power.hasPrivacyBreakClaim())
        workingSubtitle = QStringLiteral("暫時離開也正在使用");
    else if (store.hasCafePowerClaim(PowerMode::keepWorking))
        workingSubtitle = QStringLiteral("咖啡廳模式也正在使用");

    return {
        {screenRowId, QStringLiteral("switch"), label(PowerMode::keepScreenOn), QStringLiteral("display"),
         store.isManualPowerEnabled(PowerMode::keepScreenOn), screenSubtitle, true},
        {workingRowId, QStringLiteral("switch"), label(PowerMode::keepWorking), QStringLiteral("bolt"),
         store.isManualPowerEnabled(PowerMode::keepWorking), workingSubtitle, true},
    };
}

QVariantList PanelModel::quickSwitchRowsVariant() const {
    QVariantList rows;
    for (const PanelRow& row : quickSwitchRows())
        rows << row.toVariant();
    return rows;
}

QString PanelModel::errorText() const {
    return owner_.store().lastError().value_or(QString());
}

void PanelModel::activate(const QString& id) {
    if (id == screenRowId)
        owner_.togglePower(PowerMode::keepScreenOn);
    else if (id == workingRowId)
        owner_.togglePower(PowerMode::keepWorking);
    else
        qWarning("Zorvik panel: no action for row %s", qPrintable(id));
}

void PanelModel::quit() {
    owner_.quitApp();
}

} // namespace zorvik
