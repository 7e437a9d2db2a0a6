#include "core/kxsub.h"

#include "core/kxreg.h"

TkxRegistry* GlobalRegistry = nullptr;

void InitializeCoreServices() {
    GlobalRegistry = new TkxRegistry;
    GlobalRegistry->SetRootKey(HKEY_CURRENT_USER);
    GlobalRegistry->SetAccess(KEY_ALL_ACCESS);
}

void FinalizeCoreServices() {
    // Its destructor writes what is still pending.
    delete GlobalRegistry;
    GlobalRegistry = nullptr;
}
