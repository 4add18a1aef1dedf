#pragma once

// The main window's "Preferences" action: the dialog over the controller object's preferences,
// then the unit, the jog panel and the preview brought in line with what was saved.

class TControlPanelForm;

void showPreferences(TControlPanelForm &window);
