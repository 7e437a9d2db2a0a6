#include "controls/kxcontrols.h"

void InitializeControls() {}
