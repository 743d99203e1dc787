/* Numbers of the plug-in's resources, shared by the resource script and the code; plain macros
   because the resource compiler understands nothing else. */
#pragma once

#define IDI_PLUGIN_ICON 101
#define IDD_VERSION_DIALOG 102
