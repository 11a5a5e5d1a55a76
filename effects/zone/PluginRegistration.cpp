/*
 * Registers KestraneZoneFactory, the Zone effect's factory, through KS_REGISTER_FACTORY.
 */
#include "KestraneZone.h"

KS_REGISTER_FACTORY(KestraneZoneFactory, zonePlugin)
