#include "RecoveryCaches.h"

CRecoveryCaches* RecoveryCachesOf(char drive) {
    const CScannedIdentity* identity = ScannedIdentityOf(drive);
    if (!identity) return nullptr;
    // The catalogue keeps only this kind of derived record.
    if (!identity->Derived()) identity->KeepDerived(std::unique_ptr<CScannedDerived>(new CRecoveryCaches));
    return static_cast<CRecoveryCaches*>(identity->Derived());
}

void ForgetRecoveryCaches(char drive) {
    if (const CScannedIdentity* identity = ScannedIdentityOf(drive)) identity->KeepDerived(nullptr);
}
