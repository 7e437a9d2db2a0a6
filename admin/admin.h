#pragma once
// The administration folder's windows, made known to the main window's registries.

// Registers this folder's windows by class name; app/main.cpp calls it once at start.
void RegisterAdminWindows();
