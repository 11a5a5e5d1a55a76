/*
 * Registers KestraneBeamFactory, the Beam effect's factory, under the name beamPlugin.
 */
#include "KestraneBeam.h"

// The factory class comes from KS_EFFECT_CLASSES in the Beam header.
KS_REGISTER_FACTORY(KestraneBeamFactory, beamPlugin)
