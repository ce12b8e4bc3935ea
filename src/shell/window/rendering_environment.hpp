#pragma once
// Process-wide switches of GTK, WebKit and JavaScriptCore that can only be
// given through the environment, read once as the toolkits start.

namespace tolvard::shell {

// Before gtk_init: keeps GDK from setting up OpenGL, which nothing of the
// window uses when compositing is off (all but automated runs). Returns
// whether it set the switch, for forget_toolkit_environment().
bool set_toolkit_environment(bool automation);
// Once the page's processes have started (they skip the same GL probe):
// the switch is not handed on to other programs.
void forget_toolkit_environment(bool was_set);

// Before the first web process starts: the settings it inherits.
void set_web_process_environment(bool automation);

}  // namespace tolvard::shell
