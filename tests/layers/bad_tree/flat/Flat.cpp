// Bad: net is a sibling. Fine: store.
#include "store/clsDBConnection.h"
#include "net/modInternet.h"
