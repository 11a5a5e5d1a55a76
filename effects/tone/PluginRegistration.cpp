/*
 * Hands KestraneToneFactory to KS_REGISTER_FACTORY under the name tonePlugin.
 */
#include "KestraneTone.h"

KS_REGISTER_FACTORY(KestraneToneFactory, tonePlugin)
