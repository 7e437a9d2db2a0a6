#include "objwin/objwin.h"

void RegisterObjWinWindows() {}
