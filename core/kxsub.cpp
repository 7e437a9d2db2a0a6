#include "core/kxsub.h"

void InitializeCoreServices() {}

void FinalizeCoreServices() {}
