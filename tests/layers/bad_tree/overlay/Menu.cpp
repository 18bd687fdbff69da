// Bad: the runtime. Fine: display, world, sound, store.
#include "display/frmMain.h"
#include "world/gMap.h"
#include "sound/gSound.h"
#include "store/SettingsRecord.h"
#include "runtime/gControls.h"
