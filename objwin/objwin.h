#pragma once

// Registers the definition windows of this folder by class name; app/main.cpp calls it once at
// start, before the main window opens.
void RegisterObjWinWindows();
