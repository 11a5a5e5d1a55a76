/*
 * Registers KestraneBondFactory, the Bond effect's factory, under the name bondPlugin.
 */
#include "KestraneBond.h"

// The factory class comes from KS_EFFECT_CLASSES in KestraneBond.h.
KS_REGISTER_FACTORY(KestraneBondFactory, bondPlugin)
