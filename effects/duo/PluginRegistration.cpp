/*
 * Passes the Duo factory and the name duoPlugin to KS_REGISTER_FACTORY.
 */
#include "KestraneDuo.h"

KS_REGISTER_FACTORY(KestraneDuoFactory, duoPlugin)
