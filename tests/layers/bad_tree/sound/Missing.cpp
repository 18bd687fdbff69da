// Bad: a name that is neither beside this file nor a folder of the stack.
#include "NoSuchFile.h"
