#pragma once

// Registers the advert editor with the screen router by class name.
void RegisterSMIEditorScreens();
