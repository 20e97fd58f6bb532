/*
 * Hands out the table that is linked into this program, with no module to load.
 */
#include "host/StatusHttp.h"

const TStatusHttp& StatusHttp() { return *KorvelStatusHttp(); }
