/*
 * Registers KestraneInkFactory through KS_REGISTER_FACTORY under the name inkPlugin.
 */
#include "KestraneInk.h"

KS_REGISTER_FACTORY(KestraneInkFactory, inkPlugin)
