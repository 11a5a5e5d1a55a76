/*
 * Registers the Aether factory with KS_REGISTER_FACTORY under the name aetherPlugin.
 */
#include "KestraneAether.h"

KS_REGISTER_FACTORY(KestraneAetherFactory, aetherPlugin)
