// Target initialisation from the configuration file.
#pragma once

// flag 0 at start-up, 1 when the target is re-initialised after a hang.
void InitTarget(int flag);
