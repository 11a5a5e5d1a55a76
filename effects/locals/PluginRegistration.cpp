/*
 * Registers KestraneLocalsFactory through KS_REGISTER_FACTORY under the name localsPlugin.
 */
#include "KestraneLocals.h"

KS_REGISTER_FACTORY(KestraneLocalsFactory, localsPlugin)
