#include "core/kxmainintf.h"

TfrmMainIntf* GlobalMainWindow = nullptr;
