#pragma once
// Start-up of the controls layer: registers what the core services create through hooks.

void InitializeControls();
