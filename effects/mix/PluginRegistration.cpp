/*
 * Passes KestraneMixFactory to KS_REGISTER_FACTORY under the name mixPlugin.
 */
#include "KestraneMix.h"

KS_REGISTER_FACTORY(KestraneMixFactory, mixPlugin)
