#pragma once

#include "AssertionBackend.h"
#include "PowerMode.h"

#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace zorvik {

// Owns every keep-awake hold, one ledger per owner (the user, cafe mode, presentation mode, the
// privacy break, Agent Away). A ledger entry exists only for a hold the backend created and has not
// released; a failed backend call leaves the ledgers as they were, so it can be retried.
// Main thread only.
class PowerAssertionManager {
public:
    explicit PowerAssertionManager(std::unique_ptr<AssertionBackend> backend);
    ~PowerAssertionManager();
    PowerAssertionManager(const PowerAssertionManager&) = delete;
    PowerAssertionManager& operator=(const PowerAssertionManager&) = delete;

    bool isActive(PowerMode mode) const;
    bool isManualActive(PowerMode mode) const;
    void set(PowerMode mode, bool enabled);

    bool isCafeRequested(PowerMode mode) const;
    bool hasCafeClaim(PowerMode mode) const;
    void setCafeClaim(PowerMode mode, bool enabled);

    bool isPresentationRequested() const { return presentationScreenRequested_; }
    void setPresentationClaim(bool enabled);

    bool hasActiveDisplayClaim() const;
    void manualTakeoverDisplay();

    bool hasPrivacyBreakClaim() const { return privacyID_.has_value(); }
    void setPrivacyBreakClaim(bool enabled);

    bool hasAgentAwayClaim() const { return awayID_.has_value(); }
    void setAgentAwayClaim(bool enabled);

    bool isDisplaySuspended() const { return isDisplaySuspended_; }
    void setDisplaySuspended(bool suspended);

    // Best effort: tries every release and returns one line per failure, in the order they happened.
    QStringList releaseAll();

private:
    void setSingleHold(std::optional<AssertionId>& slot, bool enabled);

    std::unique_ptr<AssertionBackend> backend_;
    std::map<PowerMode, AssertionId> owned_;
    std::optional<AssertionId> awayID_;
    std::optional<AssertionId> privacyID_;
    std::map<PowerMode, AssertionId> cafeIDs_;
    bool cafeScreenRequested_ = false;
    std::optional<AssertionId> presentationID_;
    bool presentationScreenRequested_ = false;
    bool isDisplaySuspended_ = false;
    bool suspendedScreenRequest_ = false;
};

} // namespace zorvik
