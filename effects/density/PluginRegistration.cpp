/*
 * Passes the Density factory and the name densityPlugin to KS_REGISTER_FACTORY.
 */
#include "KestraneDensity.h"

KS_REGISTER_FACTORY(KestraneDensityFactory, densityPlugin)
