#include "RecoveryCaches.h"

CRecoveryCaches* RecoveryCachesOf(char drive) {
    if (!ScannedIdentityOf(drive)) return nullptr;
    // The catalogue keeps only this kind of derived record.
    if (!ScannedDerivedOf(drive)) KeepScannedDerived(drive, std::unique_ptr<CScannedDerived>(new CRecoveryCaches));
    return static_cast<CRecoveryCaches*>(ScannedDerivedOf(drive));
}

void ForgetRecoveryCaches(char drive) { KeepScannedDerived(drive, nullptr); }
