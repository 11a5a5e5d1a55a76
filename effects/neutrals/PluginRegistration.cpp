/*
 * Passes KestraneNeutralsFactory to KS_REGISTER_FACTORY under the name neutralsPlugin.
 */
#include "KestraneNeutrals.h"

KS_REGISTER_FACTORY(KestraneNeutralsFactory, neutralsPlugin)
