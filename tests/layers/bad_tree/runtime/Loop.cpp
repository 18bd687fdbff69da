// Bad: SQLite's C API. Fine: the overlay, and a header beside this file.
#include "overlay/gMenu.h"
#include "Helper.h"
#include <sqlite3.h>
