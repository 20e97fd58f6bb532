/*
 * Defines the attached police back end, null until a host attaches one.
 */
#include "police/BasePoliceUnit.h"

TBasePolice* PoliceBackEnd = nullptr;
