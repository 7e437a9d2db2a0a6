#pragma once
// Program-wide state of the core services, created before the main window exists
// and released after the last window has gone.

class TkxRegistry;

// The one shared registry object: root HKEY_CURRENT_USER, full access.
extern TkxRegistry* GlobalRegistry;

// Start-up step: runs once, before the first window is created.
void InitializeCoreServices();

// Shutdown step: runs once, after the last window was destroyed.
void FinalizeCoreServices();
