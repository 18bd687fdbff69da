// Bad: the display. Fine: SQLite's C API belongs here.
#pragma once
#include <sqlite3.h>
#include "display/DisplayObjects.h"
