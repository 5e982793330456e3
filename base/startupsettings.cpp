/*
 * Defines the one settings record, zero-filled before any option is applied.
 */
#include "base/startupsettings.h"

StartupSettingsRec StartupSettings;
